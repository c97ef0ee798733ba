#include "dk/platform/dos/drive_router.h"

namespace dk {

struct DriveRouter::RoutedFile final : DriveFile {
  DriveBackEnd* owner = nullptr;
  std::unique_ptr<DriveFile> file;
};

DriveRouter::DriveRouter(std::unique_ptr<DriveBackEnd> rest) : rest_(std::move(rest)) {}

void DriveRouter::route(DriveNumber drive, std::shared_ptr<DriveBackEnd> owner) {
  if (drive < drive_count) routes_[drive] = std::move(owner);
}

DriveFile* DriveRouter::inner(DriveFile* file) {
  auto* mine = dynamic_cast<RoutedFile*>(file);
  return mine != nullptr ? mine->file.get() : file;
}

bool DriveRouter::sameDirectory(const ResolvedPath& a, const ResolvedPath& b) {
  if (&of(a) != &of(b)) return false;
  return of(a).sameDirectory(a, b);
}

std::unique_ptr<DriveFile> DriveRouter::wrap(DriveBackEnd& owner, std::unique_ptr<DriveFile> file) {
  if (!file) return nullptr;
  auto out = std::make_unique<RoutedFile>();
  out->owner = &owner;
  out->file = std::move(file);
  return out;
}

DriveAnswer DriveRouter::open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) {
  std::unique_ptr<DriveFile> opened;
  DriveAnswer answer = of(path).open(path, access, opened);
  if (opened) file = wrap(of(path), std::move(opened));
  return answer;
}

DriveAnswer DriveRouter::create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                                std::unique_ptr<DriveFile>& file) {
  std::unique_ptr<DriveFile> made;
  DriveAnswer answer = of(path).create(path, attributes, mustBeNew, existed, made);
  if (made) file = wrap(of(path), std::move(made));
  return answer;
}

std::unique_ptr<DriveFile> DriveRouter::openDevice(const std::string& device) {
  return wrap(*rest_, rest_->openDevice(device));
}

DriveRouter::RoutedFile& DriveRouter::routed(DriveFile& file) { return static_cast<RoutedFile&>(file); }

DriveAnswer DriveRouter::read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) {
  auto& f = routed(file);
  return f.owner->read(*f.file, buffer, moved);
}

DriveAnswer DriveRouter::write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) {
  auto& f = routed(file);
  return f.owner->write(*f.file, buffer, moved);
}

DriveAnswer DriveRouter::truncate(DriveFile& file) {
  auto& f = routed(file);
  return f.owner->truncate(*f.file);
}

DosResult<std::uint64_t> DriveRouter::seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) {
  auto& f = routed(file);
  return f.owner->seek(*f.file, offset, origin);
}

OsServices::FileTime DriveRouter::fileTime(DriveFile& file) {
  auto& f = routed(file);
  return f.owner->fileTime(*f.file);
}

void DriveRouter::setFileTime(DriveFile& file, OsServices::FileTime stamp) {
  auto& f = routed(file);
  f.owner->setFileTime(*f.file, stamp);
}

void DriveRouter::closing(DriveFile& file, bool written) {
  auto& f = routed(file);
  f.owner->closing(*f.file, written);
}

bool DriveRouter::copyRange(DriveFile& from, DriveFile& to, std::size_t count, std::size_t& moved) {
  auto& source = routed(from);
  auto& target = routed(to);
  moved = 0;
  return source.owner == target.owner && source.owner->copyRange(*source.file, *target.file, count, moved);
}

void DriveRouter::copyFileDetails(DriveFile& from, DriveFile& to) {
  auto& source = routed(from);
  auto& target = routed(to);
  if (source.owner == target.owner) source.owner->copyFileDetails(*source.file, *target.file);
}

DriveAnswer DriveRouter::copyLink(const ResolvedPath& from, const ResolvedPath& to) {
  if (&of(from) != &of(to)) return DriveAnswer::failed(dos_error::invalid_function);
  return of(from).copyLink(from, to);
}

void DriveRouter::criticalErrorRaised(const CriticalError& error) {
  (error.character_device ? *rest_ : of(error.drive)).criticalErrorRaised(error);
}

}  // namespace dk

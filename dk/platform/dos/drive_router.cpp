#include "dk/platform/dos/drive_router.h"

#include <optional>
#include <vector>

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

namespace dk {

namespace {

// A file larger than this is left to the copy of one file.
constexpr std::size_t largest_file_read_whole = std::size_t{16} << 20;

// All of a plain file of `owner` and its stamp, read through `scratch`;
// false where it cannot be read so (missing, not a plain file, a failure),
// `stop` at a hardware-level failure, after which nothing more is read.
bool readWhole(DriveBackEnd& owner, const ResolvedPath& path, DriveBackEnd::NewFileData& data,
               std::span<std::uint8_t> scratch, bool& stop) {
  auto kind = owner.kind(path);
  if (!kind.ok() || !kind.value.exists || kind.value.directory || kind.value.link || kind.value.special) return false;
  std::unique_ptr<DriveFile> file;
  DriveAnswer answer = owner.open(path, OpenAccess::read_only, file);
  if (answer.critical) stop = true;
  if (!answer.ok() || !file) return false;
  data.stamp = owner.fileTime(*file);
  bool whole = false;
  while (!stop && data.bytes.size() <= largest_file_read_whole) {
    std::size_t moved = 0;
    answer = owner.read(*file, scratch, moved);
    if (answer.critical) stop = true;
    if (!answer.ok()) break;
    if (moved == 0) {
      whole = true;
      break;
    }
    data.bytes.insert(data.bytes.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(moved));
  }
  owner.closing(*file, false);
  return whole && !stop;
}

}  // namespace

void DriveRouter::copyNewFiles(std::span<const ResolvedPath> from, std::span<const ResolvedPath> to,
                               bool deleteSources, std::span<OsServices::NewFileCopied> done) {
  if (from.empty() || to.empty()) return;
  DriveBackEnd& source = of(from.front());
  DriveBackEnd& target = of(to.front());
  if (&source == &target && source.copiesNewFiles(from.front().drive, to.front().drive)) {
    source.copyNewFiles(from, to, deleteSources, done);
    return;
  }
  if (!target.takesNewFiles(to.front().drive)) return;
  std::vector<NewFileData> files;
  std::vector<ResolvedPath> sources, targets;
  std::vector<std::size_t> index;
  std::vector<std::uint8_t> scratch(std::size_t{1} << 16);
  bool stop = false;
  for (std::size_t i = 0; i < from.size() && !stop; ++i) {
    NewFileData data;
    if (!readWhole(source, from[i], data, scratch, stop)) continue;
    files.push_back(std::move(data));
    sources.push_back(from[i]);
    targets.push_back(to[i]);
    index.push_back(i);
  }
  if (files.empty()) return;
  std::unique_ptr<bool[]> taken = std::make_unique<bool[]>(files.size());
  target.takeNewFiles(targets, files, std::span(taken.get(), files.size()));

  std::vector<ResolvedPath> deleting;
  std::vector<std::size_t> deletingIndex;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!taken[k]) continue;
    done[index[k]].copied = true;
    if (!deleteSources) continue;
    deleting.push_back(std::move(sources[k]));
    deletingIndex.push_back(index[k]);
  }
  if (deleting.empty()) return;
  // The sources go only now that their copies are on the medium; one not
  // deleted here is left to the caller's own delete.
  std::vector<std::optional<DriveAnswer>> answers(deleting.size());
  source.deleteFiles(deleting, answers);
  for (std::size_t k = 0; k < deleting.size(); ++k)
    done[deletingIndex[k]].source_deleted = answers[k] && answers[k]->ok();
}

}  // namespace dk

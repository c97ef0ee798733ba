#pragma once
// One machine's drives from several back ends: drive letters given their
// own back end (a disk image, say) go there, every other letter, the
// devices, the standard handles and the clock to the back end of the rest.

#include <array>
#include <memory>

#include "dk/platform/dos/drive_back_end.h"

namespace dk {

class DriveRouter final : public DriveBackEnd {
 public:
  explicit DriveRouter(std::unique_ptr<DriveBackEnd> rest);
  // `drive` is served by `owner` (shared by the letters given the same one).
  void route(DriveNumber drive, std::shared_ptr<DriveBackEnd> owner);

  [[nodiscard]] DriveBackEnd& rest() const { return *rest_; }
  [[nodiscard]] bool routed(DriveNumber drive) const { return drive < drive_count && routes_[drive] != nullptr; }
  // The back end's own file behind a file this router opened.
  static DriveFile* inner(DriveFile* file);

  [[nodiscard]] bool hasDrive(DriveNumber drive) const override { return of(drive).hasDrive(drive); }
  OsServices::DriveKind driveKind(DriveNumber drive) override { return of(drive).driveKind(drive); }
  DriveAnswer reach(DriveNumber drive, bool writing) override { return of(drive).reach(drive, writing); }
  DosResult<FreeSpace> freeSpace(DriveNumber drive) override { return of(drive).freeSpace(drive); }
  std::string label(DriveNumber drive) override { return of(drive).label(drive); }
  DosError setLabel(DriveNumber drive, std::string_view label) override { return of(drive).setLabel(drive, label); }
  std::uint8_t logicalDriveMap(DriveNumber drive) override { return of(drive).logicalDriveMap(drive); }
  void setLogicalDriveMap(DriveNumber drive) override { of(drive).setLogicalDriveMap(drive); }
  bool sameDirectory(const ResolvedPath& a, const ResolvedPath& b) override;

  DosResult<EntryStatus> status(const ResolvedPath& path) override { return of(path).status(path); }
  DosResult<EntryStatus> kind(const ResolvedPath& path) override { return of(path).kind(path); }
  DriveAnswer list(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override {
    return of(directory).list(directory, pattern, sink);
  }
  DriveAnswer listDirectories(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override {
    return of(directory).listDirectories(directory, pattern, sink);
  }
  DriveAnswer listDirectoryNames(const ResolvedPath& directory, const FcbName& pattern, OsServices::WalkSearch kind,
                                 EntrySink& sink) override {
    return of(directory).listDirectoryNames(directory, pattern, kind, sink);
  }
  DriveAnswer listSizes(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override {
    return of(directory).listSizes(directory, pattern, sink);
  }
  DriveAnswer listNames(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override {
    return of(directory).listNames(directory, pattern, sink);
  }
  bool listsDotEntries(const ResolvedPath& directory) override { return of(directory).listsDotEntries(directory); }
  OsServices::FileTime directoryStamp(const ResolvedPath& directory) override {
    return of(directory).directoryStamp(directory);
  }
  DosResult<std::uint8_t> attributes(const ResolvedPath& path) override { return of(path).attributes(path); }
  DriveAnswer setAttributes(const ResolvedPath& path, std::uint8_t attributes) override {
    return of(path).setAttributes(path, attributes);
  }
  DriveAnswer makeDirectory(const ResolvedPath& path) override { return of(path).makeDirectory(path); }
  DriveAnswer removeDirectory(const ResolvedPath& path) override { return of(path).removeDirectory(path); }
  DriveAnswer deleteFile(const ResolvedPath& path) override { return of(path).deleteFile(path); }
  void deleteFiles(std::span<const ResolvedPath> paths, std::span<std::optional<DriveAnswer>> answers) override {
    if (!paths.empty()) of(paths.front()).deleteFiles(paths, answers);
  }
  DriveAnswer rename(const ResolvedPath& from, const ResolvedPath& to) override { return of(from).rename(from, to); }
  DriveAnswer replace(const ResolvedPath& temporary, const ResolvedPath& target) override {
    return of(temporary).replace(temporary, target);
  }
  bool mayEnter(const ResolvedPath& directory) override { return of(directory).mayEnter(directory); }

  DriveAnswer open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) override;
  DriveAnswer create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                     std::unique_ptr<DriveFile>& file) override;
  bool heldElsewhere(const ResolvedPath& path) override { return of(path).heldElsewhere(path); }
  std::unique_ptr<DriveFile> openDevice(const std::string& device) override;
  DriveAnswer read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer truncate(DriveFile& file) override;
  DosResult<std::uint64_t> seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) override;
  OsServices::FileTime fileTime(DriveFile& file) override;
  void setFileTime(DriveFile& file, OsServices::FileTime stamp) override;
  void closing(DriveFile& file, bool written) override;
  // Inside one back end only; between two, nothing (the copy reads and writes).
  bool copyRange(DriveFile& from, DriveFile& to, std::size_t count, std::size_t& moved) override;
  void copyFileDetails(DriveFile& from, DriveFile& to) override;
  DriveAnswer copyLink(const ResolvedPath& from, const ResolvedPath& to) override;
  // Inside a back end that copies them itself, by that back end; else into
  // a drive that takes new files, read here one after another and given to
  // it together.
  void copyNewFiles(std::span<const ResolvedPath> from, std::span<const ResolvedPath> to, bool deleteSources,
                    std::span<OsServices::NewFileCopied> done) override;
  bool copiesNewFiles(DriveNumber from, DriveNumber to) override {
    return (&of(from) == &of(to) && of(from).copiesNewFiles(from, to)) || of(to).takesNewFiles(to);
  }
  std::size_t readStandard(FileHandle handle, std::span<std::uint8_t> buffer) override {
    return rest_->readStandard(handle, buffer);
  }
  std::size_t writeStandard(FileHandle handle, std::span<const std::uint8_t> buffer) override {
    return rest_->writeStandard(handle, buffer);
  }

  OsServices::FileTime now() override { return rest_->now(); }
  std::optional<std::string> dosPathOfHost(std::string_view hostPath) override {
    return rest_->dosPathOfHost(hostPath);
  }
  void criticalErrorRaised(const CriticalError& error) override;

 private:
  struct RoutedFile;
  static RoutedFile& routed(DriveFile& file);
  [[nodiscard]] DriveBackEnd& of(DriveNumber drive) const {
    return drive < drive_count && routes_[drive] ? *routes_[drive] : *rest_;
  }
  [[nodiscard]] DriveBackEnd& of(const ResolvedPath& path) const { return of(path.drive); }
  std::unique_ptr<DriveFile> wrap(DriveBackEnd& owner, std::unique_ptr<DriveFile> file);

  std::unique_ptr<DriveBackEnd> rest_;
  std::array<std::shared_ptr<DriveBackEnd>, drive_count> routes_{};
};

}  // namespace dk

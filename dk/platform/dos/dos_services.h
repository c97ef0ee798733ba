#pragma once
// The file, directory and drive services of DOS, kept once for every
// machine on top of its drives (drive_back_end.h): path resolution against
// the current drive and directories, device names in every directory, the
// handle table (5-19), the volume-label create, the attribute masks and the
// order of find first / find next, the opening checks, the sharing rule and
// the retry of hardware-level failures through the critical-error handler.
// The machine adds programs, memory, environment, country and time.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dk/core/os_services.h"
#include "dk/core/dos_names.h"
#include "dk/platform/dos/drive_back_end.h"
#include "dk/platform/dos/search_table.h"

namespace dk {

class DosServices : public OsServices {
 public:
  explicit DosServices(std::unique_ptr<DriveBackEnd> drives);
  ~DosServices() override;
  DosServices(const DosServices&) = delete;
  DosServices& operator=(const DosServices&) = delete;

  DosError findFirst(std::string_view mask, std::uint8_t attributes, FindRecord& record) override;
  DosError findNext(FindRecord& record) override;
  DosError findFirstDirectory(std::string_view mask, std::uint8_t attributes, FindRecord& record) override;
  DosError findFirstInWalk(std::string_view mask, std::uint8_t attributes, WalkSearch kind,
                           FindRecord& record) override;
  DosResult<FileHandle> open(std::string_view path, OpenAccess access) override;
  DosResult<FileHandle> create(std::string_view path, std::uint8_t attributes) override;
  DosResult<FileHandle> createNew(std::string_view path, std::uint8_t attributes) override;
  DosError close(FileHandle handle) override;
  DosResult<std::size_t> read(FileHandle handle, std::span<std::uint8_t> buffer) override;
  DosResult<std::size_t> write(FileHandle handle, std::span<const std::uint8_t> buffer) override;
  DosResult<std::uint64_t> seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) override;
  DosError truncate(FileHandle handle) override;
  DosResult<FileTime> getFileTime(FileHandle handle) override;
  DosError setFileTime(FileHandle handle, FileTime stamp) override;
  DosResult<std::uint16_t> deviceInformation(FileHandle handle) override;
  DosError deleteFile(std::string_view path) override;
  DosError deleteMatching(std::uint8_t drive, const FcbName& pattern, std::uint8_t attributes) override;
  DosResult<std::size_t> deleteMatchingFiles(std::string_view mask, std::uint8_t attributes) override;
  DosError rename(std::string_view from, std::string_view to) override;
  DosError replaceFile(std::string_view temporaryPath, std::string_view targetPath) override;
  DosResult<EntryKind> entryKind(std::string_view path) override;
  DosResult<std::size_t> copyRange(FileHandle from, FileHandle to, std::size_t count) override;
  DosError copyFileDetails(FileHandle from, FileHandle to) override;
  DosError copyLink(std::string_view from, std::string_view to) override;
  void copyNewFiles(std::span<const NewFileCopy> files, bool deleteSources, std::span<NewFileCopied> done) override;
  bool copiesNewFiles(DriveNumber from, DriveNumber to) override {
    return from < drive_count && to < drive_count && drives_->hasDrive(from) && drives_->hasDrive(to) &&
           drives_->copiesNewFiles(from, to);
  }
  DosResult<std::uint8_t> getAttributes(std::string_view path) override;
  DosError setAttributes(std::string_view path, std::uint8_t attributes) override;
  DosError makeDirectory(std::string_view path) override;
  DosError removeDirectory(std::string_view path) override;
  DosError changeDirectory(std::string_view path) override;
  DosResult<std::string> getCurrentDirectory(std::uint8_t drive) override;
  DriveNumber getCurrentDrive() override { return current_drive_; }
  DosError setCurrentDrive(DriveNumber drive) override;
  DosResult<std::uint8_t> getLogicalDriveMap(DriveNumber drive) override;
  DosError setLogicalDriveMap(DriveNumber drive) override;
  DosResult<DriveKind> driveKind(DriveNumber drive) override;
  DosResult<FreeSpace> freeSpace(DriveNumber drive) override;
  DosResult<std::string> getVolumeLabel(DriveNumber drive) override;
  DosError setVolumeLabel(DriveNumber drive, std::string_view label) override;
  DosError deleteVolumeLabel(DriveNumber drive) override;
  DosResult<std::string> canonicalPath(std::string_view path) override;
  DosResult<std::string> translateUserPath(std::string_view path) override;

 protected:
  DosResult<ResolvedPath> resolve(std::string_view path, bool wildcards = false) const;
  // Asks the drive whether it can be used, raising critical errors until it
  // can (none) or the handler fails (83).
  DosError reach(DriveNumber drive, bool writing);
  // The current directory of a drive in the form of get current directory.
  [[nodiscard]] const std::string& currentDirectory(DriveNumber drive) const { return current_directories_[drive]; }
  void setCurrentDirectory(DriveNumber drive, std::string directory) {
    current_directories_[drive] = std::move(directory);
  }
  void selectDrive(DriveNumber drive) { current_drive_ = drive; }
  [[nodiscard]] DriveNumber currentDrive() const { return current_drive_; }
  [[nodiscard]] DriveBackEnd& drives() const { return *drives_; }
  // The opening checks of load and execute: the program file resolved,
  // its drive reached, error 2 when it is missing, 5 for a directory.
  DosResult<ResolvedPath> programFile(std::string_view program);
  // The back end's open file behind a handle (nothing for a standard handle
  // or one not open) and the access it was opened with.
  DriveFile* driveFile(FileHandle handle, OpenAccess* access = nullptr);

 private:
  struct OpenFile;
  // Find first; with `directoriesOnly` the records that are not directories are left out.
  // `dotEntries`: "." and ".." are made where the drive does not list them.
  DosError search(std::string_view mask, std::uint8_t attributes, FindRecord& record, WalkSearch kind,
                  bool dotEntries);
  // Makes a back-end call, raising its hardware-level failures as critical
  // errors of `drive` (or of the device `device`) and repeating it on retry.
  // Returns the call's DOS error, 83 when the handler failed.
  template <class Call>
  DosError withRetries(DriveNumber drive, const std::string& device, bool writing, Call&& call);
  DosError raise(DriveNumber drive, const std::string& device, bool writing, std::uint8_t code);
  DosResult<FileHandle> addHandle(std::unique_ptr<OpenFile> file);
  DosResult<FileHandle> openDevice(const std::string& device);
  DosResult<FileHandle> createFile(std::string_view path, std::uint8_t attributes, bool mustBeNew);
  DosError removeLabel(DriveNumber drive);
  // The files of the existing `directory` matching `pattern` that the
  // attribute mask allows, deleted: how many, or 83.
  DosResult<std::size_t> deleteListed(const ResolvedPath& directory, const FcbName& pattern, std::uint8_t attributes);
  // The opening checks of rename and replace: both paths on one drive (17),
  // neither the root (5), the drive reached for writing, the source there (2),
  // the target's directory there (3).
  struct Move {
    ResolvedPath source;
    ResolvedPath target;
    EntryStatus source_status;
    EntryStatus target_status;
  };
  DosError moveCheck(std::string_view from, std::string_view to, Move& move);
  OpenFile* openFile(FileHandle handle);

  std::unique_ptr<DriveBackEnd> drives_;
  std::array<std::string, drive_count> current_directories_{};
  DriveNumber current_drive_ = 2;
  std::map<FileHandle, std::unique_ptr<OpenFile>> files_;
  SearchTable searches_;
};

}  // namespace dk

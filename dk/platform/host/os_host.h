#pragma once
// The DOS services on a Linux host: drive letters mapped to host
// directories (os_drive_map.h), every host entry seen under one stable 8.3
// name (os_alias_cache.h), attributes through user.DOSATTRIB
// (os_attributes.h), DOS devices, errno turned into DOS error codes, disk
// full as a short write, and hardware-level failures (EROFS, EIO,
// ENOMEDIUM, an unreachable drive directory) through the critical-error
// handler with retry.

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dk/core/dos_names.h"
#include "dk/core/os_services.h"
#include "dk/core/search_table.h"
#include "dk/platform/host/os_alias_cache.h"
#include "dk/platform/host/os_drive_map.h"
#include "dk/platform/host/os_parallel.h"

namespace dk {

struct EntryProbe;  // os_entry_probe.h

struct HostSettings {
  DriveMap drives;
  std::string drives_file;           // where labels are kept; "" = only in memory
  std::string working_directory;     // host; becomes the current drive and directory
  std::vector<std::string> environment;  // "NAME=value" as the process has them
  std::string program_file;          // host path of DK's own program file
  std::string command_tail;          // the arguments joined by blanks
  std::string config_directory;      // $XDG_CONFIG_HOME/dk
  // Fault injection, for tests on machines where they cannot mount a
  // read-only or a full file system: called before every host call that
  // reads or writes a drive's files or directories (open, create, read,
  // write, delete, rename, make and remove directory, listing); a non-zero
  // errno it returns is taken as that call's failure (EROFS, EIO, ENXIO,
  // ENOSPC, ...), and the call is made when it returns 0. Empty in DK.
  std::function<int(DriveNumber drive, bool writing)> fault;

  // The drives file, DK_DRIVES, the working directory, the environment and
  // the program file of this process.
  static HostSettings fromProcess(int argc = 0, char** argv = nullptr);
};

class HostOs final : public OsServices {
 public:
  explicit HostOs(HostSettings settings);
  ~HostOs() override;
  HostOs(const HostOs&) = delete;
  HostOs& operator=(const HostOs&) = delete;

  // The host path a DOS path stands for (the entry need not exist, its
  // directory must); error 15 or 3 otherwise.
  DosResult<std::string> hostPathOf(std::string_view dosPath);
  DosResult<std::string> commandPathOf(std::string_view dosPath) override;
  // The DOS path of an existing host entry; nothing when no drive holds it
  // or the path is beyond the DOS limits.
  std::optional<std::string> dosPathOf(std::string_view hostPath);
  void adoptHostDirectory(std::string_view hostPath) override;
  bool isHostProgram(std::string_view dosPath) override;
  std::string hostCurrentDirectory() override;

  DosError findFirst(std::string_view mask, std::uint8_t attributes, FindRecord& record) override;
  DosError findNext(FindRecord& record) override;
  DosResult<FileHandle> open(std::string_view path, OpenAccess access) override;
  DosResult<FileHandle> create(std::string_view path, std::uint8_t attributes) override;
  DosResult<FileHandle> createNew(std::string_view path, std::uint8_t attributes) override;
  DosError close(FileHandle handle) override;
  DosResult<std::size_t> read(FileHandle handle, std::span<std::uint8_t> buffer) override;
  DosResult<std::size_t> write(FileHandle handle, std::span<const std::uint8_t> buffer) override;
  DosResult<std::uint64_t> seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) override;
  DosError truncate(FileHandle handle) override;
  // The program's own file is mapped rather than copied (it cannot be
  // truncated while it runs); any other file is read in pieces.
  DosError readWholeFile(FileHandle handle, const FilePieces& take) override;
  DosResult<FileTime> getFileTime(FileHandle handle) override;
  DosError setFileTime(FileHandle handle, FileTime stamp) override;
  DosResult<std::uint16_t> deviceInformation(FileHandle handle) override;
  DosError deleteFile(std::string_view path) override;
  DosError deleteMatching(std::uint8_t drive, const FcbName& pattern, std::uint8_t attributes) override;
  DosError rename(std::string_view from, std::string_view to) override;
  DosError replaceFile(std::string_view temporaryPath, std::string_view targetPath) override;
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
  std::string defaultHomeDirectory() override;
  DosResult<ExitStatus> execute(std::string_view program, std::string_view commandTail) override;
  DosError commandInterpreterBackDoor(std::string_view command) override;
  MemoryArena& memory() override { return memory_; }
  std::vector<std::uint8_t> environmentBlock() override;
  std::string commandTail() override { return settings_.command_tail.substr(0, 127); }
  DosVersion version() override { return {6, 22, 0xFF}; }
  DosVersion trueVersion() override { return {6, 22, 0xFF}; }
  bool ctrlBreakChecking() override { return ctrl_break_; }
  void setCtrlBreakChecking(bool on) override { ctrl_break_ = on; }
  CountryInfo countryInfo() override { return country_; }
  std::uint8_t caseMap(std::uint8_t character) override { return dosUpperCase(character); }
  TimeOfDay timeOfDay() override;
  DateOfDay dateOfDay() override;

  struct OpenFile;
  struct Place;
  struct Interpreter;

 private:
  DosResult<ResolvedPath> resolve(std::string_view path, bool wildcards = false) const;
  // Maps a resolved DOS path onto the host; the last component may be missing.
  DosResult<Place> place(const ResolvedPath& path);
  DosResult<Place> place(std::string_view path, bool wildcards = false);
  // Raises "not ready" until the drive's directory can be reached (none) or
  // the handler fails (83).
  DosError reachDrive(DriveNumber drive, bool writing);
  // Runs `attempt` (which returns 0 or an errno) and turns hardware-level
  // errnos into critical errors, repeating on retry. Returns 0, 83 as -1, or
  // the errno of an ordinary failure.
  template <class Attempt>
  int withCriticalErrors(DriveNumber drive, bool writing, Attempt&& attempt);
  // `listed` (an entry of a cached listing) remembers the stored bits.
  std::uint8_t attributesOf(std::string_view directory, std::string_view hostName, const struct stat& info,
                            int directoryFd = -1, const AliasCache::Entry* listed = nullptr);
  // The stored hidden, system and archive bits a probe found (or the listed
  // entry knew), remembered in the entry and per device.
  std::optional<std::uint8_t> learnStoredAttributes(const EntryProbe& probe, const AliasCache::Entry* listed);
  DosError storeAttributes(const std::string& hostPath, std::uint8_t attributes);
  void forget(const std::string& hostDirectory) { aliases_.invalidate(hostDirectory); }
  DosResult<FileHandle> openDevice(const std::string& device);
  // NUL, CON, or the host file or command a device is mapped to; the
  // descriptor stays closed for a device that is not ready.
  void connectDevice(OpenFile& file);
  // Writes to a device; a device that is not ready or fails is a critical
  // error naming it, and Retry connects it again.
  DosResult<std::size_t> writeDevice(OpenFile& file, std::span<const std::uint8_t> buffer);
  DosResult<FileHandle> createFile(std::string_view path, std::uint8_t attributes, bool mustBeNew);
  DosResult<FileHandle> addHandle(std::unique_ptr<OpenFile> file);

  std::string interpreterHostPath();

  HostSettings settings_;
  AliasCache aliases_;
  std::array<std::string, drive_count> current_directories_{};
  DriveNumber current_drive_ = 2;
  std::map<FileHandle, std::unique_ptr<OpenFile>> files_;
  SearchTable searches_;
  MemoryArena memory_;
  CountryInfo country_{};
  bool ctrl_break_ = false;
  std::map<dev_t, bool> xattr_support_;
  std::atomic<bool> have_getxattrat_{true};
  WorkerPool pool_;  // lists large directories
  std::unique_ptr<Interpreter> interpreter_;
};

// The country settings of the C library locale (LC_TIME, LC_NUMERIC of the
// environment); the C/POSIX locale gives the US defaults.
CountryInfo countryFromLocale();
// The same from the locale's formats: date format ("%d.%m.%Y"), time format
// ("%H:%M:%S", "%r" or "%I" for a 12-hour clock), thousands separator and
// decimal point.
CountryInfo countryFromFormats(std::string_view dateFormat, std::string_view timeFormat, std::string_view thousands,
                               std::string_view decimal);

}  // namespace dk

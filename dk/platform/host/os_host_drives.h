#pragma once
// The drives of a Linux host: drive letters mapped to host directories
// (os_drive_map.h), every host entry seen under one stable 8.3 name
// (os_alias_cache.h), attributes through user.DOSATTRIB (os_attributes.h),
// the DOS devices connected to /dev/null, the terminal or what the user
// mapped them to, errno turned into DOS error codes, a full disk as a short
// write, and EROFS, EIO, ENOMEDIUM, ENXIO and an unreachable drive
// directory reported as hardware-level failures.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/platform/dos/drive_back_end.h"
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
  // Started by a copy of itself to reload: the socket to the parent, seen as
  // the standard handle 3 (the reload tail names it); -1 otherwise.
  int reload_fd = -1;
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

class HostDrives final : public DriveBackEnd {
 public:
  // Where a resolved DOS path is on the host.
  struct Place {
    DriveNumber drive = 0;
    std::string host;            // the host path (of the entry, or the one a new entry gets)
    std::string host_directory;  // its directory
    bool exists = false;
    bool root = false;
    ino_t inode = 0;  // of an existing entry, as its directory lists it; 0: not known
    // The entry's d_type as a watched listing no event made stale gives it
    // (DT_UNKNOWN: not known that way).
    unsigned char listed_type = DT_UNKNOWN;
  };
  // A host file or a DOS device held open.
  struct HostFile : DriveFile {
    int fd = -1;
    DriveNumber drive = 0;
    std::string host_path;
    std::string device;    // "NUL", "CON", ... for devices
    pid_t command = -1;    // a device mapped to a command: it reads `fd`
    bool reconnect = false;  // a device that failed: connected again before the next write
    bool created = false;    // made by the create that opened it
    bool stored = true;      // it may have stored attributes (false: made by DK without them)
    // Where the next read or write of a file is: kept here, so that moving
    // it costs no host call (a device is read and written where it is).
    off_t position = 0;
    // The file's status as its open or create found it, kept while nothing
    // is written, cut or stamped through the handle: as DOS keeps a file's
    // time and size with its handle, its stamp and details are taken from
    // there.
    std::optional<struct stat> opened;
    // A copy's source modification time, kept at full precision when the
    // copy is given the source's stamp.
    std::optional<timespec> source_time;
    ~HostFile() override;
  };

  explicit HostDrives(HostSettings settings);
  ~HostDrives() override;

  [[nodiscard]] const HostSettings& settings() const { return settings_; }
  // Maps a resolved DOS path onto the host; the last component may be missing.
  DosResult<Place> place(const ResolvedPath& path);
  // The device of the directory at `where` when a watched listing no event
  // made stale lists it as a directory and its own listing is kept so; 0
  // otherwise.
  dev_t listedDevice(const Place& where);
  // A walk goes into the directory at `where` (`path`): a search of all its
  // entries reads its subdirectories ahead too (searches for directories
  // alone always do), and the next subdirectories of its parent are read ahead.
  void walkingInto(const ResolvedPath& path, const Place& where);
  // One look for changes per walk step: the place() of a walk going into a
  // directory took it, and the search of that directory that follows,
  // when it is the next call to reach the drives, takes no other (nothing
  // was read from the user, a file or another program in between: a
  // change made before the search started was made before that look too).
  // Called around that search; `directory` is the one it lists.
  void searchingWalkedInto(const ResolvedPath& directory) {
    step_looked_ = step_into_ && step_into_->drive == directory.drive && step_into_->components == directory.components;
    step_into_.reset();
  }
  void searchedWalkedInto() { endWalkStep(); }
  [[nodiscard]] bool walkStepOpen() const { return step_into_.has_value(); }
  // The DOS path of an existing host entry; nothing when no drive holds it
  // or the path is beyond the DOS limits.
  std::optional<std::string> dosPathOfHost(std::string_view hostPath) override;

  // Drives: a letter is a mapping; its directory unreachable is a medium not ready.
  [[nodiscard]] bool hasDrive(DriveNumber drive) const override;
  DriveAnswer reach(DriveNumber drive, bool writing) override;
  OsServices::DriveKind driveKind(DriveNumber drive) override;
  DosResult<FreeSpace> freeSpace(DriveNumber drive) override;
  std::string label(DriveNumber drive) override;
  DosError setLabel(DriveNumber drive, std::string_view label) override;
  // Two DOS paths are the same directory when they lead to the same host path.
  bool sameDirectory(const ResolvedPath& a, const ResolvedPath& b) override;
  // Entries: found through the alias cache, looked at with lstat and stat.
  DosResult<EntryStatus> status(const ResolvedPath& path) override;
  DosResult<EntryStatus> kind(const ResolvedPath& path) override;
  DosResult<std::uint8_t> attributes(const ResolvedPath& path) override;
  DriveAnswer setAttributes(const ResolvedPath& path, std::uint8_t attributes) override;
  DriveAnswer list(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override;  // os_host_listing.cpp
  // Entries the kernel names as files, devices, pipes or sockets are left out unlooked at.
  DriveAnswer listDirectories(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override;
  // A directory the kernel types as one is handed over unlooked at (for
  // directory_names_hidden while its stored attributes are known from the
  // watched listing); others are looked at, links left out of directory_names.
  DriveAnswer listDirectoryNames(const ResolvedPath& directory, const FcbName& pattern, OsServices::WalkSearch kind,
                                 EntrySink& sink) override;
  OsServices::FileTime directoryStamp(const ResolvedPath& directory) override;
  bool mayEnter(const ResolvedPath& directory) override;
  DriveAnswer rename(const ResolvedPath& from, const ResolvedPath& to) override;
  DriveAnswer replace(const ResolvedPath& temporary, const ResolvedPath& target) override;  // os_replace.h
  DriveAnswer deleteFile(const ResolvedPath& path) override;
  // Several at once on the pool's threads, relative to the directory's descriptor (os_host_delete.cpp).
  void deleteFiles(std::span<const ResolvedPath> paths, std::span<std::optional<DriveAnswer>> answers) override;
  // The names of the directory's listing, kept or read now, with no entry looked at (os_host_delete.cpp).
  DriveAnswer listSizes(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override;  // os_host_listing.cpp
  DriveAnswer listNames(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override;
  DriveAnswer makeDirectory(const ResolvedPath& path) override;
  DriveAnswer removeDirectory(const ResolvedPath& path) override;
  // Files: descriptors; a write on a full disk stops short.
  DriveAnswer create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                     std::unique_ptr<DriveFile>& file) override;
  DriveAnswer open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) override;
  std::unique_ptr<DriveFile> openDevice(const std::string& device) override;  // os_host_devices.cpp
  DriveAnswer write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) override;
  DosResult<std::uint64_t> seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) override;
  DriveAnswer truncate(DriveFile& file) override;
  void setFileTime(DriveFile& file, OsServices::FileTime stamp) override;
  OsServices::FileTime fileTime(DriveFile& file) override;
  void closing(DriveFile& file, bool written) override;
  bool copyRange(DriveFile& from, DriveFile& to, std::size_t count, std::size_t& moved) override;
  void copyFileDetails(DriveFile& from, DriveFile& to) override;
  DriveAnswer copyLink(const ResolvedPath& from, const ResolvedPath& to) override;
  // On a few of the pool's threads, relative to the two directories' descriptors (os_host_copy.cpp).
  void copyNewFiles(std::span<const ResolvedPath> from, std::span<const ResolvedPath> to, bool deleteSources,
                    std::span<OsServices::NewFileCopied> done) override;
  bool copiesNewFiles(DriveNumber /*from*/, DriveNumber /*to*/) override { return true; }
  // Standard input, output and error of the process.
  std::size_t readStandard(FileHandle handle, std::span<std::uint8_t> buffer) override;
  std::size_t writeStandard(FileHandle handle, std::span<const std::uint8_t> buffer) override;
  OsServices::FileTime now() override;

 private:
  // Makes a host call (returning 0 or an errno) unless the scripted fault
  // of the drive answers first.
  template <class Call>
  int hostCall(DriveNumber drive, bool writing, Call&& call) {
    int error = settings_.fault ? settings_.fault(drive, writing) : 0;
    return error != 0 ? error : call();
  }
  // `listed` (an entry of a cached listing) remembers the stored bits.
  std::uint8_t attributesOf(std::string_view directory, std::string_view hostName, const struct stat& info,
                            int directoryFd = -1, const AliasCache::Entry* listed = nullptr);
  // The stored hidden, system and archive bits a probe found (or the listed
  // entry knew), remembered in the entry and per device.
  std::optional<std::uint8_t> learnStoredAttributes(const EntryProbe& probe, const AliasCache::Entry* listed);
  // `known`: the entry's status if it is no link and was just taken.
  DosError storeAttributes(const std::string& hostPath, std::uint8_t attributes, const struct stat* known = nullptr);
  void forget(const std::string& hostDirectory) {
    aliases_.invalidate(hostDirectory);
    recent_.reset();
  }
  // DK's own change to one entry of a directory, followed in its listing:
  // the entry now at `where` was made (or put in place of the one there),
  // or the one `where` names was removed. A failed change is forgotten.
  void followAdded(const Place& where, int failure);
  // The same for an entry whose status is known (`info` of the new entry).
  void followAdded(const Place& where, const struct stat& info);
  void followRemoved(const Place& where, const ResolvedPath& path, int failure);
  // place(), keeping the answer for the next calls of the same operation
  // that name the same path (a status, then the operation itself), within
  // a call the DOS services reached the drive for.
  DosResult<Place> placeOf(const ResolvedPath& path);
  // `rootInode`: the drive directory's, as reach() found it; 0 when not known.
  DosResult<Place> locate(const ResolvedPath& path, ino_t rootInode);
  // NUL, CON, or the host file or command a device is mapped to; the
  // descriptor stays closed for a device that is not ready.
  void connectDevice(HostFile& file);
  DriveAnswer writeDevice(HostFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved);

  HostSettings settings_;
  AliasCache aliases_;
  DriveAnswer listEntries(const ResolvedPath& directory, const FcbName& pattern, OsServices::WalkSearch kind,
                          EntrySink& sink);

  std::map<dev_t, bool> xattr_support_;
  std::atomic<bool> have_getxattrat_{true};
  WorkerPool pool_;  // lists large directories
  // The place last found; dropped when the next operation reaches its
  // drive and whenever a directory changes.
  struct Recent {
    ResolvedPath path;
    Place place;
    std::optional<struct stat> entry;  // the entry's own status (lstat), once taken in this call
  };
  std::optional<Recent> recent_;
  // The directory a path was last resolved to below the drive's root (the
  // parent of its last component), found through kept listings no event
  // had made stale; valid while the alias cache's change count stays.
  struct Resolved {
    DriveNumber drive = 0;
    ino_t root_inode = 0;
    std::string host_root;
    std::vector<std::string> components;
    std::string host;
    ino_t inode = 0;
    std::uint64_t changes = 0;
  };
  std::optional<Resolved> resolved_;
  std::string walked_into_;  // the directory a walk went into last
  // The directory walkingInto() went into with the look place() took, until
  // the next call reaches the drives; whether the search of it is the call.
  std::optional<ResolvedPath> step_into_;
  bool step_looked_ = false;
  void endWalkStep() {
    step_into_.reset();
    step_looked_ = false;
  }
  // What that walk's search looked at: every entry, directories alone (whole
  // records or names), or sizes.
  OsServices::WalkSearch walk_kind_ = OsServices::WalkSearch::directories;
  // Whose stored attributes are read ahead for a walk whose search is `kind`.
  [[nodiscard]] static AliasCache::AheadAttributes aheadAttributes(OsServices::WalkSearch kind) {
    switch (kind) {
      case OsServices::WalkSearch::every_entry:
        return AliasCache::AheadAttributes::of_every_entry;
      case OsServices::WalkSearch::sizes:
      case OsServices::WalkSearch::directory_names:
        return AliasCache::AheadAttributes::none;
      case OsServices::WalkSearch::directory_names_hidden:
        return AliasCache::AheadAttributes::hidden_of_directories;
      case OsServices::WalkSearch::directories:
        break;
    }
    return AliasCache::AheadAttributes::of_directories;
  }
  // The status status() took of the entry at `path` in this call, if it is no
  // link (then its status is that of the entry itself); nullptr otherwise.
  const struct stat* recentStatus(const ResolvedPath& path) const;
  // The drive directory as the last reach() found it usable; the access
  // check is made again when any of this changes.
  struct Reached {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::int64_t changed_ns = 0;
  };
  std::array<Reached, drive_count> reached_{};
};

}  // namespace dk

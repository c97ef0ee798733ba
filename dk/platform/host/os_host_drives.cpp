#include "dk/platform/host/os_host_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "dk/platform/host/os_attributes.h"
#include "dk/platform/host/os_codepage.h"
#include "dk/platform/host/os_entry_probe.h"
#include "dk/platform/host/os_host_errors.h"
#include "dk/platform/host/os_replace.h"
#include "dk/platform/host/os_special_files.h"

namespace dk {

using host::answerOf;
using host::dosErrorOf;
using host::join;

namespace {

// Labels are kept in UTF-8 with the drive mappings; DK sees code page 437,
// in upper case and at most 11 characters, whatever the user wrote there.
std::string labelOf(const DriveMapping& mapping) {
  std::string label = utf8ToCodePage437(mapping.label).value_or(std::string{});
  if (label.size() > 11) label.resize(11);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  for (char& c : label) c = static_cast<char>(dosUpperCase(static_cast<std::uint8_t>(c)));
  return label;
}

OsServices::FileTime fileTimeOf(std::time_t when) {
  DosStamp stamp = dosStampOf(when);
  return {stamp.time, stamp.date};
}

}  // namespace

HostDrives::HostFile::~HostFile() {
  if (fd >= 0) ::close(fd);
  // The command has its end of the input now and finishes.
  while (command > 0 && ::waitpid(command, nullptr, 0) < 0 && errno == EINTR) {
  }
}

HostDrives::HostDrives(HostSettings settings) : settings_(std::move(settings)) {
  // A copy in loader mode reads its program file once and ends: watching
  // would only cost it the wait that closing a watching instance makes
  // (a grace period of the kernel's), and its listings are looked at anyway.
  if (settings_.reload_fd < 0) aliases_.watchChanges();
}

HostDrives::~HostDrives() = default;

// --- Paths -------------------------------------------------------------------------

DosResult<HostDrives::Place> HostDrives::place(const ResolvedPath& path) {
  // Outside a DOS call: the changes made meanwhile are taken first, and the
  // drive directory is taken as found by the last call only while its watch
  // reports no change.
  endWalkStep();
  aliases_.noticeChanges();
  ino_t root = 0;
  if (hasDrive(path.drive)) {
    const Reached& reached = reached_[path.drive];
    if (reached.inode != 0 && aliases_.unchanged(settings_.drives.at(path.drive)->host_root, reached.inode))
      root = reached.inode;
  }
  return locate(path, root);
}

dev_t HostDrives::listedDevice(const Place& where) {
  if (!where.exists || where.listed_type != DT_DIR) return 0;
  return aliases_.keptDevice(where.host, where.inode);
}

void HostDrives::walkingInto(const ResolvedPath& path, const Place& where) {
  walked_into_ = where.host;
  step_into_ = path;
  // A walk of directories alone had them read ahead by the search of the
  // parent, unless the parent has more than the window holds and the walk
  // is read ahead deeper.
  if ((OsServices::directoriesAlone(walk_kind_) && !aliases_.readAheadDeep()) || !where.exists || where.root ||
      where.listed_type != DT_DIR || path.components.empty())
    return;
  if (auto name = toFcbName(path.components.back()))
    aliases_.readAhead(where.host_directory, aheadAttributes(walk_kind_), &*name, path.canonicalLength(path.components.size() - 1));
}

DosResult<HostDrives::Place> HostDrives::locate(const ResolvedPath& path, ino_t rootInode) {
  using Result = DosResult<Place>;
  const DriveMapping* mapping = settings_.drives.at(path.drive);
  if (mapping == nullptr) return Result::failure(dos_error::invalid_drive);
  Place out;
  out.drive = path.drive;
  out.host = mapping->host_root;
  out.root = path.isRoot();
  out.exists = true;
  out.inode = rootInode;
  // A walk resolves one path after another in the same directory or one
  // below it: the directory resolved last is started from while no kept
  // listing on its way may have changed.
  std::size_t start = 0;
  const std::size_t parents = path.components.empty() ? 0 : path.components.size() - 1;
  if (resolved_ && resolved_->drive == path.drive && resolved_->root_inode == rootInode &&
      resolved_->changes == aliases_.changeCount() && resolved_->components.size() <= parents &&
      resolved_->host_root == mapping->host_root &&
      std::equal(resolved_->components.begin(), resolved_->components.end(), path.components.begin())) {
    start = resolved_->components.size();
    out.host = resolved_->host;
    out.inode = resolved_->inode;
  }
  bool allCurrent = true;
  for (std::size_t i = start; i < path.components.size(); ++i) {
    bool last = i + 1 == path.components.size();
    auto name = toFcbName(path.components[i]);
    if (!name) return Result::failure(last ? dos_error::file_not_found : dos_error::path_not_found);
    out.host_directory = out.host;
    if (last && allCurrent && i > start) {
      resolved_ = Resolved{path.drive, rootInode, mapping->host_root,
                           {path.components.begin(), path.components.begin() + static_cast<std::ptrdiff_t>(i)},
                           out.host, out.inode, 0};
      aliases_.guard(out.host);
      resolved_->changes = aliases_.changeCount();
    }
    int error = 0;
    bool current = false;
    auto entry = aliases_.find(out.host, *name, error, out.inode, &current);
    allCurrent = allCurrent && current;
    const bool listed = last && entry && current;
    if (error != 0) {
      if (host::isCritical(error)) return Result::failure(dos_error::drive_not_ready);
      return Result::failure(error == EACCES ? dos_error::access_denied : dos_error::path_not_found);
    }
    if (!entry) {
      if (!last) return Result::failure(dos_error::path_not_found);
      out.host = join(out.host, hostNameForNew(*name));
      out.exists = false;
      out.inode = 0;
      return {dos_error::none, out};
    }
    out.host = join(out.host, entry->host_name);
    out.inode = entry->inode;
    if (listed) out.listed_type = entry->type;
  }
  if (out.root) out.host_directory = out.host;
  return {dos_error::none, out};
}

DosResult<HostDrives::Place> HostDrives::placeOf(const ResolvedPath& path) {
  if (recent_ && recent_->path.drive == path.drive && recent_->path.components == path.components)
    return {dos_error::none, recent_->place};
  auto where = locate(path, reached_[path.drive].inode);
  if (where.ok()) recent_ = Recent{path, where.value, std::nullopt};
  return where;
}

const struct stat* HostDrives::recentStatus(const ResolvedPath& path) const {
  if (!recent_ || !recent_->entry || recent_->path.drive != path.drive || recent_->path.components != path.components)
    return nullptr;
  return S_ISLNK(recent_->entry->st_mode) ? nullptr : &*recent_->entry;
}

std::optional<std::string> HostDrives::dosPathOfHost(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.front() != '/') return std::nullopt;
  auto where = settings_.drives.driveOfHostPath(normaliseHostPath(hostPath));
  if (!where) return std::nullopt;
  endWalkStep();
  aliases_.noticeChanges();
  std::string directory = settings_.drives.at(where->drive)->host_root;
  std::string out{driveLetter(where->drive), ':', '\\'};
  std::string_view rest = where->below;
  bool first = true;
  while (!rest.empty()) {
    auto cut = rest.find('/');
    std::string_view component = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    int error = 0;
    auto listing = aliases_.listing(directory, error);
    if (listing == nullptr) return std::nullopt;
    auto it = std::find_if(listing->entries.begin(), listing->entries.end(),
                           [&](const AliasCache::Entry& e) { return !e.host_name.empty() && e.host_name == component; });
    if (it == listing->entries.end()) return std::nullopt;
    if (!first) out += '\\';
    out += fromFcbName(it->dos_name);
    first = false;
    directory = join(directory, component);
  }
  if (out.size() > max_path_length) return std::nullopt;
  return out;
}

void HostDrives::followAdded(const Place& where, int failure) {
  recent_.reset();
  struct stat info {};
  if (failure != 0 || ::lstat(where.host.c_str(), &info) != 0) {
    aliases_.invalidate(where.host_directory);
    return;
  }
  followAdded(where, info);
}

void HostDrives::followAdded(const Place& where, const struct stat& info) {
  recent_.reset();
  aliases_.added(where.host_directory, std::string_view(where.host).substr(where.host.rfind('/') + 1),
                 static_cast<unsigned char>(IFTODT(info.st_mode)), info.st_ino);
}

void HostDrives::followRemoved(const Place& where, const ResolvedPath& path, int failure) {
  recent_.reset();
  auto name = path.components.empty() ? std::nullopt : toFcbName(path.components.back());
  if (failure != 0 || !name) {
    aliases_.invalidate(where.host_directory);
    return;
  }
  aliases_.removed(where.host_directory, *name);
}

// --- Drives ------------------------------------------------------------------------

bool HostDrives::hasDrive(DriveNumber drive) const { return drive < drive_count && settings_.drives.at(drive) != nullptr; }

OsServices::DriveKind HostDrives::driveKind(DriveNumber drive) {
  const DriveMapping* mapping = settings_.drives.at(drive);
  return mapping->kind ? *mapping->kind : driveKindOfHostDirectory(mapping->host_root);
}

DriveAnswer HostDrives::reach(DriveNumber drive, bool /*writing*/) {
  recent_.reset();  // a new operation: entries may have changed since the last
  // The search of the directory a walk step has just gone into: the step's
  // first call took the changes.
  const bool looked = step_looked_;
  endWalkStep();
  if (!looked) aliases_.noticeChanges();
  const std::string& root = settings_.drives.at(drive)->host_root;
  Reached& reached = reached_[drive];
  // Usable when last looked at, and watched since: not removed, renamed,
  // mounted over or changed in its permissions.
  if (reached.inode != 0 && aliases_.unchanged(root, reached.inode)) return DriveAnswer::fine();
  struct stat info {};
  if (::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    const Reached now{info.st_dev,
                      info.st_ino,
                      info.st_mode,
                      info.st_uid,
                      info.st_gid,
                      std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec};
    // Permissions and ACLs change the ctime: the same directory with the
    // same ctime is as accessible as it was.
    auto same = [&] {
      return reached.inode == now.inode && reached.device == now.device && reached.mode == now.mode &&
             reached.owner == now.owner && reached.group == now.group && reached.changed_ns == now.changed_ns;
    };
    if (same()) return DriveAnswer::fine();
    if (::access(root.c_str(), R_OK | X_OK) == 0) {
      reached = now;
      return DriveAnswer::fine();
    }
  }
  reached = {};
  return DriveAnswer::hardware(critical_code::not_ready);
}

DosResult<FreeSpace> HostDrives::freeSpace(DriveNumber drive) {
  using Result = DosResult<FreeSpace>;
  struct statvfs info {};
  if (::statvfs(settings_.drives.at(drive)->host_root.c_str(), &info) != 0)
    return Result::failure(dos_error::drive_not_ready);
  // A cluster is a block.
  std::uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  FreeSpace out;
  out.bytes_per_sector = static_cast<std::uint16_t>(block >= 512 ? 512 : block);
  out.sectors_per_cluster = static_cast<std::uint16_t>(std::min<std::uint64_t>(block / out.bytes_per_sector, 0xFFFF));
  out.free_clusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(info.f_bavail, 0xFFFFFFFFu));
  out.total_clusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(info.f_blocks, 0xFFFFFFFFu));
  return {dos_error::none, out};
}

std::string HostDrives::label(DriveNumber drive) { return labelOf(*settings_.drives.at(drive)); }

DosError HostDrives::setLabel(DriveNumber drive, std::string_view label) {
  return settings_.drives.setLabel(drive, codePage437ToUtf8(label), settings_.drives_file) ? dos_error::none
                                                                                            : dos_error::access_denied;
}

bool HostDrives::sameDirectory(const ResolvedPath& a, const ResolvedPath& b) {
  auto first = placeOf(a);
  auto second = placeOf(b);
  return first.ok() && second.ok() && first.value.host == second.value.host;
}

// --- Attributes ------------------------------------------------------------------

std::optional<std::uint8_t> HostDrives::learnStoredAttributes(const EntryProbe& probe, const AliasCache::Entry* listed) {
  std::int64_t changed = changeTimeOf(probe.info);
  // Setting the extended attribute changes the entry's ctime, so a listed
  // entry whose ctime is unchanged keeps the value read before.
  if (listed != nullptr && listed->attributes_changed_ns == changed) return listed->stored_attributes;
  if (probe.attribute_read) {
    if (probe.attribute_error == 0) xattr_support_[probe.info.st_dev] = true;
    if (probe.attribute_error == ENOTSUP) xattr_support_[probe.info.st_dev] = false;
  }
  if (listed != nullptr) {
    listed->attributes_changed_ns = changed;
    listed->stored_attributes = probe.stored;
  }
  return probe.stored;
}

std::uint8_t HostDrives::attributesOf(std::string_view directory, std::string_view hostName, const struct stat& info,
                                      int directoryFd, const AliasCache::Entry* listed) {
  EntryProbe probe;
  probe.info = info;
  probe.found = true;
  auto support = xattr_support_.find(info.st_dev);
  bool known = listed != nullptr && listed->attributes_changed_ns == changeTimeOf(info);
  if (!known && (support == xattr_support_.end() || support->second)) {
    std::uint8_t value[128];
    ssize_t length = readDosAttribute(directoryFd, directory, hostName, value, sizeof value, have_getxattrat_);
    probe.attribute_read = true;
    if (length >= 0)
      probe.stored = parseDosAttribute(std::span<const std::uint8_t>(value, static_cast<std::size_t>(length)));
    else
      probe.attribute_error = errno;
  }
  return host::combinedAttributes(info, learnStoredAttributes(probe, listed), hostName);
}

DosError HostDrives::storeAttributes(const std::string& hostPath, std::uint8_t attributes, const struct stat* known) {
  struct stat info {};
  if (known != nullptr) {
    info = *known;
  } else if (::stat(hostPath.c_str(), &info) != 0) {
    return dosErrorOf(errno);
  }
  bool read_only = (attributes & attribute::read_only) != 0;
  mode_t mode = info.st_mode & 07777;
  mode_t wanted = read_only ? mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH} : mode | S_IWUSR;
  if (S_ISDIR(info.st_mode)) wanted = mode;  // directories stay writable: DOS creates files in them
  // Extended attributes of a file can only be written while it is
  // writable: the write permission comes (back) first and goes last.
  mode_t meanwhile = S_ISDIR(info.st_mode) ? mode : mode | S_IWUSR;
  std::uint8_t stored = static_cast<std::uint8_t>((attributes & 0x27) | (S_ISDIR(info.st_mode) ? attribute::directory : 0));
  // A writable file with nothing stored already reads as archive alone
  // (a copy's new file): it is left as it is.
  if (stored == attribute::archive && wanted == mode) {
    std::uint8_t present[128];
    if (::getxattr(hostPath.c_str(), dos_attribute_name, present, sizeof present) < 0 && errno == ENODATA) {
      errno = 0;
      return dos_error::none;
    }
  }
  if (meanwhile != mode && ::chmod(hostPath.c_str(), meanwhile) != 0) return dosErrorOf(errno);
  std::string value = formatDosAttribute(stored);
  int failure = ::setxattr(hostPath.c_str(), dos_attribute_name, value.data(), value.size(), 0) != 0 ? errno : 0;
  if (failure == ENOTSUP) failure = 0;  // accepted without effect
  mode_t final_mode = failure == 0 ? wanted : mode;
  if (final_mode != meanwhile && ::chmod(hostPath.c_str(), final_mode) != 0 && failure == 0) failure = errno;
  errno = failure;
  return dosErrorOf(failure);
}

// --- Entries -----------------------------------------------------------------------

DosResult<EntryStatus> HostDrives::status(const ResolvedPath& path) {
  auto where = placeOf(path);
  if (!where.ok()) return DosResult<EntryStatus>::failure(where.error);
  EntryStatus out;
  struct stat info {};
  if (!where.value.exists || ::lstat(where.value.host.c_str(), &info) != 0) return {dos_error::none, out};
  // Kept for the call that follows in the same operation (attributes, open).
  if (recent_ && recent_->path.drive == path.drive && recent_->path.components == path.components) recent_->entry = info;
  out.exists = true;
  out.link = S_ISLNK(info.st_mode);
  out.special = !out.link && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
  // A link is seen as what it points to; a dangling one as a file that cannot be opened.
  if (out.link && ::stat(where.value.host.c_str(), &info) != 0) return {dos_error::none, out};
  out.directory = S_ISDIR(info.st_mode);
  out.read_only = (info.st_mode & S_IWUSR) == 0;
  return {dos_error::none, out};
}

DosResult<EntryStatus> HostDrives::kind(const ResolvedPath& path) {
  auto where = placeOf(path);
  if (!where.ok()) return DosResult<EntryStatus>::failure(where.error);
  // A directory or file of a watched listing that is still current is what
  // the listing says; anything else is looked at.
  const unsigned char type = where.value.listed_type;
  if (!where.value.exists || (type != DT_DIR && type != DT_REG)) return status(path);
  EntryStatus out;
  out.exists = true;
  out.directory = type == DT_DIR;
  return {dos_error::none, out};
}

OsServices::FileTime HostDrives::directoryStamp(const ResolvedPath& directory) {
  auto where = placeOf(directory);
  struct stat info {};
  if (!where.ok() || ::stat(where.value.host.c_str(), &info) != 0) return {};
  return fileTimeOf(info.st_mtime);
}

DosResult<std::uint8_t> HostDrives::attributes(const ResolvedPath& path) {
  using Result = DosResult<std::uint8_t>;
  auto where = placeOf(path);
  if (!where.ok()) return Result::failure(where.error);
  struct stat info {};
  const std::string& host = where.value.host;
  if (const struct stat* known = recentStatus(path)) {
    info = *known;
  } else if (::stat(host.c_str(), &info) != 0 && ::lstat(host.c_str(), &info) != 0) {
    return Result::failure(dos_error::file_not_found);
  }
  auto slash = host.rfind('/');
  std::string_view view(host);
  return {dos_error::none, attributesOf(view.substr(0, slash + 1), view.substr(slash + 1), info)};
}

DriveAnswer HostDrives::setAttributes(const ResolvedPath& path, std::uint8_t attributes) {
  auto where = placeOf(path);
  if (!where.ok()) return DriveAnswer::failed(where.error);
  DosError result = dos_error::none;
  const struct stat* known = recentStatus(path);
  int failure = hostCall(path.drive, true, [&] {
    result = storeAttributes(where.value.host, attributes, known);
    return result == dos_error::none ? 0 : errno;
  });
  // Changed or not, what the listing knew of them is not trusted any more.
  if (!where.value.root && where.value.exists) {
    const std::string& host = where.value.host;
    aliases_.attributesChanged(where.value.host_directory, std::string_view(host).substr(host.rfind('/') + 1));
  }
  if (recent_) recent_->entry.reset();  // its mode may have changed
  return answerOf(failure, true, [&](int error) { return result != dos_error::none ? result : dosErrorOf(error); });
}

DriveAnswer HostDrives::makeDirectory(const ResolvedPath& path) {
  auto where = placeOf(path);
  if (!where.ok()) return DriveAnswer::failed(where.error);
  int failure = hostCall(path.drive, true, [&] { return ::mkdir(where.value.host.c_str(), 0777) != 0 ? errno : 0; });
  followAdded(where.value, failure);
  return answerOf(failure, true,
                  [](int error) { return error == ENOENT ? dos_error::path_not_found : dos_error::access_denied; });
}

DriveAnswer HostDrives::removeDirectory(const ResolvedPath& path) {
  auto where = placeOf(path);
  if (!where.ok()) return DriveAnswer::failed(where.error);
  int failure = hostCall(path.drive, true, [&] { return ::rmdir(where.value.host.c_str()) != 0 ? errno : 0; });
  followRemoved(where.value, path, failure);
  forget(where.value.host);
  return answerOf(failure, true, [](int error) {
    return error == ENOTDIR || error == ENOENT ? dos_error::path_not_found : dos_error::access_denied;
  });
}

DriveAnswer HostDrives::deleteFile(const ResolvedPath& path) {
  auto where = placeOf(path);
  if (!where.ok()) return DriveAnswer::failed(where.error);
  if (!where.value.exists) return DriveAnswer::failed(dos_error::file_not_found);
  int failure = hostCall(path.drive, true, [&] { return ::unlink(where.value.host.c_str()) != 0 ? errno : 0; });
  followRemoved(where.value, path, failure);
  return answerOf(failure, true, dosErrorOf);
}

DriveAnswer HostDrives::rename(const ResolvedPath& from, const ResolvedPath& to) {
  auto old_place = placeOf(from);
  if (!old_place.ok()) return DriveAnswer::failed(old_place.error);
  auto new_place = placeOf(to);
  if (!new_place.ok()) return DriveAnswer::failed(new_place.error);
  int failure = hostCall(from.drive, true, [&] {
    return ::renameat2(AT_FDCWD, old_place.value.host.c_str(), AT_FDCWD, new_place.value.host.c_str(),
                       RENAME_NOREPLACE) != 0
               ? errno
               : 0;
  });
  if (failure == 0 && old_place.value.host_directory == new_place.value.host_directory &&
      old_place.value.host == new_place.value.host) {
    forget(old_place.value.host_directory);  // the same entry under the same host name
  } else {
    followRemoved(old_place.value, from, failure);
    followAdded(new_place.value, failure);
  }
  return answerOf(failure, true, [](int error) {
    return error == EEXIST || error == ENOTEMPTY ? dos_error::access_denied : dosErrorOf(error);
  });
}

DriveAnswer HostDrives::replace(const ResolvedPath& temporary, const ResolvedPath& target) {
  auto fresh = placeOf(temporary);
  if (!fresh.ok()) return DriveAnswer::failed(fresh.error);
  auto old = placeOf(target);
  if (!old.ok()) return DriveAnswer::failed(old.error);
  int failure = hostCall(temporary.drive, true, [&] { return replaceHostFile(fresh.value.host, old.value.host); });
  followRemoved(fresh.value, temporary, failure);
  followAdded(old.value, failure);
  return answerOf(failure, true,
                  [](int error) { return error == EISDIR ? dos_error::access_denied : dosErrorOf(error); });
}

bool HostDrives::mayEnter(const ResolvedPath& directory) {
  // A directory the user may not search cannot be current (commands could not run in it).
  auto where = placeOf(directory);
  return where.ok() && ::access(where.value.host.c_str(), X_OK) == 0;
}

// --- Files -------------------------------------------------------------------------

DriveAnswer HostDrives::open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) {
  auto where = placeOf(path);
  if (!where.ok()) return DriveAnswer::failed(where.error);
  // A FIFO, socket or device node is not a file DOS could open: it is not
  // opened at all, and the open cannot block on one put in its place.
  // (An entry a current watched listing names a regular file is one; the
  // open's own look at the descriptor below checks it again.)
  const struct stat* known = recentStatus(path);
  const bool special = known != nullptr ? !S_ISREG(known->st_mode) && !S_ISDIR(known->st_mode)
                       : where.value.listed_type == DT_REG ? false
                                                           : host::isSpecialFile(where.value.host);
  if (special) return DriveAnswer::failed(dos_error::access_denied);
  int flags = (accessOf(access) == 0 ? O_RDONLY : accessOf(access) == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC |
              O_NONBLOCK | O_NOCTTY;
  auto opened = std::make_unique<HostFile>();
  int failure = hostCall(path.drive, accessOf(access) != 0, [&] {
    opened->fd = ::open(where.value.host.c_str(), flags);
    return opened->fd < 0 ? errno : 0;
  });
  if (failure == ENXIO) return DriveAnswer::failed(dos_error::access_denied);  // a FIFO nobody reads
  if (failure != 0) return answerOf(failure, accessOf(access) != 0, dosErrorOf);
  struct stat info {};
  if (!host::keepRegularFile(opened->fd, &info)) return DriveAnswer::failed(dos_error::access_denied);
  opened->opened = info;
  opened->drive = path.drive;
  opened->host_path = where.value.host;
  file = std::move(opened);
  return DriveAnswer::fine();
}

DriveAnswer HostDrives::create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                               std::unique_ptr<DriveFile>& file) {
  auto where = placeOf(path);
  if (!where.ok()) return DriveAnswer::failed(where.error);
  // (A name the listing does not hold is no FIFO or device node.)
  if (!mustBeNew && where.value.exists && host::isSpecialFile(where.value.host))
    return DriveAnswer::failed(dos_error::access_denied);
  auto opened = std::make_unique<HostFile>();
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (mustBeNew ? O_EXCL : O_TRUNC);
  struct stat info {};
  bool cut = false;  // then `info` no longer holds
  int failure = hostCall(path.drive, true, [&] {
    opened->fd = ::open(where.value.host.c_str(), flags, 0666);
    if (opened->fd < 0) return errno;
    // Only a regular file is cut to nothing; a FIFO or device node is refused.
    if (::fstat(opened->fd, &info) != 0 || !S_ISREG(info.st_mode)) return EACCES;
    // (An empty file is left alone: ext4 flushes a file cut to nothing when it is closed.)
    if (info.st_size == 0) return 0;
    cut = true;
    return ::ftruncate(opened->fd, 0) != 0 ? errno : 0;
  });
  if (failure != 0) {
    return answerOf(failure, true, [&](int error) {
      if (error == EEXIST && mustBeNew) return dos_error::file_exists;
      return error == ENOENT ? dos_error::path_not_found : dosErrorOf(error);
    });
  }
  // A file cut to nothing leaves its directory as it was.
  if (where.value.exists) {
    recent_.reset();
  } else {
    followAdded(where.value, info);  // a new regular file: the status of the descriptor is the entry's
  }
  if (attributes != attribute::archive || existed) {
    storeAttributes(where.value.host, attributes);
  } else {
    opened->stored = where.value.exists;
    if (!cut) opened->opened = info;
  }
  opened->created = !existed;
  opened->drive = path.drive;
  opened->host_path = where.value.host;
  file = std::move(opened);
  return DriveAnswer::fine();
}

DriveAnswer HostDrives::read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) {
  endWalkStep();  // what is read may tell of a change
  auto& f = static_cast<HostFile&>(file);
  if (f.fd < 0) return DriveAnswer::hardware(critical_code::not_ready);  // a device nobody mapped
  ssize_t got = 0;
  const bool device = !f.device.empty();
  auto attempt = [&] {
    do {
      got = device ? ::read(f.fd, buffer.data(), buffer.size()) : ::pread(f.fd, buffer.data(), buffer.size(), f.position);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? errno : 0;
  };
  int failure = device ? attempt() : hostCall(f.drive, false, attempt);
  if (failure != 0) return answerOf(failure, false, dosErrorOf);
  moved = static_cast<std::size_t>(got);
  if (!device) f.position += got;
  return DriveAnswer::fine();
}

DriveAnswer HostDrives::write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) {
  endWalkStep();  // what is written may be read by another program
  auto& f = static_cast<HostFile&>(file);
  if (!f.device.empty()) return writeDevice(f, buffer, moved);
  f.opened.reset();
  int failure = hostCall(f.drive, true, [&] {
    while (moved < buffer.size()) {
      ssize_t put = ::pwrite(f.fd, buffer.data() + moved, buffer.size() - moved, f.position);
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (put == 0) return 0;
      moved += static_cast<std::size_t>(put);
      f.position += put;
    }
    return 0;
  });
  // A full disk is a short count, as DOS has it.
  if (failure == ENOSPC || failure == EDQUOT) return DriveAnswer::fine();
  return answerOf(failure, true, dosErrorOf);
}

DriveAnswer HostDrives::truncate(DriveFile& file) {
  auto& f = static_cast<HostFile&>(file);
  f.opened.reset();
  const off_t at = f.device.empty() ? f.position : ::lseek(f.fd, 0, SEEK_CUR);
  int failure = hostCall(f.drive, true, [&] { return ::ftruncate(f.fd, at) != 0 ? errno : 0; });
  return answerOf(failure, true, dosErrorOf);
}

DosResult<std::uint64_t> HostDrives::seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) {
  auto& f = static_cast<HostFile&>(file);
  if (f.fd < 0) return {dos_error::none, 0};
  using Result = DosResult<std::uint64_t>;
  if (f.device.empty() && origin != SeekOrigin::end) {
    const off_t from = origin == SeekOrigin::start ? 0 : f.position;
    if (offset < -from) return Result::failure(dos_error::invalid_function);
    f.position = from + static_cast<off_t>(offset);
    return {dos_error::none, static_cast<std::uint64_t>(f.position)};
  }
  int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(f.fd, static_cast<off_t>(offset), whence);
  if (at < 0) return Result::failure(dos_error::invalid_function);
  if (f.device.empty()) f.position = at;
  return {dos_error::none, static_cast<std::uint64_t>(at)};
}

OsServices::FileTime HostDrives::fileTime(DriveFile& file) {
  auto& f = static_cast<HostFile&>(file);
  if (f.fd >= 0 && f.opened) return fileTimeOf(f.opened->st_mtime);
  struct stat info {};
  if (f.fd < 0 || ::fstat(f.fd, &info) != 0) return now();
  return fileTimeOf(info.st_mtime);
}

void HostDrives::setFileTime(DriveFile& file, OsServices::FileTime stamp) {
  auto& f = static_cast<HostFile&>(file);
  if (f.fd < 0) return;
  f.opened.reset();
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  const bool source = f.source_time && fileTimeOf(f.source_time->tv_sec).date == stamp.date &&
                      fileTimeOf(f.source_time->tv_sec).time == stamp.time;
  if (source) {
    times[1] = *f.source_time;
  } else {
    times[1].tv_sec = hostTimeOf({stamp.time, stamp.date});
    times[1].tv_nsec = 0;
  }
  ::futimens(f.fd, times);
}

void HostDrives::closing(DriveFile& file, bool written) {
  auto& f = static_cast<HostFile&>(file);
  if (!written || f.host_path.empty() || !f.stored) return;
  std::uint8_t value[128];
  ssize_t length = ::getxattr(f.host_path.c_str(), dos_attribute_name, value, sizeof value);
  if (length <= 0) return;
  auto stored = parseDosAttribute(std::span<const std::uint8_t>(value, static_cast<std::size_t>(length)));
  if (stored && (*stored & attribute::archive) == 0) {
    std::string text = formatDosAttribute(static_cast<std::uint8_t>(*stored | attribute::archive));
    ::setxattr(f.host_path.c_str(), dos_attribute_name, text.data(), text.size(), 0);
  }
}

std::size_t HostDrives::readStandard(FileHandle handle, std::span<std::uint8_t> buffer) {
  endWalkStep();
  const int fd = handle == 0 ? 0 : handle == 3 ? settings_.reload_fd : -1;
  if (fd < 0) return 0;
  ssize_t got = ::read(fd, buffer.data(), buffer.size());
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

std::size_t HostDrives::writeStandard(FileHandle handle, std::span<const std::uint8_t> buffer) {
  endWalkStep();
  const int fd = handle == 1 || handle == 2 ? handle : handle == 3 ? settings_.reload_fd : -1;
  if (fd < 0) return buffer.size();
  ssize_t put = ::write(fd, buffer.data(), buffer.size());
  return put < 0 ? 0 : static_cast<std::size_t>(put);
}

OsServices::FileTime HostDrives::now() { return fileTimeOf(std::time(nullptr)); }

}  // namespace dk

#include "dk/platform/host/os_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dk/platform/host/os_attributes.h"
#include "dk/platform/host/os_codepage.h"
#include "dk/platform/host/os_entry_probe.h"
#include "dk/platform/host/os_replace.h"

extern char** environ;

namespace dk {

struct HostOs::OpenFile {
  int fd = -1;
  DriveNumber drive = 0;
  std::string host_path;
  std::string device;  // "NUL", "CON", ... for devices
  OpenAccess access = OpenAccess::read_only;
  bool written = false;
  std::optional<FileTime> pending_time;  // applied at close, as DOS does
  pid_t command = -1;                     // a device mapped to a command: it reads `fd`

  ~OpenFile() {
    if (fd >= 0) ::close(fd);
    // The command has its end of the input now and finishes.
    while (command > 0 && ::waitpid(command, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
};

struct HostOs::Place {
  DriveNumber drive = 0;
  std::string host;            // the host path (of the entry, or the one a new entry gets)
  std::string host_directory;  // its directory
  bool exists = false;
  bool root = false;
};

// The persistent interpreter of the back door: one shell reading command
// lines from a pipe and answering with the exit status and its directory.
struct HostOs::Interpreter {
  pid_t pid = -1;
  int commands = -1;  // write end
  int answers = -1;   // read end

  ~Interpreter() {
    if (commands >= 0) ::close(commands);
    if (answers >= 0) ::close(answers);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

namespace {

constexpr FileHandle first_file_handle = 5;
constexpr FileHandle handle_limit = 20;

bool isCritical(int error) { return error == EROFS || error == EIO || error == ENOMEDIUM || error == ENXIO; }

std::uint8_t criticalCodeOf(int error, bool writing) {
  switch (error) {
    case EROFS: return critical_code::write_protected;
    case EIO: return writing ? critical_code::write_fault : critical_code::read_fault;
    default: return critical_code::not_ready;
  }
}

// errno of an operation on an entry whose directory exists.
DosError dosErrorOf(int error) {
  switch (error) {
    case 0: return dos_error::none;
    case ENOENT: return dos_error::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::path_not_found;
    case EMFILE:
    case ENFILE: return dos_error::too_many_open_files;
    case EXDEV: return dos_error::not_same_device;
    case EBADF: return dos_error::invalid_handle;
    case ETXTBSY: return dos_error::sharing_violation;
    default: return dos_error::access_denied;
  }
}

std::string join(const std::string& directory, std::string_view name) {
  return directory == "/" ? "/" + std::string(name) : directory + "/" + std::string(name);
}

std::string parentOf(const std::string& path) {
  auto cut = path.rfind('/');
  return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
}

FindRecord recordOf(const FcbName& name, std::uint8_t attributes, DosStamp stamp, std::uint64_t size) {
  FindRecord r;
  r.attribute = attributes;
  r.time = stamp.time;
  r.date = stamp.date;
  r.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  std::size_t at = 0;
  for (std::size_t i = 0; i < 8 && name[i] != ' '; ++i) r.name[at++] = name[i];
  if (name[8] != ' ') {
    r.name[at++] = '.';
    for (std::size_t i = 8; i < 11 && name[i] != ' '; ++i) r.name[at++] = name[i];
  }
  return r;
}

FindRecord recordOf(std::string_view name, std::uint8_t attributes, DosStamp stamp, std::uint64_t size) {
  FindRecord r;
  r.attribute = attributes;
  r.time = stamp.time;
  r.date = stamp.date;
  r.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  std::memcpy(r.name.data(), name.data(), std::min<std::size_t>(name.size(), 12));
  return r;
}

FcbName labelPattern(std::string_view label) {
  FcbName out;
  out.fill(' ');
  for (std::size_t i = 0; i < label.size() && i < out.size(); ++i) out[i] = label[i];
  return out;
}

// Labels are kept in UTF-8 with the drive mappings; DK sees code page 437,
// in upper case and at most 11 characters, whatever the user wrote there.
std::string labelOf(const DriveMapping& mapping) {
  std::string label = utf8ToCodePage437(mapping.label).value_or(std::string{});
  if (label.size() > 11) label.resize(11);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  for (char& c : label) c = static_cast<char>(dosUpperCase(static_cast<std::uint8_t>(c)));
  return label;
}

std::string environmentValue(const std::vector<std::string>& environment, std::string_view name) {
  for (const auto& text : environment)
    if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=')
      return text.substr(name.size() + 1);
  return {};
}

}  // namespace

// --- Settings --------------------------------------------------------------------

HostSettings HostSettings::fromProcess(int argc, char** argv) {
  HostSettings out;
  out.drives = DriveMap::fromUserSettings();
  out.drives_file = DriveMap::defaultFilePath();
  out.config_directory = out.drives_file.substr(0, out.drives_file.rfind('/'));
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) != nullptr) out.working_directory = buffer.data();
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable)
    out.environment.emplace_back(*variable);
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length > 0) out.program_file.assign(buffer.data(), static_cast<std::size_t>(length));
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out.command_tail += ' ';
    out.command_tail += argv[i];
  }
  return out;
}

HostOs::HostOs(HostSettings settings) : settings_(std::move(settings)), country_(countryFromLocale()) {
  for (DriveNumber d = 0; d < drive_count; ++d)
    if (settings_.drives.at(d) != nullptr && d < current_drive_) current_drive_ = d;
  if (settings_.drives.at(2) != nullptr) current_drive_ = 2;
  if (!settings_.working_directory.empty()) adoptHostDirectory(normaliseHostPath(settings_.working_directory));

  // The environment block: the process environment, COMSPEC added when
  // missing ($SHELL, then /bin/sh) or given as a host path.
  std::vector<std::string> environment;
  for (const auto& text : settings_.environment)
    if (!text.starts_with("COMSPEC=")) environment.push_back(text);
  std::string comspec = environmentValue(settings_.environment, "COMSPEC");
  if (comspec.empty() || comspec.front() == '/') {
    std::string host = comspec.empty() ? environmentValue(settings_.environment, "SHELL") : comspec;
    if (host.empty()) host = "/bin/sh";
    comspec = dosPathOf(normaliseHostPath(host)).value_or(comspec);
  }
  if (!comspec.empty()) environment.push_back("COMSPEC=" + comspec);
  std::string program = dosPathOf(settings_.program_file).value_or(std::string{});
  // Started by itself to reload: "QZX" and the descriptor of a socket to the
  // parent become the reload tail with a DOS handle for that socket.
  std::string_view tail = settings_.command_tail;
  if (tail.starts_with("QZX ")) {
    const std::string number(tail.substr(4));
    char* end = nullptr;
    const long fd = std::strtol(number.c_str(), &end, 10);
    struct stat info {};
    if (!number.empty() && end != nullptr && *end == '\0' && fd > 2 && fd < 1024 &&
        ::fstat(static_cast<int>(fd), &info) == 0 && S_ISSOCK(info.st_mode)) {
      auto file = std::make_unique<OpenFile>();
      file->fd = static_cast<int>(fd);
      file->access = OpenAccess::read_write;
      const auto handle = addHandle(std::move(file));
      if (handle.ok())
        settings_.command_tail = std::string("QZX\0\0\0\0\0", 8) + static_cast<char>(handle.value & 0xFF) +
                                 static_cast<char>(handle.value >> 8);
    }
  }
  MemoryLayout layout;
  memory_.bootStandardDos(layout, environment);
  memory_.loadProgram(program, environment, settings_.command_tail);
}

HostOs::~HostOs() = default;

// --- Paths ---------------------------------------------------------------------

DosResult<ResolvedPath> HostOs::resolve(std::string_view path, bool wildcards) const {
  auto resolved = resolveDosPath(
      path, current_drive_, [&](DriveNumber drive) { return current_directories_[drive]; }, wildcards);
  if (resolved.ok() && settings_.drives.at(resolved.value.drive) == nullptr)
    return DosResult<ResolvedPath>::failure(dos_error::invalid_drive);
  return resolved;
}

DosResult<HostOs::Place> HostOs::place(const ResolvedPath& path) {
  using Result = DosResult<Place>;
  const DriveMapping* mapping = settings_.drives.at(path.drive);
  if (mapping == nullptr) return Result::failure(dos_error::invalid_drive);
  Place out;
  out.drive = path.drive;
  out.host = mapping->host_root;
  out.root = path.isRoot();
  out.exists = true;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    bool last = i + 1 == path.components.size();
    auto name = toFcbName(path.components[i]);
    if (!name) return Result::failure(last ? dos_error::file_not_found : dos_error::path_not_found);
    out.host_directory = out.host;
    int error = 0;
    auto entry = aliases_.find(out.host, *name, error);
    if (error != 0) {
      if (isCritical(error)) return Result::failure(dos_error::drive_not_ready);
      return Result::failure(error == EACCES ? dos_error::access_denied : dos_error::path_not_found);
    }
    if (!entry) {
      if (!last) return Result::failure(dos_error::path_not_found);
      out.host = join(out.host, hostNameForNew(*name));
      out.exists = false;
      return {dos_error::none, out};
    }
    out.host = join(out.host, entry->host_name);
  }
  if (out.root) out.host_directory = out.host;
  return {dos_error::none, out};
}

DosResult<HostOs::Place> HostOs::place(std::string_view path, bool wildcards) {
  auto resolved = resolve(path, wildcards);
  if (!resolved.ok()) return DosResult<Place>::failure(resolved.error);
  return place(resolved.value);
}

DosResult<std::string> HostOs::commandPathOf(std::string_view dosPath) {
  auto host = hostPathOf(dosPath);
  if (!host.ok()) return host;
  auto typed = utf8ToCodePage437(host.value);
  if (!typed) return DosResult<std::string>::failure(dos_error::file_not_found);
  return {dos_error::none, *typed};
}

bool HostOs::isHostProgram(std::string_view dosPath) {
  const auto host = hostPathOf(dosPath);
  struct stat info {};
  return host.ok() && ::stat(host.value.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(host.value.c_str(), X_OK) == 0;
}

DosResult<std::string> HostOs::hostPathOf(std::string_view dosPath) {
  auto where = place(dosPath);
  if (!where.ok()) return DosResult<std::string>::failure(where.error);
  return {dos_error::none, where.value.host};
}

std::optional<std::string> HostOs::dosPathOf(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.front() != '/') return std::nullopt;
  auto where = settings_.drives.driveOfHostPath(normaliseHostPath(hostPath));
  if (!where) return std::nullopt;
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
                           [&](const AliasCache::Entry& e) { return e.host_name == component; });
    if (it == listing->entries.end()) return std::nullopt;
    if (!first) out += '\\';
    out += fromFcbName(it->dos_name);
    first = false;
    directory = join(directory, component);
  }
  if (out.size() > max_path_length) return std::nullopt;
  return out;
}

void HostOs::adoptHostDirectory(std::string_view hostPath) {
  // The deepest directory on the way that DOS can hold as current.
  std::string path = normaliseHostPath(hostPath);
  for (;;) {
    auto dos = dosPathOf(path);
    if (dos && dos->size() <= max_directory_path_length) {
      current_drive_ = static_cast<DriveNumber>((*dos)[0] - 'A');
      current_directories_[current_drive_] = dos->substr(3);
      return;
    }
    if (path == "/") return;
    path = parentOf(path);
  }
}

std::string HostOs::hostCurrentDirectory() {
  auto where = place(std::string{driveLetter(current_drive_), ':', '\\'} + current_directories_[current_drive_]);
  return where.ok() ? where.value.host : std::string("/");
}

// --- Critical errors -------------------------------------------------------------

DosError HostOs::reachDrive(DriveNumber drive, bool writing) {
  const DriveMapping* mapping = settings_.drives.at(drive);
  if (mapping == nullptr) return dos_error::invalid_drive;
  for (;;) {
    struct stat info {};
    if (::stat(mapping->host_root.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        ::access(mapping->host_root.c_str(), R_OK | X_OK) == 0)
      return dos_error::none;
    CriticalError error;
    error.drive = drive;
    error.writing = writing;
    error.error_code = critical_code::not_ready;
    if (raiseCriticalError(error) == CriticalAnswer::fail) return dos_error::critical_error_failed;
  }
}

template <class Attempt>
int HostOs::withCriticalErrors(DriveNumber drive, bool writing, Attempt&& attempt) {
  for (;;) {
    int error = settings_.fault ? settings_.fault(drive, writing) : 0;
    if (error == 0) error = attempt();
    if (!isCritical(error)) return error;
    CriticalError critical;
    critical.drive = drive;
    critical.writing = writing || error == EROFS;
    critical.error_code = criticalCodeOf(error, critical.writing);
    if (raiseCriticalError(critical) == CriticalAnswer::fail) return -1;
  }
}

// --- Attributes ------------------------------------------------------------------

namespace {

std::uint8_t combinedAttributes(const struct stat& info, std::optional<std::uint8_t> stored, std::string_view hostName) {
  std::uint8_t out = S_ISDIR(info.st_mode) ? attribute::directory : attribute::archive;
  if ((info.st_mode & S_IWUSR) == 0) out |= attribute::read_only;
  if (stored)
    out = static_cast<std::uint8_t>((out & (attribute::directory | attribute::read_only)) |
                                    (*stored & (attribute::hidden | attribute::system | attribute::archive)));
  if (!hostName.empty() && hostName.front() == '.') out |= attribute::hidden;
  return out;
}

}  // namespace

std::optional<std::uint8_t> HostOs::learnStoredAttributes(const EntryProbe& probe, const AliasCache::Entry* listed) {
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

std::uint8_t HostOs::attributesOf(std::string_view directory, std::string_view hostName, const struct stat& info,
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
  return combinedAttributes(info, learnStoredAttributes(probe, listed), hostName);
}

DosError HostOs::storeAttributes(const std::string& hostPath, std::uint8_t attributes) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0) return dosErrorOf(errno);
  bool read_only = (attributes & attribute::read_only) != 0;
  mode_t mode = info.st_mode & 07777;
  mode_t wanted = read_only ? mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH} : mode | S_IWUSR;
  if (S_ISDIR(info.st_mode)) wanted = mode;  // directories stay writable: DOS creates files in them
  // Extended attributes of a file can only be written while it is
  // writable: the write permission comes (back) first and goes last.
  mode_t meanwhile = S_ISDIR(info.st_mode) ? mode : mode | S_IWUSR;
  if (meanwhile != mode && ::chmod(hostPath.c_str(), meanwhile) != 0) return dosErrorOf(errno);
  std::uint8_t stored = static_cast<std::uint8_t>((attributes & 0x27) | (S_ISDIR(info.st_mode) ? attribute::directory : 0));
  std::string value = formatDosAttribute(stored);
  int failure = ::setxattr(hostPath.c_str(), dos_attribute_name, value.data(), value.size(), 0) != 0 ? errno : 0;
  if (failure == ENOTSUP) failure = 0;  // accepted without effect
  mode_t final_mode = failure == 0 ? wanted : mode;
  if (final_mode != meanwhile && ::chmod(hostPath.c_str(), final_mode) != 0 && failure == 0) failure = errno;
  errno = failure;
  return dosErrorOf(failure);
}

// --- Directory search -----------------------------------------------------------

namespace {

// A directory of fewer entries has their status taken on the calling thread.
constexpr std::size_t small_directory = 64;

}  // namespace

DosError HostOs::findFirst(std::string_view mask, std::uint8_t attributes, FindRecord& record) {
  auto resolved = resolve(mask, true);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& path = resolved.value;
  if (DosError e = reachDrive(path.drive, false)) return e;
  FcbName pattern = path.isRoot() ? parseFileName("*.*") : parseFileName(path.lastComponent());
  ResolvedPath directory_path = path.parent();
  std::vector<FindRecord> found;
  if (!path.isRoot() && !hasWildcards(pattern)) {
    if (auto device = deviceName(path.lastComponent())) {
      found.push_back(recordOf(*device, 0x40, dosStampOf(std::time(nullptr)), 0));
      return searches_.start(std::move(found), record);
    }
  }
  auto where = place(directory_path);
  if (!where.ok()) return where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error;
  if (!where.value.exists) return dos_error::path_not_found;
  const std::string& directory = where.value.host;
  if (attributes == attribute::volume_label) {
    std::string label = labelOf(*settings_.drives.at(path.drive));
    if (directory_path.isRoot() && !label.empty() && matchesPattern(pattern, labelPattern(label))) {
      std::string name = label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
      found.push_back(recordOf(name, attribute::volume_label, {}, 0));
    }
    return searches_.start(std::move(found), record);
  }
  // A directory read now has the status of its entries taken on the
  // pool's threads while the rest is read and named (by listing index); one
  // listed before has it taken for the matching entries only.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } directory_fd{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  struct Part {
    std::vector<std::string> names;
    std::vector<EntryProbe> probes;
  };
  std::vector<std::unique_ptr<Part>> parts;
  struct Finish {
    WorkerPool& pool;
    ~Finish() { pool.wait(); }  // no job outlives the parts and the descriptor
  } finish{pool_};
  AliasCache::WhileReading whileReading;
  if (directory_fd.fd >= 0)
    whileReading = [&](std::span<const std::string> names, std::size_t first) {
      if (first == 0 && !parts.empty()) {  // read again
        pool_.wait();
        parts.clear();
      }
      auto part = std::make_unique<Part>();
      part->names.assign(names.begin(), names.end());
      part->probes.resize(names.size());
      Part& taken = *parts.emplace_back(std::move(part));
      // A small directory is done here, touching no thread.
      if (first == 0 && names.size() < small_directory) {
        statEntries(directory_fd.fd, taken.names, taken.probes);
        return;
      }
      pool_.submit([&taken, fd = directory_fd.fd] { statEntries(fd, taken.names, taken.probes); });
    };
  std::shared_ptr<const AliasCache::Listing> listing;
  int failure = withCriticalErrors(path.drive, false, [&] {
    int error = 0;
    listing = aliases_.listing(directory, error, whileReading);
    return error;
  });
  pool_.wait();
  if (failure < 0) return dos_error::critical_error_failed;
  if (failure == ENOTDIR || failure == ENOENT) return dos_error::path_not_found;
  if (failure != 0) return dos_error::access_denied;
  if (directory_fd.fd < 0) return dos_error::path_not_found;

  const std::uint8_t special = attribute::hidden | attribute::system | attribute::directory;
  if (!directory_path.isRoot() && (attributes & attribute::directory) != 0) {
    struct stat info {};
    for (bool parent : {false, true}) {
      if (!matchesPattern(pattern, dotEntryName(parent))) continue;
      if (::stat(parent ? parentOf(directory).c_str() : directory.c_str(), &info) != 0) continue;
      found.push_back(recordOf(parent ? ".." : ".", attribute::directory, dosStampOf(info.st_mtime), 0));
    }
  }
  // The status and stored attributes of every matching entry, read at once
  // (on several threads for a large directory), then taken in order.
  const auto& entries = listing->entries;
  std::vector<const AliasCache::Entry*> matching;
  std::vector<EntryProbe*> probe_of;
  std::vector<EntryProbe> probes;
  matching.reserve(entries.size());
  probe_of.reserve(entries.size());
  std::size_t prefetched = 0;
  for (const auto& part : parts) prefetched += part->probes.size();
  if (!parts.empty() && prefetched == entries.size()) {
    std::size_t i = 0;
    for (const auto& part : parts)
      for (EntryProbe& probe : part->probes) {
        if (matchesPattern(pattern, entries[i].dos_name)) {
          matching.push_back(&entries[i]);
          probe_of.push_back(&probe);
        }
        ++i;
      }
    readStoredAttributes(pool_, directory_fd.fd, directory, matching, probe_of, xattr_support_, have_getxattrat_);
  } else {
    for (const auto& entry : entries)
      if (matchesPattern(pattern, entry.dos_name)) matching.push_back(&entry);
    probes.resize(matching.size());
    probeEntries(pool_, directory_fd.fd, directory, matching, probes, xattr_support_, have_getxattrat_);
    for (auto& probe : probes) probe_of.push_back(&probe);
  }
  found.reserve(found.size() + matching.size());
  for (std::size_t i = 0; i < matching.size(); ++i) {
    EntryProbe& probe = *probe_of[i];
    if (!probe.found) continue;  // gone since the listing was read
    const AliasCache::Entry& entry = *matching[i];
    struct stat& info = probe.info;
    if (S_ISLNK(info.st_mode)) info.st_size = 0;  // a dangling link shows as an empty file
    std::uint8_t attrs = combinedAttributes(info, learnStoredAttributes(probe, &entry), entry.host_name);
    if ((attrs & special & ~attributes) != 0) continue;
    found.push_back(recordOf(entry.dos_name, attrs, dosStampOf(info.st_mtime),
                             S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size)));
  }
  return searches_.start(std::move(found), record);
}

DosError HostOs::findNext(FindRecord& record) { return searches_.next(record); }

// --- Files -----------------------------------------------------------------------

DosResult<FileHandle> HostOs::addHandle(std::unique_ptr<OpenFile> file) {
  FileHandle handle = first_file_handle;
  while (files_.count(handle) != 0) ++handle;
  if (handle >= handle_limit) return DosResult<FileHandle>::failure(dos_error::too_many_open_files);
  files_[handle] = std::move(file);
  return {dos_error::none, handle};
}

DosResult<FileHandle> HostOs::openDevice(const std::string& device) {
  auto file = std::make_unique<OpenFile>();
  file->device = device;
  file->access = OpenAccess::read_write;
  connectDevice(*file);
  return addHandle(std::move(file));
}

void HostOs::connectDevice(OpenFile& file) {
  const std::string& device = file.device;
  if (device == "NUL") file.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (device == "CON") file.fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  const DeviceMapping* mapping = settings_.drives.device(device);
  if (mapping == nullptr) return;  // never ready
  if (!mapping->host_path.empty()) {
    const char* path = mapping->host_path.c_str();
    file.fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (file.fd < 0) file.fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return;
  }
  // The command reads what is written from a socket (a write after it
  // ended fails with EPIPE instead of a signal); its output is discarded.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string shell = "/bin/sh", flag = "-c", command = mapping->command;
  char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
  pid_t child = -1;
  int failure = ::posix_spawn(&child, shell.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (failure != 0) {
    ::close(ends[0]);
    return;
  }
  ::shutdown(ends[0], SHUT_RD);  // nothing comes back: reads see the end at once
  file.fd = ends[0];
  file.command = child;
}

DosResult<std::size_t> HostOs::writeDevice(OpenFile& file, std::span<const std::uint8_t> buffer) {
  CriticalError error;
  error.character_device = true;
  std::fill(error.device_name.begin(), error.device_name.end(), ' ');
  std::copy_n(file.device.begin(), std::min<std::size_t>(file.device.size(), 8), error.device_name.begin());
  error.writing = true;
  std::size_t done = 0;
  while (done < buffer.size()) {
    if (file.fd < 0) {
      error.error_code = critical_code::not_ready;
    } else {
      ssize_t put = file.command > 0 ? ::send(file.fd, buffer.data() + done, buffer.size() - done, MSG_NOSIGNAL)
                                     : ::write(file.fd, buffer.data() + done, buffer.size() - done);
      if (put >= 0 || errno == EINTR) {
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
        continue;
      }
      error.error_code = critical_code::write_fault;
    }
    if (raiseCriticalError(error) == CriticalAnswer::fail) return DosResult<std::size_t>::failure(dos_error::critical_error_failed);
    if (file.fd < 0 || file.command > 0) {
      // Retry: the device is connected again (the file made, the command run anew).
      if (file.fd >= 0) ::close(file.fd);
      file.fd = -1;
      while (file.command > 0 && ::waitpid(file.command, nullptr, 0) < 0 && errno == EINTR) {
      }
      file.command = -1;
      connectDevice(file);
    }
  }
  return {dos_error::none, done};
}

DosResult<FileHandle> HostOs::open(std::string_view path, OpenAccess mode) {
  using Result = DosResult<FileHandle>;
  if (accessOf(mode) > 2) return Result::failure(dos_error::invalid_access);
  if (auto device = deviceName(path)) return openDevice(*device);
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = reachDrive(resolved.value.drive, false)) return Result::failure(e);
  auto where = place(resolved.value);
  if (!where.ok()) return Result::failure(where.error);
  if (!where.value.exists) return Result::failure(dos_error::file_not_found);
  if (where.value.root) return Result::failure(dos_error::access_denied);
  struct stat info {};
  if (::stat(where.value.host.c_str(), &info) != 0) return Result::failure(dos_error::file_not_found);
  if (S_ISDIR(info.st_mode)) return Result::failure(dos_error::access_denied);
  if (accessOf(mode) != 0 && (info.st_mode & S_IWUSR) == 0) return Result::failure(dos_error::access_denied);
  int flags = (accessOf(mode) == 0 ? O_RDONLY : accessOf(mode) == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC;
  auto file = std::make_unique<OpenFile>();
  int failure = withCriticalErrors(resolved.value.drive, accessOf(mode) != 0, [&] {
    file->fd = ::open(where.value.host.c_str(), flags);
    return file->fd < 0 ? errno : 0;
  });
  if (failure < 0) return Result::failure(dos_error::critical_error_failed);
  if (failure != 0) return Result::failure(dosErrorOf(failure));
  file->drive = resolved.value.drive;
  file->host_path = where.value.host;
  file->access = mode;
  return addHandle(std::move(file));
}

DosResult<FileHandle> HostOs::createFile(std::string_view path, std::uint8_t attributes, bool mustBeNew) {
  using Result = DosResult<FileHandle>;
  if (auto device = deviceName(path)) return openDevice(*device);
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (resolved.value.isRoot()) return Result::failure(dos_error::access_denied);
  if ((attributes & attribute::volume_label) != 0) {
    if (resolved.value.components.size() != 1) return Result::failure(dos_error::access_denied);
    std::string label = resolved.value.components[0];
    std::erase(label, '.');
    if (DosError e = setVolumeLabel(resolved.value.drive, label)) return Result::failure(e);
    return openDevice("NUL");
  }
  if (DosError e = reachDrive(resolved.value.drive, true)) return Result::failure(e);
  auto where = place(resolved.value);
  if (!where.ok()) return Result::failure(where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error);
  if (where.value.exists) {
    if (mustBeNew) return Result::failure(dos_error::file_exists);
    struct stat info {};
    if (::stat(where.value.host.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0))
      return Result::failure(dos_error::access_denied);
  }
  auto file = std::make_unique<OpenFile>();
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : O_TRUNC);
  int failure = withCriticalErrors(resolved.value.drive, true, [&] {
    file->fd = ::open(where.value.host.c_str(), flags, 0666);
    return file->fd < 0 ? errno : 0;
  });
  if (failure < 0) return Result::failure(dos_error::critical_error_failed);
  if (failure == EEXIST && mustBeNew) return Result::failure(dos_error::file_exists);
  if (failure != 0) return Result::failure(failure == ENOENT ? dos_error::path_not_found : dosErrorOf(failure));
  forget(where.value.host_directory);
  std::uint8_t wanted = static_cast<std::uint8_t>((attributes & 0x27) | attribute::archive);
  if (wanted != attribute::archive || where.value.exists) storeAttributes(where.value.host, wanted);
  file->drive = resolved.value.drive;
  file->host_path = where.value.host;
  file->access = OpenAccess::read_write;
  return addHandle(std::move(file));
}

DosResult<FileHandle> HostOs::create(std::string_view path, std::uint8_t attributes) {
  return createFile(path, attributes, false);
}

DosResult<FileHandle> HostOs::createNew(std::string_view path, std::uint8_t attributes) {
  return createFile(path, attributes, true);
}

DosError HostOs::close(FileHandle handle) {
  if (handle < first_file_handle) return dos_error::none;
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  OpenFile& file = *it->second;
  if (file.pending_time && file.fd >= 0) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = hostTimeOf({file.pending_time->time, file.pending_time->date});
    times[1].tv_nsec = 0;
    ::futimens(file.fd, times);
  }
  if (file.written && !file.host_path.empty()) {
    std::uint8_t value[128];
    ssize_t length = ::getxattr(file.host_path.c_str(), dos_attribute_name, value, sizeof value);
    if (length > 0) {
      auto stored = parseDosAttribute(std::span<const std::uint8_t>(value, static_cast<std::size_t>(length)));
      if (stored && (*stored & attribute::archive) == 0) {
        std::string text = formatDosAttribute(static_cast<std::uint8_t>(*stored | attribute::archive));
        ::setxattr(file.host_path.c_str(), dos_attribute_name, text.data(), text.size(), 0);
      }
    }
  }
  files_.erase(it);
  return dos_error::none;
}

DosResult<std::size_t> HostOs::read(FileHandle handle, std::span<std::uint8_t> buffer) {
  using Result = DosResult<std::size_t>;
  if (handle < first_file_handle) {
    if (handle != 0) return {dos_error::none, 0};
    ssize_t got = ::read(0, buffer.data(), buffer.size());
    return {dos_error::none, got < 0 ? 0 : static_cast<std::size_t>(got)};
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  OpenFile& file = *it->second;
  if (file.fd < 0) {
    // A device nobody mapped: not ready.
    CriticalError error;
    error.character_device = true;
    std::fill(error.device_name.begin(), error.device_name.end(), ' ');
    std::copy_n(file.device.begin(), std::min<std::size_t>(file.device.size(), 8), error.device_name.begin());
    error.error_code = critical_code::not_ready;
    while (raiseCriticalError(error) == CriticalAnswer::retry) {
    }
    return Result::failure(dos_error::critical_error_failed);
  }
  if (accessOf(file.access) == 1) return Result::failure(dos_error::access_denied);
  ssize_t got = 0;
  int failure = withCriticalErrors(file.drive, false, [&] {
    do {
      got = ::read(file.fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    return got < 0 ? errno : 0;
  });
  if (failure < 0) return Result::failure(dos_error::critical_error_failed);
  if (failure != 0) return Result::failure(dosErrorOf(failure));
  return {dos_error::none, static_cast<std::size_t>(got)};
}

DosResult<std::size_t> HostOs::write(FileHandle handle, std::span<const std::uint8_t> buffer) {
  using Result = DosResult<std::size_t>;
  if (handle < first_file_handle) {
    if (handle == 1 || handle == 2) {
      ssize_t put = ::write(handle, buffer.data(), buffer.size());
      return {dos_error::none, put < 0 ? 0 : static_cast<std::size_t>(put)};
    }
    return {dos_error::none, buffer.size()};
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  OpenFile& file = *it->second;
  if (!file.device.empty()) return writeDevice(file, buffer);
  if (accessOf(file.access) == 0) return Result::failure(dos_error::access_denied);
  if (buffer.empty()) {
    // A write of nothing sets the end of the file at the current position.
    off_t at = ::lseek(file.fd, 0, SEEK_CUR);
    if (!file.device.empty()) return {dos_error::none, 0};
    int failure = withCriticalErrors(file.drive, true, [&] { return ::ftruncate(file.fd, at) != 0 ? errno : 0; });
    if (failure < 0) return Result::failure(dos_error::critical_error_failed);
    file.written = true;
    return {dos_error::none, 0};
  }
  std::size_t done = 0;
  int failure = withCriticalErrors(file.drive, true, [&] {
    while (done < buffer.size()) {
      ssize_t put = ::write(file.fd, buffer.data() + done, buffer.size() - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EDQUOT) return 0;  // disk full: a short count, as DOS
        return errno;
      }
      if (put == 0) return 0;
      done += static_cast<std::size_t>(put);
    }
    return 0;
  });
  if (failure < 0) return Result::failure(dos_error::critical_error_failed);
  if (failure != 0 && failure != ENOSPC && failure != EDQUOT) return Result::failure(dosErrorOf(failure));
  file.written = true;
  return {dos_error::none, done};
}

DosResult<std::uint64_t> HostOs::seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) {
  using Result = DosResult<std::uint64_t>;
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  if (it->second->fd < 0) return {dos_error::none, 0};
  int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(it->second->fd, static_cast<off_t>(offset), whence);
  if (at < 0) return Result::failure(dos_error::invalid_function);
  return {dos_error::none, static_cast<std::uint64_t>(at)};
}

DosError HostOs::truncate(FileHandle handle) { return write(handle, {}).error; }

DosError HostOs::readWholeFile(FileHandle handle, const FilePieces& take) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  const OpenFile& file = *it->second;
  struct stat info {};
  struct stat self {};
  const bool own_program = file.fd >= 0 && accessOf(file.access) != 1 && ::fstat(file.fd, &info) == 0 &&
                           S_ISREG(info.st_mode) && info.st_size > 0 && ::stat("/proc/self/exe", &self) == 0 &&
                           info.st_dev == self.st_dev && info.st_ino == self.st_ino;
  if (!own_program) return OsServices::readWholeFile(handle, take);
  const auto size = static_cast<std::size_t>(info.st_size);
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
  if (pages == MAP_FAILED) return OsServices::readWholeFile(handle, take);
  take(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(pages), size));
  ::munmap(pages, size);
  ::lseek(file.fd, 0, SEEK_END);
  return dos_error::none;
}

DosResult<OsServices::FileTime> HostOs::getFileTime(FileHandle handle) {
  using Result = DosResult<FileTime>;
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  if (it->second->pending_time) return {dos_error::none, *it->second->pending_time};
  struct stat info {};
  if (it->second->fd < 0 || ::fstat(it->second->fd, &info) != 0) {
    DosStamp now = dosStampOf(std::time(nullptr));
    return {dos_error::none, {now.time, now.date}};
  }
  DosStamp stamp = dosStampOf(info.st_mtime);
  return {dos_error::none, {stamp.time, stamp.date}};
}

DosError HostOs::setFileTime(FileHandle handle, FileTime stamp) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  it->second->pending_time = stamp;
  return dos_error::none;
}

DosResult<std::uint16_t> HostOs::deviceInformation(FileHandle handle) {
  if (handle < first_file_handle) return {dos_error::none, 0x80D3};
  auto it = files_.find(handle);
  if (it == files_.end()) return DosResult<std::uint16_t>::failure(dos_error::invalid_handle);
  const OpenFile& file = *it->second;
  if (file.device == "NUL") return {dos_error::none, 0x8084};
  if (file.device == "CON") return {dos_error::none, 0x80D3};
  if (!file.device.empty()) return {dos_error::none, 0x80C0};
  return {dos_error::none, static_cast<std::uint16_t>(file.drive & 0x3F)};
}

DosError HostOs::deleteFile(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.isRoot()) return dos_error::access_denied;
  if (DosError e = reachDrive(resolved.value.drive, true)) return e;
  auto where = place(resolved.value);
  if (!where.ok()) return where.error;
  if (!where.value.exists) return dos_error::file_not_found;
  struct stat info {};
  if (::lstat(where.value.host.c_str(), &info) != 0) return dos_error::file_not_found;
  if (S_ISDIR(info.st_mode)) return dos_error::access_denied;
  struct stat target {};
  if (::stat(where.value.host.c_str(), &target) == 0 && (target.st_mode & S_IWUSR) == 0) return dos_error::access_denied;
  int failure = withCriticalErrors(resolved.value.drive, true,
                                   [&] { return ::unlink(where.value.host.c_str()) != 0 ? errno : 0; });
  forget(where.value.host_directory);
  if (failure < 0) return dos_error::critical_error_failed;
  return dosErrorOf(failure);
}

DosError HostOs::deleteMatching(std::uint8_t driveCode, const FcbName& pattern, std::uint8_t attributes) {
  DriveNumber drive = driveCode == 0 ? current_drive_ : static_cast<DriveNumber>(driveCode - 1);
  const DriveMapping* mapping = settings_.drives.at(drive);
  if (mapping == nullptr) return dos_error::invalid_drive;
  if ((attributes & attribute::volume_label) != 0) {
    if (mapping->label.empty() || !matchesPattern(pattern, labelPattern(labelOf(*mapping)))) return dos_error::file_not_found;
    return deleteVolumeLabel(drive);
  }
  if (DosError e = reachDrive(drive, true)) return e;
  auto where = place(std::string{driveLetter(drive), ':', '\\'} + current_directories_[drive]);
  if (!where.ok() || !where.value.exists) return dos_error::path_not_found;
  int error = 0;
  auto listing = aliases_.listing(where.value.host, error);
  if (listing == nullptr) return dos_error::path_not_found;
  bool deleted = false;
  for (const auto& entry : listing->entries) {
    if (!matchesPattern(pattern, entry.dos_name)) continue;
    std::string host = join(where.value.host, entry.host_name);
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    std::uint8_t attrs = attributesOf(where.value.host, entry.host_name, info);
    if ((attrs & attribute::read_only) != 0) continue;
    if ((attrs & (attribute::hidden | attribute::system) & ~attributes) != 0) continue;
    int failure = withCriticalErrors(drive, true, [&] { return ::unlink(host.c_str()) != 0 ? errno : 0; });
    if (failure < 0) {
      forget(where.value.host);
      return dos_error::critical_error_failed;
    }
    deleted = deleted || failure == 0;
  }
  forget(where.value.host);
  return deleted ? dos_error::none : dos_error::file_not_found;
}

DosError HostOs::rename(std::string_view from, std::string_view to) {
  auto source = resolve(from);
  if (!source.ok()) return source.error;
  auto target = resolve(to);
  if (!target.ok()) return target.error;
  if (source.value.drive != target.value.drive) return dos_error::not_same_device;
  if (source.value.isRoot() || target.value.isRoot()) return dos_error::access_denied;
  if (DosError e = reachDrive(source.value.drive, true)) return e;
  auto old_place = place(source.value);
  if (!old_place.ok()) return old_place.error;
  if (!old_place.value.exists) return dos_error::file_not_found;
  auto new_place = place(target.value);
  if (!new_place.ok()) return new_place.error == dos_error::file_not_found ? dos_error::path_not_found : new_place.error;
  if (new_place.value.exists) return dos_error::access_denied;
  const auto& s = source.value.components;
  const auto& t = target.value.components;
  if (t.size() > s.size() && std::equal(s.begin(), s.end(), t.begin())) return dos_error::access_denied;
  int failure = withCriticalErrors(source.value.drive, true, [&] {
    return ::renameat2(AT_FDCWD, old_place.value.host.c_str(), AT_FDCWD, new_place.value.host.c_str(),
                       RENAME_NOREPLACE) != 0
               ? errno
               : 0;
  });
  forget(old_place.value.host_directory);
  forget(new_place.value.host_directory);
  if (failure < 0) return dos_error::critical_error_failed;
  if (failure == EEXIST || failure == ENOTEMPTY) return dos_error::access_denied;
  return dosErrorOf(failure);
}

DosError HostOs::replaceFile(std::string_view temporaryPath, std::string_view targetPath) {
  auto source = resolve(temporaryPath);
  if (!source.ok()) return source.error;
  auto target = resolve(targetPath);
  if (!target.ok()) return target.error;
  if (source.value.drive != target.value.drive) return dos_error::not_same_device;
  if (source.value.isRoot() || target.value.isRoot()) return dos_error::access_denied;
  if (DosError e = reachDrive(source.value.drive, true)) return e;
  auto fresh = place(source.value);
  if (!fresh.ok()) return fresh.error;
  if (!fresh.value.exists) return dos_error::file_not_found;
  auto old = place(target.value);
  if (!old.ok()) return old.error == dos_error::file_not_found ? dos_error::path_not_found : old.error;
  int failure = withCriticalErrors(source.value.drive, true,
                                   [&] { return replaceHostFile(fresh.value.host, old.value.host); });
  forget(fresh.value.host_directory);
  forget(old.value.host_directory);
  if (failure < 0) return dos_error::critical_error_failed;
  if (failure == EISDIR) return dos_error::access_denied;
  return dosErrorOf(failure);
}

DosResult<std::uint8_t> HostOs::getAttributes(std::string_view path) {
  using Result = DosResult<std::uint8_t>;
  if (deviceName(path)) return {dos_error::none, 0x40};
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = reachDrive(resolved.value.drive, false)) return Result::failure(e);
  auto where = place(resolved.value);
  if (!where.ok()) return Result::failure(where.error);
  if (!where.value.exists || where.value.root) return Result::failure(dos_error::file_not_found);
  struct stat info {};
  if (::stat(where.value.host.c_str(), &info) != 0 && ::lstat(where.value.host.c_str(), &info) != 0)
    return Result::failure(dos_error::file_not_found);
  auto slash = where.value.host.rfind('/');
  std::string_view host(where.value.host);
  return {dos_error::none, attributesOf(host.substr(0, slash + 1), host.substr(slash + 1), info)};
}

DosError HostOs::setAttributes(std::string_view path, std::uint8_t attributes) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if ((attributes & (attribute::directory | attribute::volume_label)) != 0) return dos_error::access_denied;
  if (DosError e = reachDrive(resolved.value.drive, true)) return e;
  auto where = place(resolved.value);
  if (!where.ok()) return where.error;
  if (!where.value.exists || where.value.root) return dos_error::file_not_found;
  DosError result = dos_error::none;
  int failure = withCriticalErrors(resolved.value.drive, true, [&] {
    result = storeAttributes(where.value.host, attributes);
    return result == dos_error::none ? 0 : errno;
  });
  if (failure < 0) return dos_error::critical_error_failed;
  return result;
}

// --- Directories and drives --------------------------------------------------------

DosError HostOs::makeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.isRoot()) return dos_error::access_denied;
  if (resolved.value.canonical().size() > max_directory_path_length) return dos_error::path_not_found;
  if (DosError e = reachDrive(resolved.value.drive, true)) return e;
  auto where = place(resolved.value);
  if (!where.ok()) return where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error;
  if (where.value.exists) return dos_error::access_denied;
  int failure = withCriticalErrors(resolved.value.drive, true,
                                   [&] { return ::mkdir(where.value.host.c_str(), 0777) != 0 ? errno : 0; });
  forget(where.value.host_directory);
  if (failure < 0) return dos_error::critical_error_failed;
  if (failure == ENOENT) return dos_error::path_not_found;
  return failure == 0 ? dos_error::none : dos_error::access_denied;
}

DosError HostOs::removeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.isRoot()) return dos_error::remove_current_directory;
  if (DosError e = reachDrive(resolved.value.drive, true)) return e;
  auto where = place(resolved.value);
  if (!where.ok()) return where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error;
  if (!where.value.exists) return dos_error::path_not_found;
  struct stat info {};
  if (::lstat(where.value.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return dos_error::path_not_found;
  for (DriveNumber d = 0; d < drive_count; ++d) {
    if (settings_.drives.at(d) == nullptr || current_directories_[d].empty()) continue;
    auto current = place(std::string{driveLetter(d), ':', '\\'} + current_directories_[d]);
    if (current.ok() && current.value.host == where.value.host) return dos_error::remove_current_directory;
  }
  int failure = withCriticalErrors(resolved.value.drive, true,
                                   [&] { return ::rmdir(where.value.host.c_str()) != 0 ? errno : 0; });
  forget(where.value.host_directory);
  forget(where.value.host);
  if (failure < 0) return dos_error::critical_error_failed;
  if (failure == ENOTDIR || failure == ENOENT) return dos_error::path_not_found;
  return failure == 0 ? dos_error::none : dos_error::access_denied;
}

DosError HostOs::changeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.canonical().size() > max_directory_path_length) return dos_error::path_not_found;
  if (DosError e = reachDrive(resolved.value.drive, false)) return e;
  auto where = place(resolved.value);
  if (!where.ok()) return where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error;
  struct stat info {};
  if (!where.value.exists || ::stat(where.value.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return dos_error::path_not_found;
  // A directory the user may not search cannot be current (commands could not run in it).
  if (::access(where.value.host.c_str(), X_OK) != 0) return dos_error::access_denied;
  current_directories_[resolved.value.drive] = resolved.value.withoutDrive();
  return dos_error::none;
}

DosResult<std::string> HostOs::getCurrentDirectory(std::uint8_t driveCode) {
  DriveNumber drive = driveCode == 0 ? current_drive_ : static_cast<DriveNumber>(driveCode - 1);
  if (drive >= drive_count || settings_.drives.at(drive) == nullptr)
    return DosResult<std::string>::failure(dos_error::invalid_drive);
  if (DosError e = reachDrive(drive, false)) return DosResult<std::string>::failure(e);
  // A current directory that vanished gives way to its nearest parent.
  std::string& current = current_directories_[drive];
  while (!current.empty()) {
    auto where = place(std::string{driveLetter(drive), ':', '\\'} + current);
    struct stat info {};
    if (where.ok() && where.value.exists && ::stat(where.value.host.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      break;
    auto cut = current.rfind('\\');
    current = cut == std::string::npos ? std::string{} : current.substr(0, cut);
  }
  return {dos_error::none, current};
}

DosError HostOs::setCurrentDrive(DriveNumber drive) {
  if (drive >= drive_count || settings_.drives.at(drive) == nullptr) return dos_error::invalid_drive;
  current_drive_ = drive;
  return dos_error::none;
}

DosResult<std::uint8_t> HostOs::getLogicalDriveMap(DriveNumber drive) {
  if (drive >= drive_count || settings_.drives.at(drive) == nullptr)
    return DosResult<std::uint8_t>::failure(dos_error::invalid_drive);
  return {dos_error::none, 0};  // no host drive letters share one device
}

DosError HostOs::setLogicalDriveMap(DriveNumber drive) {
  return drive < drive_count && settings_.drives.at(drive) != nullptr ? dos_error::none : dos_error::invalid_drive;
}

DosResult<OsServices::DriveKind> HostOs::driveKind(DriveNumber drive) {
  const DriveMapping* mapping = settings_.drives.at(drive);
  if (mapping == nullptr) return DosResult<DriveKind>::failure(dos_error::invalid_drive);
  return {dos_error::none, mapping->kind};
}

DosResult<FreeSpace> HostOs::freeSpace(DriveNumber drive) {
  using Result = DosResult<FreeSpace>;
  const DriveMapping* mapping = settings_.drives.at(drive);
  if (mapping == nullptr) return Result::failure(dos_error::invalid_drive);
  if (DosError e = reachDrive(drive, false)) return Result::failure(e);
  struct statvfs info {};
  if (::statvfs(mapping->host_root.c_str(), &info) != 0) return Result::failure(dos_error::drive_not_ready);
  // A cluster is a block.
  std::uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  FreeSpace out;
  out.bytes_per_sector = static_cast<std::uint16_t>(block >= 512 ? 512 : block);
  out.sectors_per_cluster = static_cast<std::uint16_t>(std::min<std::uint64_t>(block / out.bytes_per_sector, 0xFFFF));
  out.free_clusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(info.f_bavail, 0xFFFFFFFFu));
  out.total_clusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(info.f_blocks, 0xFFFFFFFFu));
  return {dos_error::none, out};
}

DosResult<std::string> HostOs::getVolumeLabel(DriveNumber drive) {
  const DriveMapping* mapping = settings_.drives.at(drive);
  if (mapping == nullptr) return DosResult<std::string>::failure(dos_error::invalid_drive);
  if (DosError e = reachDrive(drive, false)) return DosResult<std::string>::failure(e);
  return {dos_error::none, labelOf(*mapping)};
}

DosError HostOs::setVolumeLabel(DriveNumber drive, std::string_view label) {
  if (settings_.drives.at(drive) == nullptr) return dos_error::invalid_drive;
  if (label.empty() || label.size() > 11) return dos_error::path_not_found;
  std::string text;
  for (char c : label) {
    if (c != ' ' && !isValidNameCharacter(static_cast<std::uint8_t>(c))) return dos_error::path_not_found;
    text += static_cast<char>(dosUpperCase(static_cast<std::uint8_t>(c)));
  }
  if (DosError e = reachDrive(drive, true)) return e;
  return settings_.drives.setLabel(drive, codePage437ToUtf8(text), settings_.drives_file)
             ? dos_error::none
             : dos_error::access_denied;
}

DosError HostOs::deleteVolumeLabel(DriveNumber drive) {
  const DriveMapping* mapping = settings_.drives.at(drive);
  if (mapping == nullptr) return dos_error::invalid_drive;
  if (DosError e = reachDrive(drive, true)) return e;
  if (mapping->label.empty()) return dos_error::file_not_found;
  return settings_.drives.setLabel(drive, "", settings_.drives_file) ? dos_error::none : dos_error::access_denied;
}

DosResult<std::string> HostOs::canonicalPath(std::string_view path) {
  auto resolved = resolve(path, true);
  if (!resolved.ok()) return DosResult<std::string>::failure(resolved.error);
  return {dos_error::none, resolved.value.canonical()};
}

DosResult<std::string> HostOs::translateUserPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') {
    auto dos = dosPathOf(normaliseHostPath(path));
    if (!dos) return DosResult<std::string>::failure(dos_error::path_not_found);
    return {dos_error::none, *dos};
  }
  return canonicalPath(path);
}

std::string HostOs::defaultHomeDirectory() {
  std::string directory = parentOf(settings_.program_file);
  bool has_setup = false;
  for (const char* name : {"DK.INI", "dk.ini"})
    if (::access(join(directory, name).c_str(), F_OK) == 0) has_setup = true;
  if (settings_.program_file.empty() || (!has_setup && ::access(directory.c_str(), W_OK) != 0)) {
    directory = settings_.config_directory;
    for (std::size_t at = 1; at <= directory.size(); ++at)
      if (at == directory.size() || directory[at] == '/') ::mkdir(directory.substr(0, at).c_str(), 0755);
  }
  auto dos = dosPathOf(directory);
  if (!dos) return std::string{driveLetter(current_drive_), ':', '\\'};
  if (dos->back() != '\\') *dos += '\\';
  return *dos;
}

// --- Programs ------------------------------------------------------------------

std::string HostOs::interpreterHostPath() {
  auto block = environmentBlock();
  std::string comspec;
  for (std::size_t i = 0; i < block.size() && block[i] != 0;) {
    std::string text;
    while (i < block.size() && block[i] != 0) text += static_cast<char>(block[i++]);
    ++i;
    if (text.starts_with("COMSPEC=")) comspec = text.substr(8);
  }
  auto host = comspec.empty() ? DosResult<std::string>::failure(dos_error::file_not_found) : hostPathOf(comspec);
  return host.ok() ? host.value : std::string("/bin/sh");
}

DosResult<ExitStatus> HostOs::execute(std::string_view program, std::string_view tail) {
  using Result = DosResult<ExitStatus>;
  auto resolved = resolve(program);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = reachDrive(resolved.value.drive, false)) return Result::failure(e);
  auto where = place(resolved.value);
  if (!where.ok()) return Result::failure(where.error);
  struct stat info {};
  if (!where.value.exists || ::stat(where.value.host.c_str(), &info) != 0) return Result::failure(dos_error::file_not_found);
  if (S_ISDIR(info.st_mode)) return Result::failure(dos_error::access_denied);
  if (::access(where.value.host.c_str(), X_OK) != 0) return Result::failure(dos_error::bad_format);
  if (systemCallHook() != nullptr) systemCallHook()->programStarting(resolved.value.canonical());
  tail = tail.substr(0, 126);

  std::vector<std::string> arguments{where.value.host};
  int directory_pipe[2] = {-1, -1};
  bool interpreter = where.value.host == interpreterHostPath();
  std::string_view rest = tail;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (interpreter && rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c')) {
    // COMMAND /C: the command runs through the interpreter, which then
    // reports the directory it ended in (DOS keeps one current directory
    // for all programs).
    rest.remove_prefix(2);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (::pipe2(directory_pipe, O_CLOEXEC) != 0) return Result::failure(dos_error::not_enough_memory);
    arguments.push_back("-c");
    arguments.push_back(std::string(rest) + "\n__dk_status=$?; pwd -P >&9 2>/dev/null; exit $__dk_status");
  } else {
    while (!rest.empty()) {
      auto cut = rest.find_first_of(" \t");
      if (cut != 0) arguments.emplace_back(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string directory = hostCurrentDirectory();
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (directory_pipe[1] >= 0) posix_spawn_file_actions_adddup2(&actions, directory_pipe[1], 9);
  pid_t child = -1;
  int failure = ::posix_spawn(&child, where.value.host.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (directory_pipe[1] >= 0) ::close(directory_pipe[1]);
  if (failure != 0) {
    if (directory_pipe[0] >= 0) ::close(directory_pipe[0]);
    return Result::failure(failure == ENOENT ? dos_error::file_not_found
                           : failure == ENOEXEC ? dos_error::bad_format
                                                : dos_error::not_enough_memory);
  }
  std::string ended_in;
  if (directory_pipe[0] >= 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(directory_pipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) ended_in.append(buffer, static_cast<std::size_t>(got));
    ::close(directory_pipe[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  while (!ended_in.empty() && ended_in.back() == '\n') ended_in.pop_back();
  if (!ended_in.empty()) adoptHostDirectory(ended_in);
  ExitStatus out;
  if (WIFEXITED(status)) {
    out.code = static_cast<std::uint8_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    out.code = static_cast<std::uint8_t>(128 + WTERMSIG(status));
    out.termination = WTERMSIG(status) == SIGINT ? termination::ctrl_c : termination::normal;
  }
  return {dos_error::none, out};
}

DosError HostOs::commandInterpreterBackDoor(std::string_view command) {
  if (!interpreter_) {
    int commands[2], answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) return dos_error::invalid_function;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
      ::close(commands[0]);
      ::close(commands[1]);
      return dos_error::invalid_function;
    }
    // The shell reads each command line from descriptor 8 and answers on 9
    // with the exit status and the directory it is in; the commands
    // themselves keep the terminal as their standard input and output.
    std::string script =
        "while IFS= read -r __dk_line <&8; do eval \"$__dk_line\"; printf '%s\\n%s\\n' \"$?\" \"$(pwd -P)\" >&9; done";
    std::string shell = "/bin/sh";
    std::vector<std::string> arguments{shell, "-c", script};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string directory = hostCurrentDirectory();
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_adddup2(&actions, commands[0], 8);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 9);
    auto interpreter = std::make_unique<Interpreter>();
    int failure = ::posix_spawn(&interpreter->pid, shell.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(answers[1]);
    interpreter->commands = commands[1];
    interpreter->answers = answers[0];
    if (failure != 0) {
      interpreter->pid = -1;
      return dos_error::invalid_function;
    }
    interpreter_ = std::move(interpreter);
  }
  std::string line(command);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::erase(line, '\r');
  line += '\n';
  if (::write(interpreter_->commands, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    interpreter_.reset();
    return dos_error::invalid_function;
  }
  std::string answer;
  char c;
  int lines = 0;
  while (lines < 2) {
    ssize_t got = ::read(interpreter_->answers, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      interpreter_.reset();  // the commands ended the interpreter ("exit")
      return dos_error::none;
    }
    if (c == '\n') ++lines;
    answer += c;
  }
  auto cut = answer.find('\n');
  std::string directory = answer.substr(cut + 1, answer.size() - cut - 2);
  if (!directory.empty()) adoptHostDirectory(directory);
  return dos_error::none;
}

// --- Environment, country, time -----------------------------------------------------

std::vector<std::uint8_t> HostOs::environmentBlock() { return memory_.environmentOf(memory_.currentProgram()); }

TimeOfDay HostOs::timeOfDay() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(std::min(local.tm_sec, 59)), static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

DateOfDay HostOs::dateOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
          static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_wday)};
}

CountryInfo countryFromLocale() {
  locale_t locale = ::newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return CountryInfo{};
  CountryInfo info = countryFromFormats(::nl_langinfo_l(D_FMT, locale), ::nl_langinfo_l(T_FMT, locale),
                                        ::nl_langinfo_l(THOUSEP, locale), ::nl_langinfo_l(RADIXCHAR, locale));
  ::freelocale(locale);
  return info;
}

CountryInfo countryFromFormats(std::string_view date_format, std::string_view time_format, std::string_view thousands,
                               std::string_view decimal) {
  CountryInfo info;
  // The C locale's "%m/%d/%y" stands for the US defaults ("-" for dates).
  if (date_format == "%m/%d/%y" && time_format == "%H:%M:%S" && thousands.empty()) return info;
  auto first = [&](std::string_view letters) {
    std::size_t best = std::string::npos;
    for (char letter : letters) {
      auto at = date_format.find(std::string{'%', letter});
      if (at == std::string_view::npos) at = date_format.find(std::string{'%', '-', letter});
      if (at < best) best = at;
    }
    return best;
  };
  std::size_t day = first("de"), month = first("mbB"), year = first("yY");
  if (year < month && year < day) info.date_format = 2;
  else if (day < month) info.date_format = 1;
  else info.date_format = 0;
  for (std::size_t i = 0; i + 1 < date_format.size(); ++i) {
    if (date_format[i] != '%') continue;
    char separator = date_format[i + 2 < date_format.size() ? i + 2 : i + 1];
    if (separator != '%' && separator != 0) info.date_separator = {separator, 0};
    break;
  }
  bool twelve = time_format.find("%I") != std::string::npos || time_format.find("%r") != std::string::npos ||
                time_format.find("%p") != std::string::npos;
  info.time_format = twelve ? 0 : 1;
  auto colon = time_format.find_first_not_of("%HIMSklpr ");
  if (colon != std::string::npos && time_format[colon] != '%') info.time_separator = {time_format[colon], 0};
  // A thousands separator without a code page 437 form (a narrow no-break
  // space) shows as a blank.
  if (thousands.size() == 1) info.thousands_separator = {thousands[0], 0};
  else if (!thousands.empty()) info.thousands_separator = {' ', 0};
  else info.thousands_separator = {decimal == "," ? '.' : ',', 0};
  if (decimal.size() == 1) info.decimal_separator = {decimal[0], 0};
  return info;
}

}  // namespace dk

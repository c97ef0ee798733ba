/*
 * Puts the DOS services on host directories and disk images. The settings gathered from the
 * process are split into host drives and image drives behind one router, which the base class owns
 * and into which host_ refers. The path methods resolve a DOS path by the DOS rules first, refuse
 * image drives, and then ask host_ for the place on the host. Going the other way, dosPathOf()
 * serves the start directory, COMSPEC, the program name and the home directory. walkInto() and
 * findFirstInWalk() work as a pair, in that order, through a step that host_ remembers between
 * them.
 */
#include "dk/platform/host/os_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "dk/platform/dos/drive_router.h"
#include "dk/platform/host/os_codepage.h"
#include "dk/platform/host/os_host_errors.h"
#include "dk/platform/host/os_interpreter.h"
#include "dk/platform/host/os_program_image.h"

extern char** environ;

namespace dk {

using host::join;
using host::parentOf;

namespace {

// The "=" must follow the name directly, so SHELL does not match "SHELL2=x"; the size test keeps
// that index inside the text. The first match counts, and a missing variable looks the same as an
// empty one.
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
  // "/home/u/.config/dk/drives" gives "/home/u/.config/dk".
  out.config_directory = out.drives_file.substr(0, out.drives_file.rfind('/'));
  std::vector<char> buffer(4096);
  // On failure working_directory stays empty, and the constructor then adopts no directory.
  if (::getcwd(buffer.data(), buffer.size()) != nullptr) out.working_directory = buffer.data();
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable)
    out.environment.emplace_back(*variable);
  // readlink writes no terminating zero, so the text is taken by its length.
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length > 0) out.program_file.assign(buffer.data(), static_cast<std::size_t>(length));
  // Arguments are joined with one space and lose their quoting: "a b" and "c" become "a b c".
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out.command_tail += ' ';
    out.command_tail += argv[i];
  }
  // The reload: "QZX 3" with descriptor 3 a socket to the parent becomes
  // the reload tail naming handle 3 (five zeros, the handle, as DOS has it).
  struct stat info {};
  // The socket test keeps "QZX 3" an ordinary command tail when descriptor 3 is closed or
  // something else.
  if (argc == 3 && std::string_view(argv[1]) == "QZX" && std::string_view(argv[2]) == "3" &&
      ::fstat(3, &info) == 0 && S_ISSOCK(info.st_mode)) {
    out.reload_fd = 3;
    // The length is given because the text holds zeros and would otherwise end after "QZX": 3
    // letters, 5 zeros, the handle and a last zero make 10.
    out.command_tail = std::string("QZX\0\0\0\0\0\x03\0", 10);
  }
  return out;
}

namespace {

// The host's drives, with the letters the drives file gives disk images
// served by the image back end instead.
std::unique_ptr<DriveBackEnd> routedDrives(HostSettings settings) {
  std::map<DriveNumber, ImageMapping> mapped;
  for (DriveNumber d = 0; d < drive_count; ++d) {
    const DriveMapping* mapping = settings.drives.at(d);
    if (mapping == nullptr || mapping->image_path.empty()) continue;
    mapped[d] = ImageMapping{mapping->image_path, mapping->partition, mapping->kind};
    // The letter is taken out before the settings move into HostDrives, so that the host drives do
    // not serve a mapping whose host_root is empty.
    settings.drives.set(d, std::nullopt);
  }
  auto host = std::make_unique<HostDrives>(std::move(settings));
  // Moving the unique_ptr into the router does not move the object, so this pointer stays good for
  // the image drives' clock as long as the router keeps its host drives.
  HostDrives* clock = host.get();
  auto router = std::make_unique<DriveRouter>(std::move(host));
  if (!mapped.empty()) {
    // A copy, because the map itself is moved into ImageDrives on the next line while the letters
    // are still needed for routing. One shared owner serves every image letter.
    const auto owner_drives = mapped;
    auto owner = std::make_shared<ImageDrives>(std::move(mapped), [clock] { return clock->now(); });
    for (const auto& [d, image] : owner_drives) router->route(d, owner);
  }
  return router;
}

}  // namespace

// The unchecked casts rely on routedDrives() returning a DriveRouter whose rest is HostDrives;
// changing either there means changing them here. country_ reads host_ while it is initialised, so
// host_ must stay declared before it.
HostOs::HostOs(HostSettings settings)
    : DosServices(routedDrives(std::move(settings))),
      host_(static_cast<HostDrives&>(static_cast<DriveRouter&>(drives()).rest())),
      // Loader mode shows nothing: the locale's formats are not read for it.
      country_(host_.settings().reload_fd >= 0 ? CountryInfo{} : countryFromLocale()) {
  // The parameter has been moved from by now, so the settings are read back from host_.
  const HostSettings& given = host_.settings();
  // The loop can only move to a lower letter; C: (2, with A: as 0) then takes over where it
  // exists. Adopting the working directory below may change the drive once more.
  for (DriveNumber d = 0; d < drive_count; ++d)
    if (drives().hasDrive(d) && d < currentDrive()) selectDrive(d);
  if (drives().hasDrive(2)) selectDrive(2);
  // A copy started in loader mode only answers with its image sum: it
  // needs neither the working directory nor the interpreter (whose
  // directories would be read for their DOS names).
  const bool loader = given.reload_fd >= 0;
  if (!loader && !given.working_directory.empty()) adoptHostDirectory(normaliseHostPath(given.working_directory));

  // The environment block: the process environment, COMSPEC added when
  // missing ($SHELL, then /bin/sh) or given as a host path.
  std::vector<std::string> environment;
  // COMSPEC is left out here and added at the end, so the block never holds it twice.
  for (const auto& text : given.environment)
    if (!text.starts_with("COMSPEC=")) environment.push_back(text);
  std::string comspec = environmentValue(given.environment, "COMSPEC");
  // A value starting with "/" is a host path and is translated; a DOS path is kept as given. If no
  // DOS path is found for the host path, the old value stays: a missing COMSPEC remains missing.
  if (!loader && (comspec.empty() || comspec.front() == '/')) {
    std::string host = comspec.empty() ? environmentValue(given.environment, "SHELL") : comspec;
    if (host.empty()) host = "/bin/sh";
    comspec = dosPathOf(normaliseHostPath(host)).value_or(comspec);
  }
  if (!comspec.empty()) environment.push_back("COMSPEC=" + comspec);
  std::string program = dosPathOf(given.program_file).value_or(std::string{});
  MemoryLayout layout;
  memory_.bootStandardDos(layout, environment);
  memory_.loadProgram(program, environment, given.command_tail);
}

// The header only declares Interpreter, and destroying interpreter_ needs the complete type, so
// the destructor is defined here.
HostOs::~HostOs() = default;

bool HostOs::isImage(DriveNumber drive) const { return static_cast<const DriveRouter&>(drives()).routed(drive); }

// --- Paths ---------------------------------------------------------------------

DosResult<std::string> HostOs::hostPathOf(std::string_view dosPath) {
  auto resolved = resolve(dosPath);
  if (!resolved.ok()) return DosResult<std::string>::failure(resolved.error);
  // A file inside a disk image has no path of its own on the host.
  if (isImage(resolved.value.drive)) return DosResult<std::string>::failure(dos_error::path_not_found);
  auto where = host_.place(resolved.value);
  if (!where.ok()) return DosResult<std::string>::failure(where.error);
  return {dos_error::none, where.value.host};
}

DosResult<HostOs::HostDirectory> HostOs::walkInto(std::string_view dosPath) {
  using Result = DosResult<HostDirectory>;
  auto resolved = resolve(dosPath);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (isImage(resolved.value.drive)) return Result::failure(dos_error::path_not_found);
  auto where = host_.place(resolved.value);
  if (!where.ok()) return Result::failure(where.error);
  // Tells host_ about the step before the caller searches; findFirstInWalk() asks for it with
  // walkStepOpen().
  host_.walkingInto(resolved.value, where.value);
  return {dos_error::none, HostDirectory{where.value.host, host_.listedDevice(where.value)}};
}

DosError HostOs::findFirstInWalk(std::string_view mask, std::uint8_t attributes, WalkSearch kind, FindRecord& record) {
  // The directory searched is the parent of the mask: for C:\DOS\*.* it is C:\DOS. A root has no
  // parent and is passed over.
  if (host_.walkStepOpen()) {
    auto resolved = resolve(mask, true);
    if (resolved.ok() && !resolved.value.isRoot()) host_.searchingWalkedInto(resolved.value.parent());
  }
  const DosError error = DosServices::findFirstInWalk(mask, attributes, kind, record);
  // Called whether the search found something or failed, so the step does not carry over to a
  // later search.
  host_.searchedWalkedInto();
  return error;
}

std::optional<std::string> HostOs::dosPathOf(std::string_view hostPath) { return host_.dosPathOfHost(hostPath); }

DosResult<std::string> HostOs::commandPathOf(std::string_view dosPath) {
  auto host = hostPathOf(dosPath);
  if (!host.ok()) return host;
  // A host name with characters outside code page 437 cannot be written in a DOS command, hence
  // the error although the place resolved.
  auto typed = utf8ToCodePage437(host.value);
  if (!typed) return DosResult<std::string>::failure(dos_error::file_not_found);
  return {dos_error::none, *typed};
}

std::string HostOs::hostTextOf(std::string_view text) { return codePage437ToUtf8(text); }

// Directories usually carry the execute bit too, so the entry must also be a regular file; stat
// follows links to it.
bool HostOs::isHostProgram(std::string_view dosPath) {
  const auto host = hostPathOf(dosPath);
  struct stat info {};
  return host.ok() && ::stat(host.value.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(host.value.c_str(), X_OK) == 0;
}

void HostOs::adoptHostDirectory(std::string_view hostPath) {
  // The deepest directory on the way that DOS can hold as current.
  std::string path = normaliseHostPath(hostPath);
  for (;;) {
    auto dos = dosPathOf(path);
    if (dos && dos->size() <= max_directory_path_length) {
      auto drive = static_cast<DriveNumber>((*dos)[0] - 'A');
      selectDrive(drive);
      // Drops the drive and the first backslash: "C:\SRV\DATA" becomes "SRV\DATA", and a root
      // becomes "".
      setCurrentDirectory(drive, dos->substr(3));
      return;
    }
    // Ends the climb; drive and directory then stay as they were.
    if (path == "/") return;
    path = parentOf(path);
  }
}

std::string HostOs::hostCurrentDirectory() {
  auto current = resolveDosPathFrom("", currentDrive(), currentDirectory(currentDrive()), false);
  if (!current.ok() || isImage(current.value.drive)) return "/";
  auto where = host_.place(current.value);
  return where.ok() ? where.value.host : std::string("/");
}

// --- Files -----------------------------------------------------------------------

DosError HostOs::readProgramImage(FileHandle handle, const FilePieces& take) {
  OpenAccess access = OpenAccess::read_only;
  DriveFile* held = driveFile(handle, &access);
  if (held == nullptr) return dos_error::invalid_handle;
  // The router's own wrapper is taken off first. A file that is not a HostFile, such as one on a
  // disk image, gives null and goes to the general version below.
  auto* opened = dynamic_cast<HostDrives::HostFile*>(DriveRouter::inner(held));
  struct stat info {};
  if (opened == nullptr || opened->fd < 0 || accessOf(access) == 1 || ::fstat(opened->fd, &info) != 0 ||
      !S_ISREG(info.st_mode))
    return OsServices::readProgramImage(handle, take);
  const int fd = opened->fd;
  const auto segments = host::loadableSegments(fd, static_cast<std::uint64_t>(info.st_size));
  if (!segments) return OsServices::readProgramImage(handle, take);
  // A piece small enough to come from the heap and stay in the cache: a
  // larger buffer is mapped afresh and faulted in page by page, which costs
  // a fresh process (the loader) more than the reading itself.
  constexpr std::size_t piece_size = std::size_t{1} << 15;
  const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(piece_size);
  for (const host::FileRange& segment : *segments) {
    // A segment of 70000 bytes goes out as 32768, 32768 and 4464 when the reads are full; a short
    // read advances by what came. `take` has to use the bytes during its call, as the next read
    // overwrites them. If a later read fails, earlier pieces have already been handed over.
    for (std::uint64_t done = 0; done < segment.size;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, segment.size - done));
      const ssize_t got = ::pread(fd, piece.get(), want, static_cast<off_t>(segment.offset + done));
      // Interrupted by a signal: the same offset is read again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return host::dosErrorOf(errno);
      if (got == 0) break;  // cut short since the headers were read
      take(std::span<const std::uint8_t>(piece.get(), static_cast<std::size_t>(got)));
      done += static_cast<std::uint64_t>(got);
    }
  }
  // pread does not move the descriptor's offset, and the handle's position is kept in the
  // HostFile, so it is set by hand.
  opened->position = static_cast<off_t>(info.st_size);  // at the end, as a read of it all leaves it
  return dos_error::none;
}

std::vector<std::string> HostOs::settingsProblems() {
  std::vector<std::string> out;
  // Path and message are shown as DOS text; whatever code page 437 cannot hold is passed on
  // unconverted.
  const std::string file = utf8ToCodePage437(settings().drives_file).value_or(settings().drives_file);
  for (const DriveMap::LineProblem& problem : settings().drives.problems()) {
    std::string what = utf8ToCodePage437(problem.what).value_or(problem.what);
    if (problem.in_environment) out.push_back("DK_DRIVES, pair " + std::to_string(problem.line) + ": " + what + ".");
    else out.push_back(file + ", line " + std::to_string(problem.line) + ": " + what + ".");
  }
  return out;
}

std::string HostOs::defaultHomeDirectory() {
  // Each user's own: the program's directory is shared by every user of an
  // installed program, and a build directory is thrown away.
  const std::string& directory = settings().config_directory;
  // Makes the parents first: "/home", "/home/u" and so on down to the directory itself. Results
  // are ignored, since mkdir also fails for those that exist. The end test comes before the index,
  // which would otherwise go past the text.
  for (std::size_t at = 1; at <= directory.size(); ++at)
    if (at == directory.size() || directory[at] == '/') ::mkdir(directory.substr(0, at).c_str(), 0700);
  auto dos = dosPathOf(directory);
  // Without a DOS path the root of the current drive serves as home. Both ways the result ends in
  // a backslash, so a file name can be appended directly.
  if (!dos) return std::string{driveLetter(currentDrive()), ':', '\\'};
  if (dos->back() != '\\') *dos += '\\';
  return *dos;
}

// --- Environment and time -------------------------------------------------------------

std::vector<std::uint8_t> HostOs::environmentBlock() { return memory_.environmentOf(memory_.currentProgram()); }

TimeOfDay HostOs::timeOfDay() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // tm_sec can be 60 in a leap second, which a DOS time does not have. Nanoseconds become
  // hundredths: 987654321 gives 98.
  return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(std::min(local.tm_sec, 59)), static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

DateOfDay HostOs::dateOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 stand for March 2024. Weekdays count
  // from Sunday as 0 on both sides.
  return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
          static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_wday)};
}

}  // namespace dk

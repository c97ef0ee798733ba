/*
 * Runs a scriptable DOS machine in memory. Drive letters and path texts are turned into drive
 * numbers and resolved paths and passed on to sim_, which holds the drives, while memory_ holds
 * the loaded programs. Builder calls resolve paths from the drive's root, queries go through
 * resolve(). A program is looked up by canonical path and runs between a load and a termination in
 * memory_. The clock fields serve both the time calls and the stamps the drives ask for.
 */
#include "dk/platform/sim/sim_os.h"

#include <algorithm>

namespace dk {

// The base class is built before sim_ and the clock fields, so the lambda given to SimDrives may
// be called only after construction: now() reads members that do not exist until then. sim_ refers
// to the drive object behind drives() and does not own it.
SimOs::SimOs()
    : DosServices(std::make_unique<SimDrives>([this] { return now(); })), sim_(static_cast<SimDrives&>(drives())) {
  addDrive('C', SimDriveSpec{OsServices::DriveKind::fixed, 32u << 20, 512, 4, "SIMDISK"});
  boot();
}

SimOs::~SimOs() = default;

// 'A' and 'a' give 0, 'C' gives 2. The caller must pass a letter, as nothing here checks it.
DriveNumber SimOs::numberOf(char letter) const {
  return static_cast<DriveNumber>(dosUpperCase(static_cast<std::uint8_t>(letter)) - 'A');
}

// The empty directory text takes the place of the drive's current directory, so "C:X.TXT" names
// the same file wherever the current directory has moved.
DosResult<ResolvedPath> SimOs::fromRoot(std::string_view path) const {
  auto drive = driveOfPath(path, currentDrive());
  if (!drive.ok()) return DosResult<ResolvedPath>::failure(drive.error);
  return resolveDosPathFrom(path, drive.value, "", false);
}

SimDriveSpec SimOs::diskette() { return {OsServices::DriveKind::removable, 1474560, 512, 1, ""}; }

// A change to the layout, program path or command tail reaches memory_ only through this call, so
// a setter for one of them has to end with it.
void SimOs::boot() {
  memory_.bootStandardDos(layout_, environment_);
  memory_.loadProgram(program_path_, environment_, command_tail_);
}

void SimOs::setEnvironment(std::vector<std::string> variables, std::string programPath) {
  environment_ = std::move(variables);
  program_path_ = std::move(programPath);
  boot();
}

void SimOs::setCommandTail(std::string tail) {
  command_tail_ = std::move(tail);
  boot();
}

void SimOs::setMemoryLayout(MemoryLayout layout) {
  layout_ = layout;
  boot();
}

void SimOs::setVersion(DosVersion version, DosVersion trueVersion) {
  version_ = version;
  true_version_ = trueVersion;
}

void SimOs::addDrive(char letter, SimDriveSpec spec) {
  sim_.addDrive(numberOf(letter), spec);
  setCurrentDirectory(numberOf(letter), "");
}

void SimOs::addSharedDiskette(char first, char second, SimDriveSpec spec) {
  sim_.addSharedDiskette(numberOf(first), numberOf(second), spec);
  setCurrentDirectory(numberOf(first), "");
  setCurrentDirectory(numberOf(second), "");
}

// Prefers the time source over time_, as timeOfDay() does, so that stamps and clock agree.
SimStamp SimOs::now() const {
  TimeOfDay t = time_source_ ? time_source_() : time_;
  // The year has seven bits counted from 1980, so only 1980 to 2107 fit; other years are moved to
  // the nearer end.
  int year = std::clamp<int>(date_.year, 1980, 2107);
  // Seconds are stored halved, so 13 becomes 6 and reads back as 12. 15 June 1995 packs to 15 << 9
  // | 6 << 5 | 15 = 1ECFh.
  return {static_cast<std::uint16_t>(t.hours << 11 | t.minutes << 5 | t.seconds / 2),
          static_cast<std::uint16_t>((year - 1980) << 9 | date_.month << 5 | date_.day)};
}

// --- Building ----------------------------------------------------------------

void SimOs::addFile(std::string_view path, std::string_view content, std::uint8_t attributes, SimStamp stamp) {
  // A path that does not resolve is dropped without a report, here and in the other builder calls.
  auto resolved = fromRoot(path);
  if (resolved.ok()) sim_.addFile(resolved.value, content, attributes, stamp);
}

void SimOs::addDirectory(std::string_view path, std::uint8_t attributes, SimStamp stamp) {
  auto resolved = fromRoot(path);
  if (resolved.ok()) sim_.addDirectory(resolved.value, attributes, stamp);
}

void SimOs::setEntryKind(std::string_view path, EntryKind kind) {
  auto resolved = fromRoot(path);
  if (resolved.ok()) sim_.setEntryKind(resolved.value, kind);
}

bool SimOs::exists(std::string_view path) const {
  auto resolved = resolve(path);
  return resolved.ok() && sim_.attributesOf(resolved.value).has_value();
}

std::optional<std::string> SimOs::fileContent(std::string_view path) const {
  auto resolved = resolve(path);
  return resolved.ok() ? sim_.contentOf(resolved.value) : std::nullopt;
}

std::optional<std::uint8_t> SimOs::attributesOf(std::string_view path) const {
  auto resolved = resolve(path);
  return resolved.ok() ? sim_.attributesOf(resolved.value) : std::nullopt;
}

std::optional<SimStamp> SimOs::stampOf(std::string_view path) const {
  auto resolved = resolve(path);
  return resolved.ok() ? sim_.stampOf(resolved.value) : std::nullopt;
}

std::vector<std::string> SimOs::listDirectory(std::string_view path) const {
  auto resolved = resolve(path);
  return resolved.ok() ? sim_.names(resolved.value) : std::vector<std::string>{};
}

void SimOs::ejectMedium(char letter) { sim_.ejectMedium(numberOf(letter)); }

// With a diskette drive shared by A: and B:, a change through either letter resets the current
// directory of both.
void SimOs::insertMedium(char letter, bool blank) {
  for (DriveNumber shared : sim_.insertMedium(numberOf(letter), blank)) setCurrentDirectory(shared, "");
}

void SimOs::setWriteProtected(char letter, bool on) { sim_.setWriteProtected(numberOf(letter), on); }

void SimOs::failReads(char letter, std::uint8_t code, int times) { sim_.failReads(numberOf(letter), code, times); }

void SimOs::failWrites(char letter, std::uint8_t code, int times) { sim_.failWrites(numberOf(letter), code, times); }

void SimOs::clearFaults(char letter) { sim_.clearFaults(numberOf(letter)); }

void SimOs::setSharingViolation(std::string_view path, bool on) {
  auto resolved = fromRoot(path);
  if (resolved.ok()) sim_.setHeldElsewhere(resolved.value.canonical(), on);
}

void SimOs::scriptListing(std::string_view directory, SimListing script) {
  auto resolved = fromRoot(directory);
  if (resolved.ok()) sim_.scriptListing(resolved.value, std::move(script));
}

void SimOs::addProgram(std::string_view path, SimProgram program) {
  addFile(path, "MZ", attribute::archive);
  auto resolved = fromRoot(path);
  // The key is the canonical path because execute() searches with the same form; the spelling used
  // by the test does not matter. An empty script is stored too and is skipped at run time.
  if (resolved.ok()) programs_[resolved.value.canonical()] = std::move(program);
}

// Keeps the final backslash: "C:\DK\DK.EXE" gives "C:\DK\".
std::string SimOs::defaultHomeDirectory() {
  auto cut = program_path_.find_last_of('\\');
  return cut == std::string::npos ? std::string("C:\\") : program_path_.substr(0, cut + 1);
}

// --- Programs ----------------------------------------------------------------

DosResult<ExitStatus> SimOs::execute(std::string_view program, std::string_view tail) {
  using Result = DosResult<ExitStatus>;
  auto resolved = programFile(program);
  if (!resolved.ok()) return Result::failure(resolved.error);
  std::string canonical = resolved.value.canonical();
  tail = tail.substr(0, 126);
  // Recorded after the cut to 126 characters and before the load, so a run that fails for lack of
  // memory is listed, while a program that was not found is not.
  executions_.push_back({canonical, std::string(tail)});
  if (systemCallHook() != nullptr) systemCallHook()->programStarting(canonical);
  auto prefix = memory_.loadProgram(canonical, environment_, tail);
  if (!prefix.ok()) return Result::failure(dos_error::not_enough_memory);
  SimProgramRun run{*this, prefix.value, std::string(tail), std::nullopt, std::nullopt};
  ExitStatus status;
  auto script = programs_.find(canonical);
  if (script != programs_.end() && script->second) status.code = script->second(run);
  // Interrupt 27h keeps a byte count: a part paragraph counts as a whole one.
  if (run.stay_resident_bytes) run.stay_resident = static_cast<std::uint16_t>((*run.stay_resident_bytes + 15u) / 16u);
  // A byte count set by the script has replaced any paragraph count by now: 100 bytes give (100 +
  // 15) / 16 = 7 paragraphs. Even 65535 bytes give just 4096, so the cast loses nothing.
  if (run.stay_resident) {
    std::uint16_t keep = *run.stay_resident;
    if (systemCallHook() != nullptr) keep = systemCallHook()->stayingResident(prefix.value, keep);
    // Zero, whether from the script or from the hook, means an ordinary end below. Either way the
    // load above is matched by exactly one terminateProgram call, which a new return path must
    // keep up.
    if (keep != 0) {
      memory_.terminateProgram(true, keep);
      status.termination = termination::stayed_resident;
      return {dos_error::none, status};
    }
  }
  memory_.terminateProgram(false);
  return {dos_error::none, status};
}

SystemCallHook::Answer SimOs::setDateCall(std::uint16_t cx, std::uint16_t dx, std::uint8_t al) {
  if (systemCallHook() != nullptr)
    if (auto answer = systemCallHook()->setDateCall(cx, dx, al)) return *answer;
  (void)al;  // the date call takes none
  // DX carries the month in its high byte and the day in its low byte: 060Fh is 15 June.
  const int month = dx >> 8, day = dx & 0xFF;
  const bool valid = cx >= 1980 && cx <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
  if (valid) date_ = DateOfDay{cx, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day), date_.weekday};
  // The high byte keeps function number 2Bh and the low byte reports 00h or FFh. A refused date
  // leaves date_ as it was.
  return {static_cast<std::uint16_t>(valid ? (0x2B00 | 0x00) : (0x2B00 | 0xFF)), 0, 0};
}

DosError SimOs::commandInterpreterBackDoor(std::string_view command) {
  // A command is only recorded, not run; with the back door off it is not even recorded.
  if (!back_door_) return dos_error::invalid_function;
  back_door_commands_.emplace_back(command);
  return dos_error::none;
}

// --- Environment, version, country, time ---------------------------------------

std::vector<std::uint8_t> SimOs::environmentBlock() { return memory_.environmentOf(memory_.currentProgram()); }

// Reads the bytes in the current program's prefix, not command_tail_, so a change made to that
// memory shows here.
std::string SimOs::commandTail() {
  std::uint16_t prefix = memory_.currentProgram();
  std::uint8_t length = memory_.byte(prefix, prefix_field::command_tail);
  std::string out;
  // The count byte can say up to 255, but reading stops after 127 characters to stay within the
  // 128 bytes of count and text.
  for (std::uint16_t i = 0; i < length && i < 127; ++i)
    out += static_cast<char>(memory_.byte(prefix, static_cast<std::uint16_t>(prefix_field::command_tail + 1 + i)));
  return out;
}

std::uint8_t SimOs::caseMap(std::uint8_t character) {
  return case_map_ ? case_map_(character) : dosUpperCase(character);
}

TimeOfDay SimOs::timeOfDay() { return time_source_ ? time_source_() : time_; }

}  // namespace dk

#pragma once
// A deterministic simulated DOS machine for tests: drives holding 8.3
// entries with attributes, dates, sizes and volume labels, a capacity per
// drive, removable drives that can be emptied, write-protected or made to
// fail reads or writes (each a critical error), one physical diskette drive
// answering to A: and B:, settable DOS version and country, an environment
// block with COMSPEC, the memory-block chain and the interrupt vectors, and
// programs whose behaviour a test scripts.
//
// A fresh machine has drive C: (fixed, 32 MB, empty, label "SIMDISK"),
// current directory C:\, DOS 6.22, the US country settings, the environment
// "COMSPEC=C:\COMMAND.COM" and "PATH=C:\DOS", the program C:\DK\DK.EXE and
// 12:00:00.00 on 15 June 1995.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/platform/dos/dos_services.h"
#include "dk/platform/sim/sim_drives.h"

namespace dk {

// What a scripted program sees while it runs (load and execute).
class SimOs;
struct SimProgramRun {
  SimOs& os;
  std::uint16_t program_segment;  // its prefix
  std::string command_tail;
  // Set by the program to terminate and stay resident keeping this many
  // paragraphs (function 31h), or this many bytes (interrupt 27h).
  std::optional<std::uint16_t> stay_resident;
  std::optional<std::uint16_t> stay_resident_bytes;
};
using SimProgram = std::function<std::uint8_t(SimProgramRun&)>;  // returns the exit code

class SimOs final : public DosServices {
 public:
  SimOs();
  ~SimOs() override;

  // --- Building the machine ----------------------------------------------
  // Adds (or replaces) a drive with an empty medium.
  void addDrive(char letter, SimDriveSpec spec = {});
  // One physical diskette drive answering to `first` and `second` (A: and
  // B:); it answers to `first` at the start.
  void addSharedDiskette(char first, char second, SimDriveSpec spec = diskette());
  static SimDriveSpec diskette();  // removable 1.44 MB, 1 sector per cluster
  // Entries by DOS path; missing parent directories are made. Replaces an
  // existing file.
  void addFile(std::string_view path, std::string_view content = {}, std::uint8_t attributes = attribute::archive,
               SimStamp stamp = {});
  void addDirectory(std::string_view path, std::uint8_t attributes = 0, SimStamp stamp = {});
  // Makes an existing entry stand for a link (to what it holds) or a special file.
  void setEntryKind(std::string_view path, EntryKind kind);
  [[nodiscard]] bool exists(std::string_view path) const;
  [[nodiscard]] std::optional<std::string> fileContent(std::string_view path) const;
  [[nodiscard]] std::optional<std::uint8_t> attributesOf(std::string_view path) const;
  [[nodiscard]] std::optional<SimStamp> stampOf(std::string_view path) const;
  // Names in directory order ("A.TXT", "SUB"); empty when missing.
  [[nodiscard]] std::vector<std::string> listDirectory(std::string_view path) const;

  // --- Removable media and faults ----------------------------------------
  // Takes the medium out (not ready) / puts it back (or a blank one).
  void ejectMedium(char letter);
  void insertMedium(char letter, bool blank = false);
  void setWriteProtected(char letter, bool on);
  // The next `times` reads (or writes) on the drive fail with the critical
  // error `code`; times < 0: until clearFaults.
  void failReads(char letter, std::uint8_t code = critical_code::read_fault, int times = -1);
  void failWrites(char letter, std::uint8_t code = critical_code::write_fault, int times = -1);
  void clearFaults(char letter);
  // Another program holds `path` open: opens that ask for a sharing mode
  // fail with error 32 (sharing violation); compatibility mode still works.
  void setSharingViolation(std::string_view path, bool on);
  // How the listing of a directory goes (sim_drives.h); the directory is made if missing.
  void scriptListing(std::string_view directory, SimListing script);
  // Every critical error raised, in order.
  [[nodiscard]] const std::vector<CriticalError>& criticalErrors() const { return sim_.criticalErrors(); }
  // How often DOS itself had to ask for the other diskette of a shared drive
  // (what the diskette check of DK exists to prevent).
  [[nodiscard]] int dosDiskettePrompts() const { return sim_.dosDiskettePrompts(); }

  // --- Machine settings --------------------------------------------------
  void setVersion(DosVersion version, DosVersion trueVersion);
  void setCountry(const CountryInfo& info) { country_ = info; }
  void setCaseMap(std::function<std::uint8_t(std::uint8_t)> map) { case_map_ = std::move(map); }
  // These three rebuild the memory (as a new boot): call them first.
  void setEnvironment(std::vector<std::string> variables, std::string programPath = "C:\\DK\\DK.EXE");
  void setCommandTail(std::string tail);
  void setMemoryLayout(MemoryLayout layout);
  void setTime(TimeOfDay time) { time_ = time; }
  void setDate(DateOfDay date) { date_ = date; }
  // Takes the time of day from elsewhere (the simulated BIOS clock).
  void setTimeSource(std::function<TimeOfDay()> source) { time_source_ = std::move(source); }
  void setBackDoorAvailable(bool on) { back_door_ = on; }

  // --- Programs ----------------------------------------------------------
  // Makes `path` an executable file whose run calls `program`. Programs
  // without a script end at once with exit code 0.
  void addProgram(std::string_view path, SimProgram program = {});
  struct Execution {
    std::string program;  // canonical path
    std::string tail;
  };
  [[nodiscard]] const std::vector<Execution>& executions() const { return executions_; }
  [[nodiscard]] const std::vector<std::string>& backDoorCommands() const { return back_door_commands_; }
  // The set-date call (function 2Bh) a program makes with CX, DX and AL:
  // what the hook on the operating system entry answers, else the date
  // call's own answer (AL = FFh for a date that is not valid).
  SystemCallHook::Answer setDateCall(std::uint16_t cx, std::uint16_t dx, std::uint8_t al);

  // --- OsServices ----------------------------------------------------------
  std::string defaultHomeDirectory() override;
  DosResult<ExitStatus> execute(std::string_view program, std::string_view commandTail) override;
  DosError commandInterpreterBackDoor(std::string_view command) override;
  MemoryArena& memory() override { return memory_; }
  std::vector<std::uint8_t> environmentBlock() override;
  std::string commandTail() override;
  DosVersion version() override { return version_; }
  DosVersion trueVersion() override { return true_version_; }
  bool ctrlBreakChecking() override { return ctrl_break_; }
  void setCtrlBreakChecking(bool on) override { ctrl_break_ = on; }
  CountryInfo countryInfo() override { return country_; }
  std::uint8_t caseMap(std::uint8_t character) override;
  TimeOfDay timeOfDay() override;
  DateOfDay dateOfDay() override { return date_; }

 private:
  SimStamp now() const;
  void boot();
  // A path the builder names, from the root of its drive.
  [[nodiscard]] DosResult<ResolvedPath> fromRoot(std::string_view path) const;
  [[nodiscard]] DriveNumber numberOf(char letter) const;

  SimDrives& sim_;
  DosVersion version_{6, 22, 0xFF};
  DosVersion true_version_{6, 22, 0xFF};
  CountryInfo country_{};
  std::function<std::uint8_t(std::uint8_t)> case_map_;
  std::vector<std::string> environment_{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  std::string program_path_ = "C:\\DK\\DK.EXE";
  std::string command_tail_;
  MemoryLayout layout_{};
  MemoryArena memory_;
  TimeOfDay time_{12, 0, 0, 0};
  DateOfDay date_{1995, 6, 15, 4};
  std::function<TimeOfDay()> time_source_;
  bool ctrl_break_ = false;
  bool back_door_ = true;
  std::map<std::string, SimProgram> programs_;
  std::vector<Execution> executions_;
  std::vector<std::string> back_door_commands_;
};

}  // namespace dk

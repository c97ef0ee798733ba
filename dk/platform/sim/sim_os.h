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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/os_services.h"
#include "dk/core/dos_names.h"
#include "dk/core/search_table.h"

namespace dk {

struct SimStamp {
  std::uint16_t time = 12 << 11;                      // 12:00:00
  std::uint16_t date = (15 << 9) | (6 << 5) | 15;     // 1995-06-15
};

struct SimDriveSpec {
  OsServices::DriveKind kind = OsServices::DriveKind::fixed;
  std::uint64_t capacity = 32u << 20;  // bytes
  std::uint16_t bytes_per_sector = 512;
  std::uint16_t sectors_per_cluster = 4;
  std::string label;                   // "" = none
};

// What a scripted program sees while it runs (load and execute).
class SimOs;
struct SimProgramRun {
  SimOs& os;
  std::uint16_t program_segment;  // its prefix
  std::string command_tail;
  // Set by the program to terminate and stay resident keeping this many paragraphs.
  std::optional<std::uint16_t> stay_resident;
};
using SimProgram = std::function<std::uint8_t(SimProgramRun&)>;  // returns the exit code

class SimOs final : public OsServices {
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
  // Every critical error raised, in order.
  [[nodiscard]] const std::vector<CriticalError>& criticalErrors() const { return critical_errors_; }
  // How often DOS itself had to ask for the other diskette of a shared drive
  // (what the diskette check of DK exists to prevent).
  [[nodiscard]] int dosDiskettePrompts() const { return dos_diskette_prompts_; }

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

  // --- OsServices ----------------------------------------------------------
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
  std::string commandTail() override;
  DosVersion version() override { return version_; }
  DosVersion trueVersion() override { return true_version_; }
  bool ctrlBreakChecking() override { return ctrl_break_; }
  void setCtrlBreakChecking(bool on) override { ctrl_break_ = on; }
  CountryInfo countryInfo() override { return country_; }
  std::uint8_t caseMap(std::uint8_t character) override;
  TimeOfDay timeOfDay() override;
  DateOfDay dateOfDay() override { return date_; }

  struct Entry;
  struct Medium;
  struct Physical;
  struct OpenFile;
  struct Located;

 private:
  struct Drive {
    SimDriveSpec spec;
    std::shared_ptr<Physical> physical;
    std::string current_directory;  // form of get current directory
  };
  Drive* drive(DriveNumber number);
  const Drive* drive(DriveNumber number) const;
  DosResult<ResolvedPath> resolve(std::string_view path, bool wildcards = false) const;
  // Checks the medium of `number` for the access, raising critical errors
  // until it is fine (none) or the handler failed (83).
  DosError access(DriveNumber number, bool writing);
  Located locate(const ResolvedPath& path) const;
  std::shared_ptr<Entry> ensureDirectories(const ResolvedPath& path);
  SimStamp now() const;
  void boot();
  DosResult<FileHandle> createFile(std::string_view path, std::uint8_t attributes, bool mustBeNew);
  std::uint64_t freeBytes(const Drive& d) const;
  DosResult<FileHandle> openDevice(const std::string& name);

  std::map<DriveNumber, Drive> drives_;
  DriveNumber current_drive_ = 2;
  std::map<FileHandle, std::unique_ptr<OpenFile>> files_;
  SearchTable searches_;
  std::vector<CriticalError> critical_errors_;
  int dos_diskette_prompts_ = 0;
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
  std::vector<std::string> shared_elsewhere_;
  std::vector<Execution> executions_;
  std::vector<std::string> back_door_commands_;
};

}  // namespace dk

#pragma once
// The DOS services on a Linux host: the DOS rules (dos_services.h) on the
// host's drives (os_host_drives.h), programs started as host processes,
// the persistent interpreter of the back door, the environment of the
// process, the country settings of the locale and the time of day.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dk/platform/dos/dos_services.h"
#include "dk/platform/host/os_country.h"
#include "dk/platform/host/os_host_drives.h"
#include "dk/platform/image/image_drives.h"

namespace dk {

class HostOs final : public DosServices {
 public:
  explicit HostOs(HostSettings settings);
  ~HostOs() override;
  HostOs(const HostOs&) = delete;
  HostOs& operator=(const HostOs&) = delete;

  // The host path a DOS path stands for (the entry need not exist, its
  // directory must); error 15 or 3 otherwise.
  DosResult<std::string> hostPathOf(std::string_view dosPath);
  // A walk goes into the directory `dosPath` names: its host path, and the
  // device it is on when watched listings no event made stale show it as
  // a directory, not a link (0 when it is not known that way). When the
  // walk searches it, its subdirectories are read ahead.
  struct HostDirectory {
    std::string path;
    dev_t listed_device = 0;
  };
  DosResult<HostDirectory> walkInto(std::string_view dosPath);
  // The search of the directory walkInto() went into, made as the next call
  // that reaches the drives, takes no second look for changes: a walk
  // searches that directory right after its guard let it in, showing
  // nothing and reading no key in between.
  DosError findFirstInWalk(std::string_view mask, std::uint8_t attributes, WalkSearch kind,
                           FindRecord& record) override;
  // The DOS path of an existing host entry; nothing when no drive holds it
  // or the path is beyond the DOS limits.
  std::optional<std::string> dosPathOf(std::string_view hostPath);
  DosResult<std::string> commandPathOf(std::string_view dosPath) override;
  void adoptHostDirectory(std::string_view hostPath) override;
  bool isHostProgram(std::string_view dosPath) override;
  std::string hostTextOf(std::string_view text) override;
  std::string hostCurrentDirectory() override;
  // Whether the drives file puts the drive's directory tree file in its root.
  // A disk image keeps it in its root, as a DOS disk does.
  // Whether the drive is a disk image of the drives file.
  [[nodiscard]] bool isImage(DriveNumber drive) const;
  [[nodiscard]] bool treeFileInRoot(DriveNumber drive) const {
    if (isImage(drive)) return true;
    const DriveMapping* mapping = settings().drives.at(drive);
    return mapping != nullptr && mapping->tree_file_in_root;
  }

  // A host ELF file's image is the contents of its loadable segments; any
  // other file's is the whole file.
  DosError readProgramImage(FileHandle handle, const FilePieces& take) override;
  std::string defaultHomeDirectory() override;
  // The lines of the drives file that were left out.
  std::vector<std::string> settingsProblems() override;
  DosResult<ExitStatus> execute(std::string_view program, std::string_view commandTail) override;
  DosResult<ExitStatus> startDirectly(std::string_view program, std::string_view file,
                                      std::span<const std::uint8_t> parameters) override;
  DosError commandInterpreterBackDoor(std::string_view command) override;
  MemoryArena& memory() override { return memory_; }
  std::vector<std::uint8_t> environmentBlock() override;
  std::string commandTail() override { return settings().command_tail.substr(0, 127); }
  DosVersion version() override { return {6, 22, 0xFF}; }
  DosVersion trueVersion() override { return {6, 22, 0xFF}; }
  bool ctrlBreakChecking() override { return ctrl_break_; }
  void setCtrlBreakChecking(bool on) override { ctrl_break_ = on; }
  CountryInfo countryInfo() override { return country_; }
  std::uint8_t caseMap(std::uint8_t character) override { return dosUpperCase(character); }
  TimeOfDay timeOfDay() override;
  DateOfDay dateOfDay() override;

  struct Interpreter;

 private:
  std::string interpreterHostPath();
  // A program file to start: its canonical DOS path and its host path.
  struct ProgramPlace {
    std::string canonical;
    std::string host;
  };
  DosResult<ProgramPlace> programPlace(std::string_view program);
  [[nodiscard]] const HostSettings& settings() const { return host_.settings(); }

  HostDrives& host_;
  MemoryArena memory_;
  CountryInfo country_{};
  bool ctrl_break_ = false;
  std::unique_ptr<Interpreter> interpreter_;
};

}  // namespace dk

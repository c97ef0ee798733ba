#include "dk/core/setup_save.h"

#include <string>

#include "dk/core/program.h"
#include "dk/core/safe_save.h"
#include "dk/data/dialogs.h"

namespace dk {

SetupSaveResult saveSetupFile(DiskCall& disk, CriticalErrors& critical, std::string_view home,
                              const SetupImage& image) {
  const std::string path = std::string(home) + std::string(setup_file_name);
  if (!critical.disketteCheck(path)) return {false, dos_error::none};

  std::uint8_t attributes = 0;
  const auto existing = disk([&](OsServices& os) { return os.getAttributes(path); });
  if (existing.ok()) {
    attributes = existing.value;
  } else if (existing.error != dos_error::file_not_found) {
    return {false, existing.error};
  }

  const SafeSave saved =
      saveFileSafely(disk, path, image, static_cast<std::uint8_t>(attributes | attribute::archive));
  return {saved.saved, saved.error};
}

void saveSetupCommand(Dialogs& dialogs, DiskCall& disk, CriticalErrors& critical, std::string_view home,
                      const SetupImage& image) {
  if (dialogs.run(dialogs::save_setup) != 0) return;
  const SetupSaveResult result = saveSetupFile(disk, critical, home, image);
  if (result.saved || result.error == dos_error::critical_error_failed) return;
  dialogs.run(dialogs::save_setup_failed);
}

void saveSetupCommand(Program& program) {
  DiskCall& disk = program.disk;
  const SetupImage image =
      buildSetupImage(program.panels.left().settings(), program.panels.right().settings(), program.state.options());
  saveSetupCommand(program.dialogs, disk, program.critical_errors, program.state.transient.home_directory.text(),
                   image);
}

}  // namespace dk

/*
 * Writes the setup image to the home directory, on the user's command or automatically when
 * settings have changed. Both ways build the image from the panels and options and end in
 * saveSetupFile; the command asks first and reports failures, while autoSaveCheck compares with
 * the last-setup copy and stays silent. That copy lives in the resident save area and is refreshed
 * on every pass.
 */
#include "dk/core/setup_save.h"

#include <algorithm>
#include <string>

#include "dk/core/program.h"
#include "dk/core/safe_save.h"
#include "dk/data/dialogs.h"

namespace dk {

SetupSaveResult saveSetupFile(DiskCall& disk, CriticalErrors& critical, std::string_view home,
                              const SetupImage& image) {
  const std::string path = std::string(home) + std::string(setup_file_name);
  // A cancelled diskette check ends the save with error 0, before any access to the file.
  if (!critical.disketteCheck(path)) return {false, dos_error::none};

  std::uint8_t attributes = 0;
  const auto existing = disk([&](OsServices& os) { return os.getAttributes(path); });
  if (existing.ok()) {
    // The old attributes have to be read before the save and passed on with the archive bit added.
    // A missing file is no error and starts from 0.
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
  // Error 83 means the critical-error dialog has already told the user, so a second box would
  // repeat it.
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

namespace {

// Bytes of the setup image left out of the comparison: the two panel paths
// and options 268 and 269.
constexpr std::size_t left_path_offset = 23;
// A path starts 20 bytes into its panel settings: 91 + 20 = 111, as 3 + 20 = 23 for the left one.
constexpr std::size_t right_path_offset = 111;
constexpr std::size_t path_size = 68;
// The options block starts at 179, so its byte 268 lies at 447 and byte 269 at 448.
constexpr std::size_t active_side_offset = 447;
constexpr std::size_t remembered_panels_offset = 448;
// Stops before the checksum, which would differ as soon as an ignored byte did.
constexpr std::size_t compared_size = 459;

}  // namespace

void autoSaveCheck(Program& program) {
  const SetupImage image =
      buildSetupImage(program.panels.left().settings(), program.panels.right().settings(), program.state.options());
  const std::span<std::uint8_t, setup_file_size> last = program.state.resident.save_area.lastSetupCopy();
  // restart clears the first byte of the copy, so the first pass after it finds no magic and just
  // fills the copy.
  if (last[0] == setup_magic[0] && last[1] == setup_magic[1]) {
    for (const std::size_t offset : {left_path_offset, right_path_offset})
      std::copy_n(image.begin() + offset, path_size, last.begin() + offset);
    // Taking over the ignored bytes first makes them equal, so the comparison below sees the
    // remaining settings alone.
    last[active_side_offset] = image[active_side_offset];
    last[remembered_panels_offset] = image[remembered_panels_offset];
    const bool changed = !std::equal(image.begin(), image.begin() + compared_size, last.begin());
    if (changed && program.state.options().auto_save_setup != 0) {
      // A failure is silent: the next change tries again.
      bool& suppressed = program.state.transient.critical_error_suppressed;
      suppressed = true;
      (void)saveSetupFile(program.disk, program.critical_errors, program.state.transient.home_directory.text(), image);
      suppressed = false;
    }
  }
  std::copy(image.begin(), image.end(), last.begin());
}

}  // namespace dk

#pragma once
// Writing DK.INI: the save itself and the save setup command (Shift-F9),
// which asks first and reports a failure the critical-error handler did not
// report already.

#include <string_view>

#include "dk/core/critical_error.h"
#include "dk/core/disk_call.h"
#include "dk/core/setup_file.h"
#include "dk/screen/dialog.h"

namespace dk {

struct SetupSaveResult {
  bool saved = false;
  // When not saved: the DOS error; 0 when the diskette check was cancelled
  // or fewer than 461 bytes were written; 83 when the user was told already.
  DosError error = dos_error::none;
};

// Writes the image to `home` (a DOS directory ending in "\") + "DK.INI":
// the diskette check for that path, then the safe save (safe_save.h) with
// the file's attributes kept (none when it does not exist) plus the archive
// attribute. Every call goes through the disk-call wrapper.
SetupSaveResult saveSetupFile(DiskCall& disk, CriticalErrors& critical, std::string_view home,
                              const SetupImage& image);

// " Setup " / "Do you wish to save" / "the current setup?" with "Save" and
// "Cancel"; on Save the file is written, and a failure other than 83 shows
// the error box " Setup " / "There was an error while" / "saving the setup
// file".
void saveSetupCommand(Dialogs& dialogs, DiskCall& disk, CriticalErrors& critical, std::string_view home,
                      const SetupImage& image);

struct Program;
// The command on the program's panels, options and home directory.
void saveSetupCommand(Program& program);

// Once per main-loop pass: builds the setup image and, with the auto save
// setup option on, saves it silently when it differs from the last-setup
// copy in more than the panel paths, the active side and the panels
// remembered by Ctrl-O; then the image becomes the last-setup copy.
void autoSaveCheck(Program& program);

}  // namespace dk

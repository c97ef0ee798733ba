#pragma once
// Box descriptors and dialog templates of the shell core.

#include "dk/data/dialog_template.h"

namespace dk::dialogs {

// " The ^I " / "Do you want to quit the ^I?" / Yes No; ^I = "Dravik Commander".
extern const DialogTemplate quit;

// The critical-error box: " Error ", argument 1 (what failed), argument 2
// (the message), and " Retry   Abort " or " Ok ".
extern const DialogTemplate critical_error_retry;
extern const DialogTemplate critical_error_ok;

// The drive retry prompt (no buttons; it runs its own keys): argument 1 is
// the drive letter. The cursor stands on the letter of its last line.
extern const BoxDescriptor drive_retry;

// " Change drive " / "Insert diskette for drive ^V:" / Ok Cancel.
extern const DialogTemplate change_drive;

// " Setup " / "Do you wish to save" / "the current setup?" / Save Cancel.
extern const DialogTemplate save_setup;
// " Setup " / "There was an error while" / "saving the setup file" / " Ok ".
extern const DialogTemplate save_setup_failed;

}  // namespace dk::dialogs

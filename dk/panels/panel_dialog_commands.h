#pragma once
// The panel commands that ask through a dialog: select, unselect and invert
// group, and the filter dialog.

#include "dk/panels/panel_selection.h"
#include "dk/panels/panels.h"
#include "dk/screen/dialog.h"

namespace dk {

// Gray +, Gray -, Gray *: false when the active panel is not a visible file
// list (the key then goes to the command line).
bool groupCommand(Panels& panels, Dialogs& dialogs, GroupAction action);

// "fiLter..." for the given panel; Ok stores the settings and re-sorts
// keeping the view.
void filterCommand(Panels& panels, Dialogs& dialogs, PanelRecord& panel);

}  // namespace dk

#pragma once
// Dialog templates and texts of the panels.

#include <string_view>

#include "dk/data/dialog_template.h"

namespace dk::panel_dialogs {

// " ^I " / "^I the files" / a 12-column input line for the selection mask;
// ^I = "Select", "Unselect" or "Invert". Variable 0: the mask.
extern const DialogTemplate group;

// " Filter " over the left or the right panel. Variables: 0 the mask text,
// 1 and 2 the working bytes of the check boxes, 3 show hidden, 4
// executables only (the settings they stand for), 5 the chosen button.
extern const DialogTemplate filter_left;
extern const DialogTemplate filter_right;

inline constexpr std::string_view no_match = "Could not find a match";

}  // namespace dk::panel_dialogs

#pragma once
// The options DK uses when no valid DK.INI exists, and the default panel
// settings (file list, brief, shown, hidden files shown, unsorted, no mask,
// no path yet: the start-up fills in the current directory).

#include "dk/core/program_state.h"
#include "dk/core/panel_settings.h"

namespace dk {

[[nodiscard]] const OptionsBlock& defaultOptions();
[[nodiscard]] PanelSettings defaultPanelSettings();

}  // namespace dk

#pragma once
// Filter and sort of a file-list panel.

#include "dk/panels/match_pattern.h"
#include "dk/panels/panel_record.h"

namespace dk {

// Reorders all read entries so that those passing the filter come first (up
// to shown end); excluded entries lose their selected bit and restore mark.
void applyFilter(PanelRecord& panel, const CaseTable& upper = identityCaseTable());

// Sorts the shown entries in place in the panel's order.
void sortPanel(PanelRecord& panel);

// Filter and sort again after a settings change, keeping the cursor and the
// top of the window on the same names (the first entry when a name is gone).
void resortKeepingView(PanelRecord& panel, const CaseTable& upper = identityCaseTable());

// Whether the name's extension (the three characters after its first dot) is com, exe or bat.
[[nodiscard]] bool hasExecutableExtension(std::string_view name);

}  // namespace dk

#pragma once
// The selection marks: Insert, select/unselect/invert group, restore selection.

#include <string_view>

#include "dk/panels/match_pattern.h"
#include "dk/panels/panel_record.h"

namespace dk {

// Toggles the cursor entry's selected bit, never on names starting with ".".
// Returns whether an entry changed.
bool toggleCursorSelection(PanelRecord& panel);

enum class GroupAction : std::uint8_t { select, unselect, invert };

// The word the group dialog and its error box insert: "Select", "Unselect", "Invert".
[[nodiscard]] std::string_view groupActionWord(GroupAction action);

// Applies the action to the shown entries matching the mask. Unselect
// handles files and directories, select and invert files only. Returns
// whether any entry was handled.
bool applyGroup(PanelRecord& panel, GroupAction action, std::string_view mask,
                const CaseTable& upper = identityCaseTable());

// Every shown entry with the restore mark gets the selected bit; the marks stay.
void restoreSelection(PanelRecord& panel);

}  // namespace dk

/*
 * Changes the selected bit of shown entries, for the cursor entry, for a group matched by a mask
 * or from the restore marks, and passes over names starting with a dot.
 */
#include "dk/panels/panel_selection.h"

namespace dk {

bool toggleCursorSelection(PanelRecord& panel) {
  FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr || entry->startsWithDot()) return false;
  entry->attributes ^= entry_mark::selected;
  return true;
}

std::string_view groupActionWord(GroupAction action) {
  switch (action) {
    case GroupAction::select:
      return "Select";
    case GroupAction::unselect:
      return "Unselect";
    default:
      return "Invert";
  }
}

bool applyGroup(PanelRecord& panel, GroupAction action, std::string_view mask, const CaseTable& upper) {
  const MatchPattern pattern = buildMatchPattern(mask, upper);
  bool handled = false;
  for (FileEntry& entry : panel.shownEntries()) {
    if (entry.startsWithDot() || !matches(entry.nameView(), pattern, upper)) continue;
    // Unselect is dealt with before the directory test, so it reaches directories too. A match
    // counts as handled even if the entry was not selected.
    if (action == GroupAction::unselect) {
      entry.attributes &= static_cast<std::uint8_t>(~entry_mark::selected);
      handled = true;
      continue;
    }
    if (entry.isDirectory()) continue;
    if (action == GroupAction::select)
      entry.attributes |= entry_mark::selected;
    else
      entry.attributes ^= entry_mark::selected;
    handled = true;
  }
  return handled;
}

void restoreSelection(PanelRecord& panel) {
  // The bit is only added, so entries selected in the meantime stay selected.
  for (FileEntry& entry : panel.shownEntries())
    if (!entry.startsWithDot() && entry.hasRestoreMark()) entry.attributes |= entry_mark::selected;
}

}  // namespace dk

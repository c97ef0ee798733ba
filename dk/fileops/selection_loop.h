#pragma once
// The selection loop: one per-entry operation applied to every selected
// entry of the active panel (or to its current entry), unselecting what was
// done and giving it the restore mark.

#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"

namespace dk {

struct SelectionLoopResult {
  bool changed = false;  // something was done: both panels are to be re-read
  bool aborted = false;  // an abort answer or an interrupt key stopped the loop
  std::size_t done = 0;  // entries whose operation answered done
};

// Clears every restore mark (not in current-only mode); handles the current
// entry alone when `currentOnly` is set or nothing is selected, else every
// selected entry in panel order. An entry that was selected and is done
// loses its selected mark and gets the restore mark. The interrupt keys
// and an abort answer stop the loop between entries. When something was
// done (or `state.changed` was set by the operation) both panels are marked
// for re-reading.
SelectionLoopResult runSelectionLoop(FileOpsEnvironment& env, OperationState& state, PanelRecord& active,
                                     PanelRecord* passive, const EntryOperation& operation);

// Whether the panel has any selected entry.
[[nodiscard]] bool hasSelection(const PanelRecord& panel);

}  // namespace dk

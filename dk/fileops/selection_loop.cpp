/*
 * Applies one operation to the cursor entry or to the selected entries and turns the answers into
 * marks, a count and re-read flags. Which of the two it works on is settled before the first
 * operation, so unselecting entries on the way cannot change it. Selected entries that are not
 * done keep their selection, so after an abort the rest is still selected.
 */
#include "dk/fileops/selection_loop.h"

namespace dk {

bool hasSelection(const PanelRecord& panel) {
  for (const FileEntry& entry : panel.shownEntries())
    if (entry.isSelected()) return true;
  return false;
}

SelectionLoopResult runSelectionLoop(FileOpsEnvironment& env, OperationState& state, PanelRecord& active,
                                     PanelRecord* passive, const EntryOperation& operation) {
  SelectionLoopResult result;
  const bool currentOnly = state.current_only || !hasSelection(active);
  if (!state.current_only)
    for (FileEntry& entry : active.shownEntries()) entry.attributes &= static_cast<std::uint8_t>(~entry_mark::restore);

  auto handle = [&](std::size_t index) {
    // The operation may change the entry (a rename in place): copy what it needs first.
    const FileEntry entry = active.entries[index];
    const std::string name(entry.nameView());
    const EntryResult answer = operation(name, static_cast<std::uint8_t>(entry.attributes & entry_mark::dos_bits));
    if (answer == EntryResult::done) {
      result.changed = true;
      ++result.done;
      if (entry.isSelected() && !state.current_only) {
        FileEntry& live = active.entries[index];
        live.attributes = static_cast<std::uint8_t>((live.attributes & ~entry_mark::selected) | entry_mark::restore);
        if (env.state().options().live_update && env.hooks().show_entry) env.hooks().show_entry(index);
      }
    }
    return answer;
  };

  if (currentOnly) {
    if (active.cursorEntry() != nullptr && handle(active.head.cursor) == EntryResult::abort) result.aborted = true;
  } else {
    for (std::size_t i = 0; i < active.shownCount(); ++i) {
      if (!active.entries[i].isSelected()) continue;
      // The keys are polled after an entry is handled, so a press during the last one still
      // reports an abort.
      if (handle(i) == EntryResult::abort || env.interrupted()) {
        result.aborted = true;
        break;
      }
    }
  }
  // An operation can change something and still answer not_done or abort; state.changed carries
  // that to the re-read flags.
  if (state.changed) result.changed = true;
  if (result.changed) {
    active.reread_needed = 1;
    if (passive != nullptr) passive->reread_needed = 1;
  }
  return result;
}

}  // namespace dk

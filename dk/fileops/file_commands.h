#pragma once
// The commands the main loop calls: copy and move (F5, F6 and their Ctrl
// and Shift forms), delete (F8, Ctrl-F8, Shift-F8) and make directory (F7,
// Shift-F7). Each answers whether something changed on disk: both panels
// are then marked for re-reading and the whole screen is to be redrawn.

#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"

namespace dk {

// Which form of a command the key asked for.
enum class CommandForm : std::uint8_t {
  selection,     // F5 / F6 / F8: the selected entries, or the current entry
  current_only,  // Ctrl: the current entry alone, selection untouched
  typed_name,    // Shift: a typed name or wildcard pattern
};

struct FilePanels {
  PanelRecord& active;
  PanelRecord& passive;
};

bool copyCommand(FileOpsEnvironment& env, FilePanels panels, CommandForm form = CommandForm::selection);
bool moveCommand(FileOpsEnvironment& env, FilePanels panels, CommandForm form = CommandForm::selection);
bool deleteCommand(FileOpsEnvironment& env, FilePanels panels, CommandForm form = CommandForm::selection);
// `typedPath`: Shift-F7 (a path may be typed on any panel).
bool makeDirectoryCommand(FileOpsEnvironment& env, FilePanels panels, bool typedPath = false);

// The subject of the prompts: "3 files and 1 directory" (a count of zero
// left out).
[[nodiscard]] std::string countText(const SelectionCount& count);

// The operations themselves, for callers that bring their own sources.
// Runs the typed-name loop: every entry matching `pattern` (hidden files,
// system files and directories skipped) in directory order; false when
// nothing matched. `aborted` is set when an entry answered abort.
bool runTypedNameLoop(FileOpsEnvironment& env, OperationState& state, std::string_view pattern,
                      const EntryOperation& operation, bool& aborted);

}  // namespace dk

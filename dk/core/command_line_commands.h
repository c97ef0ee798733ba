#pragma once
// The commands of the command line bound in the panels: the history
// (Ctrl-E, Ctrl-X, Ctrl-Enter, the history dialog) and the insertion of
// names and directories (Ctrl-Enter, Ctrl-I, Ctrl-[, Ctrl-]).

#include "dk/core/command_line.h"
#include "dk/core/command_registry.h"
#include "dk/panels/panel_context.h"

namespace dk {

void registerCommandLineCommands(CommandRegistry& commands, PanelContext& context, CommandLine& line);

namespace command_line_command {
Continuation historyPrevious(CommandLine& line);
Continuation historyNext(CommandLine& line);
Continuation completeOrInsertName(CommandLine& line);
Continuation insertSelectedNames(CommandLine& line);
Continuation insertDirectory(CommandLine& line, bool right);
Continuation historyDialog(PanelContext& context, CommandLine& line);
}  // namespace command_line_command

// The history dialog's size: the width inside the frame and the number of
// lines (the empty bottom line included) for these entries on `rows` rows.
struct HistoryBoxSize {
  int width = 0;
  int lines = 0;
};
[[nodiscard]] HistoryBoxSize historyBoxSize(const std::vector<CommandHistory::Entry>& entries, int rows);

}  // namespace dk

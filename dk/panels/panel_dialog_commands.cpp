/*
 * Runs the dialogs that ask for a file mask and applies the answer to a panel. Both commands copy
 * the current values into local variables, let the dialog edit those, and write them back only
 * when it returns 0, so a cancelled dialog changes nothing. The group command then marks entries
 * and redraws, while the filter command sorts the list again and redraws.
 */
#include "dk/panels/panel_dialog_commands.h"

#include <array>
#include <string>

#include "dk/data/panel_dialogs.h"
#include "dk/panels/panel_sort.h"
#include "dk/screen/message_box.h"

namespace dk {

bool groupCommand(Panels& panels, Dialogs& dialogs, GroupAction action) {
  PanelRecord& panel = panels.active();
  if (!panel.isVisible() || !panel.isFileList()) return false;
  CarryOverBlock& carry = panels.state().carryOver();
  // Twelve characters for a name with dot and extension, plus the zero that ends the text when it
  // is read back below. The stored mask must therefore be at most 12 characters long.
  std::array<char, 13> mask{};
  std::string_view previous = carry.selection_mask.text();
  std::copy(previous.begin(), previous.end(), mask.begin());
  const std::array<DialogVariable, 1> variables{std::span<char>(mask)};
  const std::string_view word = groupActionWord(action);
  // Cancelling returns true as well: the key has been used and must not go on to the command line.
  if (dialogs.run(panel_dialogs::group, DialogCall{word, {}, variables}) != 0) return true;
  std::string_view text(mask.data());
  if (text.empty()) return true;
  // Stored before the match is tried, so the same mask is offered next time even if no entry fits
  // it.
  carry.selection_mask.assign(text);
  if (!applyGroup(panel, action, text, panels.state().transient.upper_case)) {
    dialogs.boxes().setArgument(1, text.substr(0, 50));
    const std::array<BoxLine, 2> lines{panel_dialogs::no_match, "\"^V\""};
    BoxTexts box;
    box.title = " ^I ";
    box.lines = lines;
    box.error = true;
    box.inserted = word;
    messageBox(dialogs, box);
    return true;
  }
  panels.drawPanel(panel);
  panels.showPanel(panel);
  return true;
}

void filterCommand(Panels& panels, Dialogs& dialogs, PanelRecord& panel) {
  PanelSettings& settings = panel.settings();
  std::array<char, 13> mask{};
  std::string_view previous = panel.filterMask();
  std::copy(previous.begin(), previous.end(), mask.begin());
  // The two working bytes only give the dialog storage; they start at zero and are not read
  // afterwards.
  std::uint8_t hiddenWorking = 0;
  std::uint8_t executablesWorking = 0;
  std::uint8_t hidden = settings.show_hidden != 0 ? 1 : 0;
  std::uint8_t executables = settings.executables_only != 0 ? 1 : 0;
  std::uint8_t button = 0;
  const std::array<DialogVariable, 6> variables{std::span<char>(mask), &hiddenWorking, &executablesWorking,
                                                &hidden,             &executables,    &button};
  const DialogTemplate& dialog = panels.isRight(panel) ? panel_dialogs::filter_right : panel_dialogs::filter_left;
  if (dialogs.run(dialog, DialogCall{{}, {}, variables}) != 0) return;
  panel.setFilterMask(std::string_view(mask.data()));
  settings.show_hidden = hidden;
  settings.executables_only = executables;
  // A list still waiting to be read is not sorted here.
  if (panel.isFileList() && !panel.reread_needed) resortKeepingView(panel, panels.state().transient.upper_case);
  if (panel.isVisible()) {
    panels.drawPanel(panel);
    panels.showPanel(panel);
  }
}

}  // namespace dk

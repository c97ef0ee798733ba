/*
 * Turns a caller's texts into a box descriptor, its controls and a DialogTemplate, then lets
 * Dialogs run it and passes the result back. The template points at a box that is local to the
 * function, so the dialog has to finish before that function returns.
 */
#include "dk/screen/message_box.h"

#include <array>

#include "dk/data/dialogs.h"
#include "dk/data/messages.h"

namespace dk {

// Works on the text with its markup resolved, so positions are screen cells from the start of the
// line. In " Retry   Abort " the first button gets start 0 and length 7, the second start 8 and
// length 7. A blank or empty line gives no buttons.
std::vector<ButtonPlace> buttonLayoutOf(std::string_view line) {
  const std::string shown = plainText(line);
  // The first shown character decides for all buttons of the line.
  const bool padded = !shown.empty() && shown.front() == ' ';
  std::vector<ButtonPlace> layout;
  std::size_t i = 0;
  while (i < shown.size()) {
    if (shown[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < shown.size() && shown[end] != ' ') ++end;
    std::size_t start = i;
    std::size_t stop = end;
    if (padded) {
      start = start > 0 ? start - 1 : start;
      // The limit matters for a last button with no blank after it.
      stop = std::min(stop + 1, shown.size());
    }
    layout.push_back(ButtonPlace{static_cast<std::uint8_t>(stop - start), static_cast<std::uint8_t>(start)});
    i = end;
  }
  return layout;
}

namespace {

std::uint8_t buttonBox(Dialogs& dialogs, const BoxTexts& texts) {
  std::vector<BoxLine> lines;
  lines.push_back(texts.title);
  lines.insert(lines.end(), texts.lines.begin(), texts.lines.end());
  lines.push_back(texts.buttons);
  const BoxDescriptor box =
      makeBox(texts.error ? box_roles::error : box_roles::dialog,
              texts.error ? SaveAreaId::message : SaveAreaId::dialog, lines);

  const std::vector<ButtonPlace> places = buttonLayoutOf(texts.buttons);
  const std::array<ButtonLayout, 1> layouts{ButtonLayout(places)};
  const MarkupStrings strings = dialogs.boxes().strings(texts.inserted);
  // Centred by cells shown, not bytes: yes_no_buttons has 7 bytes but takes 8 cells, because its
  // repeat pair stands for three blanks.
  const int buttonColumn = centredStart(texts.column, textWidth(texts.buttons, strings));
  // The row is the number of box lines because the buttons are the last one: a title, two text
  // lines and the buttons give 4. Lines added after the buttons would break this.
  const std::array<Control, 1> controls{Control{ControlKind::button_row, 0, 0, 0, 0,
                                                static_cast<std::uint8_t>(buttonColumn),
                                                static_cast<std::uint8_t>(lines.size()), 0, 0}};
  DialogTemplate dialog;
  dialog.box = &box;
  dialog.column = texts.column;
  dialog.row = texts.row;
  dialog.key_bar_context = 1;
  dialog.help_topic = texts.help_topic;
  // Keys typed ahead never answer an error.
  dialog.flags = texts.error ? static_cast<std::uint8_t>(texts.flags | dialog_flag::clear_keyboard) : texts.flags;
  dialog.controls = controls;
  dialog.layouts = layouts;
  return dialogs.run(dialog, DialogCall{texts.inserted, {}, {}});
}

}  // namespace

std::uint8_t messageBox(Dialogs& dialogs, const BoxTexts& texts) { return buttonBox(dialogs, texts); }

std::uint8_t questionBox(Dialogs& dialogs, const BoxTexts& texts) { return buttonBox(dialogs, texts); }

std::uint8_t inputBox(Dialogs& dialogs, std::string_view title, std::string_view prompt, std::span<char> text,
                      std::uint8_t width, std::uint8_t inputFlags, std::uint8_t row, std::uint8_t helpTopic) {
  // The third box line is as wide as the input field, and the control is placed on that same line,
  // 3.
  const std::string blank(width, ' ');
  const std::array<BoxLine, 3> lines{title, prompt, blank};
  const BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::dialog, lines);
  const std::array<Control, 1> controls{
      Control{ControlKind::input_line, 0, 0, 0, 0, 5, 3, 0, inputDetail(width, inputFlags)}};
  const std::array<DialogVariable, 1> variables{text};
  DialogTemplate dialog;
  dialog.box = &box;
  dialog.row = row;
  dialog.key_bar_context = 1;
  dialog.help_topic = helpTopic;
  dialog.controls = controls;
  return dialogs.run(dialog, DialogCall{{}, {}, variables});
}

// With the option off no box appears. Otherwise only button 0 counts as yes, so cancelling with
// 255 does not quit.
bool confirmQuit(Dialogs& dialogs) {
  if (!dialogs.boxes().screen().state().options().confirm_quit) return true;
  return dialogs.run(dialogs::quit, DialogCall{messages::program_name, {}, {}}) == 0;
}

}  // namespace dk

#include "dk/core/command_line.h"

namespace dk {

void CommandLine::draw() {
  Screen& s = panels_.screen();
  ProgramState& state = panels_.state();
  const int row = state.transient.command_line_row;
  const std::uint8_t attribute = state.transient.dos_text_attribute;
  s.fill({0, row, screen_columns, 1}, Cell{' ', attribute});
  std::string prompt = panels_.currentDirectoryUnreadable() ? "?" : panels_.currentDirectory();
  if (state.options().path_prompt == 0) prompt = prompt.substr(0, 2);
  prompt += '>';
  std::string shown = prompt + typed_;
  if (shown.size() > screen_columns - 1) shown = shown.substr(shown.size() - (screen_columns - 1));
  s.writeText(0, row, shown, attribute);
  s.showRectangle({0, row, screen_columns, 1});
  s.setCursorPosition(static_cast<int>(shown.size()), row);
}

void CommandLine::clear() {
  typed_.clear();
  draw();
}

Continuation CommandLine::typeKey(KeyWord key) {
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  bool changed = false;
  if (key == keys::backspace) {
    changed = !typed_.empty();
    if (changed) typed_.pop_back();
  } else if (character >= 32 && (key >> 8) != 0 && typed_.size() < command_line_maximum) {
    typed_ += static_cast<char>(character);
    changed = true;
  }
  if (changed) draw();
  return Continuation::auto_save;
}

}  // namespace dk

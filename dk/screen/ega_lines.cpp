#include "dk/screen/ega_lines.h"

#include <algorithm>

namespace dk {

bool toggleEgaLines(Screen& screen, Mouse& mouse, KeyBar& key_bar) {
  ProgramState& state = screen.state();
  TransientGlobals& t = state.transient;
  if (!t.ega) return false;
  DisplayServices& display = screen.display();
  const Cell blank{' ', t.dos_text_attribute};

  // 1: the user screen without the command line; the pointer out of the way.
  screen.restoreUserScreen();
  screen.fill(Rect{0, t.command_line_row, screen_columns, 1}, blank);
  mouse.rememberPosition();
  mouse.hidePointer();
  key_bar.forceRedraw();

  // 2: the mode again gives 25 lines; the 8x8 font gives 43 or 50.
  const int character_height = display.characterHeight();
  display.setVideoMode(state.carryOver().video_mode);
  if (character_height >= 14) display.setSmallFont(true);

  // 3: the new number of rows.
  const int old_rows = t.screen_rows;
  const int new_rows = std::clamp(display.biosRows(), 25, max_screen_rows);
  CellBuffer& user = screen.userBuffer();
  const CellBuffer before = screen.buffer();
  if (new_rows < old_rows) {
    const int d = old_rows - new_rows;
    const int top = state.options().menu_bar_always_visible != 0 ? 1 : 0;
    t.command_line_row = static_cast<std::uint8_t>(std::max(top, t.command_line_row - d));
    for (int r = 0; r < new_rows; ++r)
      for (int c = 0; c < screen_columns; ++c) user.at(c, r) = before.at(c, r + d);
  } else {
    for (int r = 0; r < max_screen_rows; ++r)
      for (int c = 0; c < screen_columns; ++c) user.at(c, r) = r < old_rows ? before.at(c, r) : blank;
  }
  t.screen_rows = new_rows;
  screen.buffer() = user;

  // 4: the mouse for the new height, at its remembered place.
  mouse.initialise();
  return true;
}

}  // namespace dk

#pragma once
// Where the main loop goes on after a command: every command ends at one of
// these points.

#include <cstdint>

namespace dk {

// From the most to the least work; each point runs all later ones. `quit`
// and `run_command` leave the loop.
enum class Continuation : std::uint8_t {
  refresh_panels = 1,  // re-read and redraw whatever panels need it
  redraw_panels = 2,   // redraw both panels
  show_screen = 3,     // copy the whole screen buffer to the display
  menu_bar_line = 4,   // menu bar line, tree-cursor flag and double-click memory
  auto_save = 5,       // compare and auto-save the setup
  next_key = 6,        // wait for the next key
  quit = 7,
  run_command = 8,
};

}  // namespace dk

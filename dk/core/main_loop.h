#pragma once
// The main loop: what DK does between commands while the panels are shown.
// One pass reads a key and hands it to the panel-mode key table; every
// command ends at one of the six continuation points.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "dk/core/critical_error.h"
#include "dk/core/program_state.h"
#include "dk/panels/panels.h"
#include "dk/screen/dialog.h"
#include "dk/screen/key_reader.h"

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

// Commands of later parts that the panel-mode table dispatches to. Until a
// part fills its entry point, the key does nothing visible.
enum class LaterCommand : std::uint8_t {
  complete_or_insert_name,  // character 10 (Ctrl-Enter, Ctrl-J)
  history_previous,         // Ctrl-E
  history_next,             // Ctrl-X
  insert_selected_names,    // character 9 (Ctrl-I)
  insert_left_directory,    // character 27 (Ctrl-[)
  insert_right_directory,   // Ctrl-]
  user_menu,                // F2
  view,                     // F3
  edit,                     // F4
  copy,                     // F5
  rename_move,              // F6
  make_directory,           // F7
  delete_entries,           // F8
  menu_bar,                 // F9, FD00
  menu_bar_last,            // Shift-F10
  user_menu_home,           // Shift-F2
  view_by_name,             // Shift-F3
  edit_by_name,             // Shift-F4
  copy_by_name,             // Shift-F5
  move_by_name,             // Shift-F6
  make_directory_plain,     // Shift-F7
  delete_by_name,           // Shift-F8
  save_setup,               // Shift-F9
  volume_label,             // Ctrl-F4
  copy_current,             // Ctrl-F5
  move_current,             // Ctrl-F6
  delete_current,           // Ctrl-F8
  alternative_view,         // Alt-F3
  alternative_edit,         // Alt-F4
  memory_information,       // Alt-F5
  directory_sizes,          // Alt-F6
  find_file,                // Alt-F7
  history_dialog,           // Alt-F8
  screen_lines,             // Alt-F9
  directory_tree,           // Alt-F10
  tree_enter,               // Enter in a tree panel, the delayed tree action
  edit_dirinfo,             // a click into the info panel's DIRINFO text
  run_by_extension,         // Enter on a file that is not a program
  count
};

class MainLoop;
using PanelCommand = Continuation (*)(MainLoop&);

// The services of the command line (those of the command line and its history)
// and of the setup file that the loop calls; until they exist a minimal
// line shows typed characters on the command-line row.
struct MainLoopHooks {
  // Compares the setup with the saved one and saves DK.INI when auto save is on.
  std::function<void()> auto_save;
  // Gives an unclaimed key to the command line editor: true when the line changed.
  std::function<bool(KeyWord)> command_line_key;
  std::function<bool()> command_line_empty;
  std::function<void()> clear_command_line;
  std::function<void()> draw_command_line;
  std::function<void()> place_command_line_cursor;
  // Types a text into the (empty) command line.
  std::function<void(std::string_view)> type_into_command_line;
  // Runs the command line: the loop ends to run it, or goes on.
  std::function<Continuation()> run_command_line;
  // The entry points of later parts.
  std::array<std::function<Continuation(MainLoop&)>, static_cast<std::size_t>(LaterCommand::count)> later{};
};

class MainLoop {
 public:
  // Connects the panels' diskette check, drive retry prompt, quiet mode
  // and command prompt where they are not connected yet.
  MainLoop(Panels& panels, KeyReader& keys, Mouse& mouse, Dialogs& dialogs);
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  MainLoopHooks hooks;

  // Runs from the given point until quit or a command run.
  Continuation run(Continuation start = Continuation::refresh_panels);
  // Runs the points from `point` on up to waiting for the key (not reading it).
  void continueAt(Continuation point);
  // One key as the pass handles it: speed search, dispatch, command line.
  Continuation handleKey(KeyWord key);
  // A mouse button is down: by the position where it went down.
  Continuation handleMouse();

  [[nodiscard]] Panels& panels() { return panels_; }
  [[nodiscard]] ProgramState& state() { return panels_.state(); }
  [[nodiscard]] Screen& screen() { return panels_.screen(); }
  [[nodiscard]] KeyReader& keyReader() { return keys_; }
  [[nodiscard]] Mouse& mouse() { return mouse_; }
  [[nodiscard]] Dialogs& dialogs() { return dialogs_; }

  Continuation later(LaterCommand command);
  [[nodiscard]] bool commandLineEmpty() const;
  // The minimal command line: what was typed, when no command line editor is hooked.
  [[nodiscard]] const std::string& typedLine() const { return typed_; }
  void drawCommandLine();
  void clearCommandLine();
  // Gives a key to the command line editor (the minimal line: printable
  // characters and Backspace).
  Continuation typeKey(KeyWord key);

  // Set by the tree panel's cursor movement.
  bool tree_cursor_moved = false;

 private:
  Continuation panelClick(PanelRecord& panel, const MouseReading& pointer);

  Panels& panels_;
  KeyReader& keys_;
  Mouse& mouse_;
  Dialogs& dialogs_;
  CriticalErrors critical_;
  PanelHooks panel_hooks_before_;
  std::string typed_;
  int drag_index_ = 0;  // the entry the right-button drag handled last
  int drag_column_ = 0;
  int drag_row_ = 0;
};

// The commands of the panel-mode key table.
namespace panel_command {
Continuation cursorUp(MainLoop& loop);
Continuation cursorDown(MainLoop& loop);
Continuation cursorLeft(MainLoop& loop);
Continuation cursorRight(MainLoop& loop);
Continuation pageUp(MainLoop& loop);
Continuation pageDown(MainLoop& loop);
Continuation firstEntry(MainLoop& loop);
Continuation lastEntry(MainLoop& loop);
Continuation insert(MainLoop& loop);
Continuation selectGroup(MainLoop& loop);
Continuation unselectGroup(MainLoop& loop);
Continuation invertGroup(MainLoop& loop);
Continuation switchPanels(MainLoop& loop);
Continuation enter(MainLoop& loop);
Continuation escape(MainLoop& loop);
Continuation restoreSelection(MainLoop& loop);
Continuation allPanelsOnOff(MainLoop& loop);
Continuation passivePanelOnOff(MainLoop& loop);
Continuation leftPanelOnOff(MainLoop& loop);
Continuation rightPanelOnOff(MainLoop& loop);
Continuation swapPanels(MainLoop& loop);
Continuation keyBarOnOff(MainLoop& loop);
Continuation reRead(MainLoop& loop);
Continuation infoMode(MainLoop& loop);
Continuation treeMode(MainLoop& loop);
Continuation parentDirectory(MainLoop& loop);
Continuation childDirectory(MainLoop& loop);
Continuation rootDirectory(MainLoop& loop);
Continuation quit(MainLoop& loop);
Continuation leftDrive(MainLoop& loop);
Continuation rightDrive(MainLoop& loop);
Continuation delayedTreeAction(MainLoop& loop);

template <LaterCommand command>
Continuation later(MainLoop& loop) {
  return loop.later(command);
}
}  // namespace panel_command

}  // namespace dk

namespace dk {

struct Program;

// Runs the main loop over the program's parts until the user quits or a
// command is to run.
Continuation runMainLoop(Program& program, Continuation start = Continuation::refresh_panels);

}  // namespace dk

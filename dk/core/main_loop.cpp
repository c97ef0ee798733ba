/*
 * Drives panel mode as a cycle of continuation points. run() does the work the last point calls
 * for through continueAt(), sets the tree timer, then takes one input from the pending user menu,
 * the mouse or the keyboard, and what that returns is the next point. The cycle ends at quit or
 * run_command, and runMainLoop() notes the latter in the program's pending_run.
 */
#include "dk/core/main_loop.h"

#include "dk/core/program.h"
#include "dk/data/panel_keys.h"
#include "dk/panels/panel_key_commands.h"
#include "dk/screen/menu_bar_line.h"

namespace dk {

// The points form a ladder: entering at one also runs the steps under it, so the order of the
// cases matters. redraw_panels, for example, skips the refresh but draws, shows and auto-saves;
// quit and run_command do nothing.
void MainLoop::continueAt(Continuation point) {
  Program& p = program_;
  switch (point) {
    case Continuation::refresh_panels:
      p.panels.refresh();
      [[fallthrough]];
    case Continuation::redraw_panels:
      p.panels.drawBoth();
      [[fallthrough]];
    case Continuation::show_screen:
      p.screen.showScreen();
      [[fallthrough]];
    case Continuation::menu_bar_line:
      drawMenuBarLineWhenVisible(p.screen);
      // Cleared here and not at auto_save, so a pass that enters there still sees the tree
      // cursor's move when the deadline is set.
      p.panels.tree_cursor_moved = false;
      p.mouse.clearDoubleClick();
      [[fallthrough]];
    case Continuation::auto_save:
      p.commands.run(CommandId::auto_save_setup);
      [[fallthrough]];
    default:
      break;
  }
}

// The deadline of the delayed tree action: set when the auto change
// directory option is on, the active panel is a visible tree whose cursor
// moved since point (4) and its selected directory is not the current one.
void MainLoop::setTreeDeadline() {
  Program& p = program_;
  const OptionsBlock& options = p.state.options();
  PanelRecord& active = p.panels.active();
  const bool due = options.auto_change_directory != 0 && active.isVisible() && active.mode() == panel_mode::tree &&
                   p.panels.tree_cursor_moved &&
                   !sameTreePath(p.state.carryOver().tree_path.text(), p.panels.currentDirectory());
  if (!due) {
    p.key_reader.clearTimerDeadline();
    return;
  }
  const TimeOfDay now = p.os.timeOfDay();
  // The carry runs upward before the remainders are taken: 23:59:59.80 plus 0.50 s gives 130
  // hundredths, 60 seconds, 60 minutes and 24 hours, stored as 00:00:00.30.
  unsigned hundredths = now.hundredths + options.auto_change_delay_hundredths;
  unsigned seconds = now.seconds + options.auto_change_delay_seconds + hundredths / 100;
  unsigned minutes = now.minutes + seconds / 60;
  unsigned hours = now.hours + minutes / 60;
  p.key_reader.setTimerDeadline(TimeOfDay{static_cast<std::uint8_t>(hours % 24), static_cast<std::uint8_t>(minutes % 60),
                                          static_cast<std::uint8_t>(seconds % 60),
                                          static_cast<std::uint8_t>(hundredths % 100)});
}

Continuation MainLoop::run(Continuation start) {
  Program& p = program_;
  Continuation point = start;
  for (;;) {
    if (point == Continuation::quit || point == Continuation::run_command) return point;
    continueAt(point);
    p.command_line.placeCursor();
    setTreeDeadline();
    if (p.state.carryOver().auto_menu_pending != 0) {
      // Cleared before the menu runs, or the next pass would open it again.
      p.state.carryOver().auto_menu_pending = 0;
      point = p.commands.run(CommandId::user_menu);
      continue;
    }
    if (p.mouse.state().buttons != 0 || p.panel_mouse.dragging()) {
      point = p.panel_mouse.handle();
      continue;
    }
    const KeyWord key = p.key_reader.readKeyWithHelp(p.panelKeyBarContext()).key;
    point = handleKey(key);
  }
}

Continuation MainLoop::handleKey(KeyWord key) {
  Program& p = program_;
  if ((key >> 8) == keys::mouse_scan) return p.panel_mouse.handle();
  const std::optional<KeyWord> next = speedSearchKey(p.panel_context, key);
  if (!next) return Continuation::auto_save;
  key = *next;
  // Speed search may hand back a different key from the one it got, so the mouse test is repeated.
  if ((key >> 8) == keys::mouse_scan) return p.panel_mouse.handle();
  if (!p.state.transient.next_key_literal) {
    if (const CommandId* command = findCommand(key, panelModeKeys())) return p.commands.run(*command);
  }
  return p.command_line.typeKey(key);
}

Continuation runMainLoop(Program& program, Continuation start) {
  MainLoop loop(program);
  const Continuation end = loop.run(start);
  if (end == Continuation::run_command) program.pending_run = PendingRun::panels;
  return end;
}

}  // namespace dk

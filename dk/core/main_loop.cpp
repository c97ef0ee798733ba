#include "dk/core/main_loop.h"

#include "dk/core/program.h"
#include "dk/data/panel_keys.h"
#include "dk/panels/panel_key_commands.h"
#include "dk/screen/menu_bar_line.h"

namespace dk {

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
      tree_cursor_moved = false;
      p.mouse.clearDoubleClick();
      [[fallthrough]];
    case Continuation::auto_save:
      p.commands.run(CommandId::auto_save_setup);
      [[fallthrough]];
    default:
      break;
  }
}

Continuation MainLoop::run(Continuation start) {
  Program& p = program_;
  Continuation point = start;
  for (;;) {
    if (point == Continuation::quit || point == Continuation::run_command) return point;
    continueAt(point);
    p.command_line.placeCursor();
    // The delayed tree action waits for the tree panel; no deadline until then.
    p.key_reader.clearTimerDeadline();
    if (p.state.carryOver().auto_menu_pending != 0) {
      p.state.carryOver().auto_menu_pending = 0;
      point = p.commands.run(CommandId::user_menu);
      continue;
    }
    if (p.mouse.state().buttons != 0) {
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

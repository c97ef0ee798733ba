/*
 * Wires the subsystems of one Program together and handles the events that need several of them at
 * once. The constructor passes callbacks to the parts that cannot reach each other directly and
 * fills the command registry; screen resizes and help requests then come back through those
 * callbacks. They capture `this` and read the members when called, so they are tied to this one
 * object, which the header makes non-copyable. Registered commands report what should happen next
 * through the Continuation they return.
 */
#include "dk/core/program.h"

#include <algorithm>

#include "dk/core/command_line_commands.h"
#include "dk/core/environment.h"
#include "dk/core/file_command_wiring.h"
#include "dk/core/find_file_wiring.h"
#include "dk/core/memory_info_wiring.h"
#include "dk/core/menu_commands.h"
#include "dk/core/setup_save.h"
#include "dk/core/startup.h"
#include "dk/core/user_menu_wiring.h"
#include "dk/panels/panel_key_commands.h"
#include "dk/screen/ega_lines.h"
#include "dk/data/key_bar_labels.h"
#include "dk/viewers/help_viewer.h"

namespace dk {

namespace {

// Alt-F9: 25 lines, or 43/50 where the display has them. A terminal can
// grow or shrink while DK runs, so whether it has them is asked each time.
Continuation screenLines(Program& program) {
  program.state.transient.ega = program.display.hasEga();
  // A false result leaves at once, with neither the command line nor the panels redrawn here.
  if (!toggleEgaLines(program.screen, program.mouse, program.key_bar)) return Continuation::auto_save;
  program.command_line.draw();
  return program.panels.active().isVisible() ? Continuation::refresh_panels : Continuation::show_screen;
}

}  // namespace

Program::Program(OsServices& os_services, DisplayServices& display_services)
    : os(os_services), display(display_services) {
  resident.setBeep([this] { display.beep(); });
  key_reader.hooks().show_key_bar = [this](int set) { key_bar.show(set); };
  key_reader.hooks().screen_resized = [this](int context) { return followScreenSize(context); };
  key_reader.hooks().help = [this](int topic) { openHelpWindow(topic); };
  DialogHooks hooks;
  // Compares the handles on each call, so the answer follows a change of the active panel.
  hooks.right_panel = [this] { return state.transient.active_panel == state.transient.right_panel; };
  dialogs.setHooks(std::move(hooks));
  // critical_errors is itself built from disk, so disk can only be given its prompts once both
  // exist.
  disk.connectPrompts(&critical_errors);
  panels.hooks.draw_command_prompt = [this] { command_line.draw(); };
  registerPanelCommands(commands, panel_context);
  viewer_commands.registerCommands(commands);
  registerCommandLineCommands(commands, panel_context, command_line);
  tree.install();
  file_tools.install();
  registerFileCommands(*this);
  registerFindFileCommand(*this);
  registerMenuCommands(*this);
  registerUserMenuCommands(*this);
  registerMemoryInfoCommand(*this);
  commands.add(CommandId::screen_lines, [this] { return screenLines(*this); });
  commands.add(CommandId::auto_save_setup, [this] {
    autoSaveCheck(*this);
    return Continuation::auto_save;
  });
  commands.add(CommandId::save_setup, [this] {
    saveSetupCommand(*this);
    return Continuation::auto_save;
  });
}

bool Program::followScreenSize(int context) {
  TransientGlobals& t = state.transient;
  const int rows = screenRows(display);
  const bool panels_read = context == key_bar_context::panels || context == key_bar_context::panels_without_ega;
  // Returning before t.screen_rows is updated keeps the difference, so a later call from the
  // panels still sees the change. With an unchanged row count the work goes on in any context, but
  // skips the block that redraws the panels.
  if (rows != t.screen_rows && !panels_read) return false;
  t.ega = display.hasEga();  // a terminal that grew to 43 rows or more has them now
  key_bar.forceRedraw();
  if (rows != t.screen_rows) {
    t.screen_rows = rows;
    // Row numbers start at 0, so rows - 2 is the last row but one: going from 50 rows to 25 moves
    // a command line on row 48 to row 23. One on row 10 stays there, and growing never moves it
    // down.
    t.command_line_row = static_cast<std::uint8_t>(std::min<int>(t.command_line_row, rows - 2));
    screen.restoreUserScreen();
    panels.drawBoth();
    mouse.initialise();
  }
  command_line.draw();
  screen.showScreen();
  return true;
}

void Program::openHelpWindow(int topic) {
  // DK.HLP is looked for where it is at the time of asking: the home
  // directory is known only once the start-up has found it.
  const std::vector<std::string> directories = readOnlyFileDirectories(os, state.transient.home_directory.text());
  HelpServices help{dialogs, mouse, disk, directories,
                    [this](std::string_view path) { return critical_errors.disketteCheck(path); }};
  showHelp(help, topic);
}

int Program::panelKeyBarContext() const {
  return state.transient.ega ? key_bar_context::panels : key_bar_context::panels_without_ega;
}

}  // namespace dk

#include "dk/core/program.h"

#include <algorithm>

#include "dk/core/startup.h"
#include "dk/data/key_bar_labels.h"

namespace dk {

Program::Program(OsServices& os_services, DisplayServices& display_services)
    : os(os_services), display(display_services) {
  key_reader.hooks().show_key_bar = [this](int set) { key_bar.show(set); };
  key_reader.hooks().screen_resized = [this] { followScreenSize(); };
  DialogHooks hooks;
  hooks.right_panel = [this] { return state.transient.active_panel == state.transient.right_panel; };
  dialogs.setHooks(std::move(hooks));
  PanelHooks& panel_hooks = panels.hooks;
  panel_hooks.diskette_check = [this](DriveNumber drive) {
    const char path[3] = {driveLetter(drive), ':', '\0'};
    return critical_errors.disketteCheck(path);
  };
  panel_hooks.drive_retry_prompt = [this](char letter) -> std::optional<char> {
    const char chosen = critical_errors.driveRetryPrompt(letter);
    if (chosen == 0) return std::nullopt;
    return chosen;
  };
  panel_hooks.set_quiet_critical_errors = [this](bool on) { state.transient.critical_error_suppressed = on; };
}

void Program::followScreenSize() {
  TransientGlobals& t = state.transient;
  const int rows = screenRows(display);
  t.ega = display.hasEga();  // a terminal that grew to 43 rows or more has them now
  key_bar.forceRedraw();
  if (rows != t.screen_rows) {
    t.screen_rows = rows;
    t.command_line_row = static_cast<std::uint8_t>(std::min<int>(t.command_line_row, rows - 2));
    screen.restoreUserScreen();
    panels.drawBoth();
    mouse.initialise();
  }
  screen.showScreen();
}

int Program::panelKeyBarContext() const {
  return state.transient.ega ? key_bar_context::panels : key_bar_context::panels_without_ega;
}

}  // namespace dk

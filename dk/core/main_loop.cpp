#include "dk/core/main_loop.h"

#include <algorithm>

#include "dk/data/panel_keys.h"
#include "dk/panels/drive_menu.h"
#include "dk/panels/panel_commands.h"
#include "dk/panels/panel_dialog_commands.h"
#include "dk/panels/panel_sort.h"
#include "dk/panels/speed_search.h"
#include "dk/screen/menu_bar_line.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace {

constexpr int main_key_bar_context = 0;
constexpr int no_ega_key_bar_context = 9;
constexpr std::uint8_t ctrl_o_pointer = 254;

bool visibleListOrTree(PanelRecord& panel) {
  return panel.isVisible() && (panel.mode() == panel_mode::file_list || panel.mode() == panel_mode::tree);
}

bool visibleFileList(PanelRecord& panel) { return panel.isVisible() && panel.isFileList(); }

int keyBarContext(MainLoop& loop) { return loop.state().transient.ega ? main_key_bar_context : no_ega_key_bar_context; }

}  // namespace

MainLoop::MainLoop(Panels& panels, KeyReader& keys, Mouse& mouse, Dialogs& dialogs)
    : panels_(panels), keys_(keys), mouse_(mouse), dialogs_(dialogs), critical_(dialogs, panels.os()),
      panel_hooks_before_(panels.hooks) {
  PanelHooks& connected = panels_.hooks;
  if (!connected.set_quiet_critical_errors)
    connected.set_quiet_critical_errors = [this](bool on) { state().transient.critical_error_suppressed = on; };
  if (!connected.draw_command_prompt) connected.draw_command_prompt = [this] { drawCommandLine(); };
  if (!connected.diskette_check)
    connected.diskette_check = [this](DriveNumber drive) {
      return critical_.disketteCheck(std::string{driveLetter(drive)} + ":");
    };
  if (!connected.drive_retry_prompt)
    connected.drive_retry_prompt = [this](char letter) -> std::optional<char> {
      const char chosen = critical_.driveRetryPrompt(letter);
      if (chosen == 0) return std::nullopt;
      return chosen;
    };
}

// The hooks this loop connected point into it.
MainLoop::~MainLoop() { panels_.hooks = panel_hooks_before_; }

// --- The command line, while its own part is missing ---------------------------------

bool MainLoop::commandLineEmpty() const {
  if (hooks.command_line_empty) return hooks.command_line_empty();
  return typed_.empty();
}

void MainLoop::drawCommandLine() {
  if (hooks.draw_command_line) {
    hooks.draw_command_line();
    return;
  }
  Screen& s = screen();
  const int row = state().transient.command_line_row;
  const std::uint8_t attribute = state().transient.dos_text_attribute;
  s.fill({0, row, screen_columns, 1}, Cell{' ', attribute});
  std::string prompt = panels_.currentDirectoryUnreadable() ? "?" : panels_.currentDirectory();
  if (state().options().path_prompt == 0) prompt = prompt.substr(0, 2);
  prompt += '>';
  std::string shown = prompt + typed_;
  if (shown.size() > screen_columns - 1) shown = shown.substr(shown.size() - (screen_columns - 1));
  s.writeText(0, row, shown, attribute);
  s.showRectangle({0, row, screen_columns, 1});
  s.setCursorPosition(static_cast<int>(shown.size()), row);
}

void MainLoop::clearCommandLine() {
  if (hooks.clear_command_line) {
    hooks.clear_command_line();
    return;
  }
  typed_.clear();
  drawCommandLine();
}

Continuation MainLoop::typeKey(KeyWord key) {
  if (hooks.command_line_key) {
    hooks.command_line_key(key);
    return Continuation::auto_save;
  }
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  bool changed = false;
  if (key == keys::backspace) {
    changed = !typed_.empty();
    if (changed) typed_.pop_back();
  } else if (character >= 32 && (key >> 8) != 0 && typed_.size() < command_line_maximum) {
    typed_ += static_cast<char>(character);
    changed = true;
  }
  if (changed) drawCommandLine();
  return Continuation::auto_save;
}

Continuation MainLoop::later(LaterCommand command) {
  const auto& entry = hooks.later[static_cast<std::size_t>(command)];
  if (entry) return entry(*this);
  return Continuation::auto_save;
}

// --- Continuation points ---------------------------------------------------------------

void MainLoop::continueAt(Continuation point) {
  switch (point) {
    case Continuation::refresh_panels:
      panels_.refresh();
      [[fallthrough]];
    case Continuation::redraw_panels:
      panels_.drawBoth();
      [[fallthrough]];
    case Continuation::show_screen:
      screen().showScreen();
      [[fallthrough]];
    case Continuation::menu_bar_line:
      drawMenuBarLineWhenVisible(screen());
      tree_cursor_moved = false;
      mouse_.clearDoubleClick();
      [[fallthrough]];
    case Continuation::auto_save:
      if (hooks.auto_save) hooks.auto_save();
      [[fallthrough]];
    default:
      break;
  }
}

Continuation MainLoop::run(Continuation start) {
  Continuation point = start;
  for (;;) {
    if (point == Continuation::quit || point == Continuation::run_command) return point;
    continueAt(point);
    // Put the cursor on the command line.
    if (hooks.place_command_line_cursor)
      hooks.place_command_line_cursor();
    else
      drawCommandLine();
    // The delayed tree action waits for the tree panel; no deadline until then.
    keys_.clearTimerDeadline();
    if (state().carryOver().auto_menu_pending != 0) {
      state().carryOver().auto_menu_pending = 0;
      point = later(LaterCommand::user_menu);
      continue;
    }
    if (mouse_.state().buttons != 0) {
      point = handleMouse();
      continue;
    }
    // A critical error the last command gave up on silences that command's
    // further disk calls only, also those made outside the disk-call wrapper.
    state().transient.critical_error_happened = 0;
    const KeyWord key = keys_.readKeyWithHelp(keyBarContext(*this)).key;
    point = handleKey(key);
  }
}

Continuation MainLoop::handleKey(KeyWord key) {
  if ((key >> 8) == keys::mouse_scan) return handleMouse();
  PanelRecord& active = panels_.active();
  if (visibleListOrTree(active) && keys::altKeyCharacter(key)) {
    if (active.mode() != panel_mode::file_list) return Continuation::auto_save;  // the tree's search comes with the tree
    SpeedSearch search(panels_, active);
    auto ending = search.run(key, [this] { return keys_.readKeyWithHelp(11).key; });
    if (!ending) return Continuation::auto_save;
    key = *ending;
    if ((key >> 8) == keys::mouse_scan) return handleMouse();
  }
  if (!state().transient.next_key_literal) {
    if (auto next = dispatch(key, panelModeKeys(), *this)) return *next;
  }
  return typeKey(key);
}

// --- Mouse ---------------------------------------------------------------------------------

Continuation MainLoop::handleMouse() {
  if (state().options().clear_keyboard_buffer != 0) keys_.clearKeyboardBuffer();
  MouseReading pointer = mouse_.state();
  if ((panels_.drag_state & drag_bit::button_down) != 0) {
    if (pointer.buttons == 0) {
      panels_.drag_state = 0;
      return Continuation::auto_save;
    }
    keys_.idleStep();
    return panelClick(panels_.active(), pointer);
  }
  if (pointer.buttons == 0) return Continuation::auto_save;
  if (pointer.row == 0 && pointer.column <= 1) {
    bool inside = true;
    while (pointer.buttons != 0) {
      inside = pointer.row == 0 && pointer.column <= 1;
      mouse_.setPointer(inside ? ctrl_o_pointer : 0);
      keys_.idleStep();
      pointer = mouse_.state();
    }
    mouse_.setPointer(0);
    inside = pointer.row == 0 && pointer.column <= 1;
    return inside ? panel_command::allPanelsOnOff(*this) : Continuation::auto_save;
  }
  if (pointer.row == 0) return later(LaterCommand::menu_bar);
  const PanelGeometry geometry = panels_.geometry(panels_.active());
  const bool panelsShown = panels_.left().isVisible() || panels_.right().isVisible();
  if (!panelsShown || pointer.row > geometry.bottom()) {
    while (mouse_.state().buttons != 0) keys_.idleStep();
    return Continuation::auto_save;
  }
  const bool rightHalf = pointer.column >= 40;
  if (rightHalf != panels_.isRight(panels_.active())) {
    while (mouse_.state().buttons != 0) keys_.idleStep();
    return panel_command::switchPanels(*this);
  }
  PanelRecord& active = panels_.active();
  if (!active.isVisible()) {
    while (mouse_.state().buttons != 0) keys_.idleStep();
    return Continuation::auto_save;
  }
  if (active.mode() == panel_mode::info) {
    const bool inText = pointer.row >= geometry.top + 11 && pointer.row < geometry.bottom() &&
                        pointer.column >= geometry.left + 1 && pointer.column < geometry.left + 39;
    while (mouse_.state().buttons != 0) keys_.idleStep();
    return inText ? later(LaterCommand::edit_dirinfo) : Continuation::auto_save;
  }
  return panelClick(active, pointer);
}

Continuation MainLoop::panelClick(PanelRecord& panel, const MouseReading& pointer) {
  panels_.drag_state |= drag_bit::button_down;                                        // 1
  drag_column_ = pointer.column;
  drag_row_ = pointer.row;
  const PanelGeometry g = panels_.geometry(panel);
  if (pointer.column < g.left || pointer.column >= g.left + g.width) return Continuation::auto_save;
  if (!panel.isFileList()) return Continuation::auto_save;  // the tree handles its own clicks
  const int count = static_cast<int>(panel.shownCount());
  if (count == 0) return Continuation::auto_save;
  const int perPage = panels_.entriesPerPage(panel);
  const int firstRow = g.firstEntryRow();                                            // 2
  const int lastRow = firstRow + g.entry_rows - 1;
  const int top = panel.head.top;
  int index = -1;
  bool edge = false;
  if (pointer.row < firstRow) {
    index = std::max(top - 1, 0);  // one above the top: scrolls up while held
    edge = true;
  } else if (pointer.row > lastRow) {
    index = std::min(top + perPage, count - 1);  // one below the last visible entry
    edge = true;
  }
  if (!edge) {                                                                        // 3
    const int column = pointer.column - g.left;
    if (column == 0 || column == g.width - 1) return Continuation::auto_save;
    int slot = pointer.row - firstRow;
    if (panel.isBrief()) {
      if (column == 13 || column == 26) return Continuation::auto_save;
      slot += column / 13 * g.entry_rows;
    }
    index = top + slot;
  }
  const bool beyond = index > count - 1;
  index = std::min(index, count - 1);
  const bool right = (pointer.buttons & mouse_button::right) != 0;
  if (!right) panels_.drag_state &= static_cast<std::uint8_t>(~(drag_bit::first_handled | drag_bit::selects));
  if (right) {                                                                        // 4
    const int from = (panels_.drag_state & drag_bit::first_handled) != 0 ? drag_index_ : index;
    panels_.applyMove(panel, {index, panel.head.top});
    FileEntry& first = panel.entries[static_cast<std::size_t>(from)];
    if ((panels_.drag_state & drag_bit::first_handled) == 0 && !first.isParent()) {
      panels_.drag_state |= drag_bit::first_handled;
      if (first.isSelected())
        panels_.drag_state &= static_cast<std::uint8_t>(~drag_bit::selects);
      else
        panels_.drag_state |= drag_bit::selects;
    }
    // The pointer is read, not followed: every entry between the last one
    // handled and this one is one the cursor moved over.
    if ((panels_.drag_state & drag_bit::first_handled) != 0) {
      const bool select = (panels_.drag_state & drag_bit::selects) != 0;
      bool changed = false;
      for (int i = std::min(from, index); i <= std::max(from, index); ++i) {
        FileEntry& entry = panel.entries[static_cast<std::size_t>(i)];
        if (entry.isParent() || entry.isSelected() == select) continue;
        entry.attributes ^= entry_mark::selected;
        changed = true;
      }
      if (changed) {
        panels_.drawPanel(panel);
        panels_.showPanel(panel);
      }
    }
    drag_index_ = index;
    return Continuation::auto_save;
  }
  if (edge || beyond) {                                                               // 5
    panels_.applyMove(panel, {index, panel.head.top});
    return Continuation::auto_save;
  }
  const int slot = index - panel.head.top;
  Rect cell{};
  if (panel.isBrief())
    cell = {g.left + 1 + slot / g.entry_rows * 13, firstRow + slot % g.entry_rows, 12, 1};
  else
    cell = {g.left + 1, firstRow + slot, 38, 1};
  switch (mouse_.doubleClick(static_cast<std::uint16_t>(index), cell)) {
    case ClickKind::single:
      panels_.applyMove(panel, {index, panel.head.top});
      return Continuation::auto_save;
    case ClickKind::double_click:
      panels_.drag_state = 0;
      panels_.applyMove(panel, {index, panel.head.top});
      return panel_command::enter(*this);
    default:
      return Continuation::auto_save;
  }
}

// --- Panel commands ------------------------------------------------------------------------

namespace panel_command {

namespace {

Continuation move(MainLoop& loop, MoveKey key) {
  PanelRecord& panel = loop.panels().active();
  if (!visibleListOrTree(panel)) return Continuation::auto_save;
  if (panel.mode() == panel_mode::tree) return Continuation::auto_save;  // the tree moves its own cursor
  loop.panels().moveKey(panel, key);
  return Continuation::auto_save;
}

// Home, End, Left and Right go to the command line editor where they do not move a panel cursor.
Continuation moveOrEdit(MainLoop& loop, MoveKey key, KeyWord word, bool briefOnly) {
  PanelRecord& panel = loop.panels().active();
  const bool moves = briefOnly ? visibleFileList(panel) && panel.isBrief() : visibleListOrTree(panel);
  if (!moves) return loop.typeKey(word);
  return move(loop, key);
}

Continuation group(MainLoop& loop, GroupAction action, KeyWord word) {
  if (action == GroupAction::invert && !loop.commandLineEmpty()) return loop.typeKey(word);
  if (!groupCommand(loop.panels(), loop.dialogs(), action)) return loop.typeKey(word);
  return Continuation::auto_save;
}

Continuation toggleMode(MainLoop& loop, std::uint8_t mode) {
  Panels& panels = loop.panels();
  PanelRecord& active = panels.active();
  PanelRecord& passive = panels.passive();
  auto back = [&](PanelRecord& panel) {
    const std::uint8_t previous = panel.settings().previous_mode;
    panels.setMode(panel, previous == mode ? panel_mode::file_list : previous);
  };
  if (active.isVisible() && active.mode() == mode)
    back(active);
  else if (!passive.isVisible() || passive.mode() != mode)
    panels.setMode(passive, mode);
  else
    back(passive);
  return Continuation::refresh_panels;
}

}  // namespace

Continuation cursorUp(MainLoop& loop) {
  if (!loop.panels().active().isVisible()) return loop.later(LaterCommand::history_previous);
  return move(loop, MoveKey::up);
}
Continuation cursorDown(MainLoop& loop) {
  if (!loop.panels().active().isVisible()) return loop.later(LaterCommand::history_next);
  return move(loop, MoveKey::down);
}
Continuation cursorLeft(MainLoop& loop) { return moveOrEdit(loop, MoveKey::left, keys::left, true); }
Continuation cursorRight(MainLoop& loop) { return moveOrEdit(loop, MoveKey::right, keys::right, true); }
Continuation pageUp(MainLoop& loop) { return move(loop, MoveKey::page_up); }
Continuation pageDown(MainLoop& loop) { return move(loop, MoveKey::page_down); }
Continuation firstEntry(MainLoop& loop) { return moveOrEdit(loop, MoveKey::home, keys::home, false); }
Continuation lastEntry(MainLoop& loop) { return moveOrEdit(loop, MoveKey::end, keys::end, false); }

Continuation insert(MainLoop& loop) {
  insertKey(loop.panels());
  return Continuation::auto_save;
}
Continuation selectGroup(MainLoop& loop) { return group(loop, GroupAction::select, keys::gray_plus); }
Continuation unselectGroup(MainLoop& loop) { return group(loop, GroupAction::unselect, keys::gray_minus); }
Continuation invertGroup(MainLoop& loop) { return group(loop, GroupAction::invert, keys::gray_star); }

Continuation switchPanels(MainLoop& loop) {
  Panels& panels = loop.panels();
  if (!panels.passive().isVisible()) return Continuation::auto_save;
  panels.makePassiveActive();
  return Continuation::refresh_panels;
}

Continuation enter(MainLoop& loop) {
  Panels& panels = loop.panels();
  PanelRecord& panel = panels.active();
  if (!loop.commandLineEmpty() || !panel.isVisible()) {
    if (loop.hooks.run_command_line) return loop.hooks.run_command_line();
    return Continuation::auto_save;
  }
  if (panel.mode() == panel_mode::tree) return loop.later(LaterCommand::tree_enter);
  if (!panel.isFileList()) return Continuation::auto_save;
  const FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr) return Continuation::auto_save;
  if (entry->isDirectory()) {
    enterDirectory(panels);
    return Continuation::refresh_panels;
  }
  if (hasExecutableExtension(entry->nameView())) {
    if (loop.hooks.type_into_command_line && loop.hooks.run_command_line) {
      loop.hooks.type_into_command_line(entry->nameView());
      return loop.hooks.run_command_line();
    }
    return Continuation::auto_save;
  }
  return loop.later(LaterCommand::run_by_extension);
}

Continuation escape(MainLoop& loop) {
  if (loop.commandLineEmpty() && loop.state().options().escape_toggles_panels != 0) return allPanelsOnOff(loop);
  loop.clearCommandLine();
  return Continuation::auto_save;
}

Continuation restoreSelection(MainLoop& loop) {
  restoreSelectionKey(loop.panels());
  return Continuation::auto_save;
}

Continuation allPanelsOnOff(MainLoop& loop) {
  Panels& panels = loop.panels();
  OptionsBlock& options = loop.state().options();
  PanelRecord& active = panels.active();
  PanelRecord& passive = panels.passive();
  if (active.isVisible()) {
    options.remembered_visibility = passive.settings().visible;
    active.settings().visible = 0;
    passive.settings().visible = 0;
    return Continuation::redraw_panels;
  }
  active.settings().visible = 1;
  passive.settings().visible = options.remembered_visibility;
  return Continuation::refresh_panels;
}

Continuation passivePanelOnOff(MainLoop& loop) {
  Panels& panels = loop.panels();
  if (!panels.active().isVisible()) return Continuation::auto_save;
  panels.switchOnOff(panels.passive());
  return Continuation::refresh_panels;
}

Continuation leftPanelOnOff(MainLoop& loop) {
  loop.panels().switchOnOff(loop.panels().left());
  return Continuation::refresh_panels;
}

Continuation rightPanelOnOff(MainLoop& loop) {
  loop.panels().switchOnOff(loop.panels().right());
  return Continuation::refresh_panels;
}

Continuation swapPanels(MainLoop& loop) {
  Panels& panels = loop.panels();
  if (!panels.active().isVisible()) return Continuation::auto_save;
  panels.swapSides();
  return Continuation::redraw_panels;
}

Continuation keyBarOnOff(MainLoop& loop) {
  OptionsBlock& options = loop.state().options();
  TransientGlobals& transient = loop.state().transient;
  Screen& screen = loop.screen();
  const int last = screen.rows() - 1;
  options.key_bar = options.key_bar == 0 ? 1 : 0;
  if (options.key_bar == 0) {
    for (int column = 0; column < screen_columns; ++column)
      screen.buffer().at(column, last) = screen.userBuffer().at(column, last);
    screen.showRectangle({0, last, screen_columns, 1});
    transient.key_bar_drawn_set = key_bar_not_drawn;
    return Continuation::auto_save;
  }
  transient.key_bar_drawn_set = key_bar_not_drawn;
  if (transient.command_line_row == last) {
    transient.command_line_row = static_cast<std::uint8_t>(last - 1);
    return Continuation::redraw_panels;
  }
  return Continuation::auto_save;
}

Continuation reRead(MainLoop& loop) {
  reReadActive(loop.panels());
  return Continuation::refresh_panels;
}

Continuation infoMode(MainLoop& loop) { return toggleMode(loop, panel_mode::info); }

Continuation treeMode(MainLoop& loop) {
  // The tree panel comes with the directory tree; until then Ctrl-Z does nothing.
  if (!loop.panels().hooks.read_tree) return Continuation::auto_save;
  return toggleMode(loop, panel_mode::tree);
}

Continuation parentDirectory(MainLoop& loop) {
  goToParent(loop.panels());
  return Continuation::refresh_panels;
}

Continuation childDirectory(MainLoop& loop) {
  enterDirectory(loop.panels());
  return Continuation::refresh_panels;
}

Continuation rootDirectory(MainLoop& loop) {
  goToRoot(loop.panels());
  return Continuation::refresh_panels;
}

Continuation quit(MainLoop& loop) {
  return confirmQuit(loop.dialogs()) ? Continuation::quit : Continuation::auto_save;
}

Continuation leftDrive(MainLoop& loop) {
  DriveMenu menu(loop.panels(), loop.panels().left());
  menu.run([&loop] { return loop.keyReader().readKeyWithHelp(1).key; });
  return Continuation::refresh_panels;
}

Continuation rightDrive(MainLoop& loop) {
  DriveMenu menu(loop.panels(), loop.panels().right());
  menu.run([&loop] { return loop.keyReader().readKeyWithHelp(1).key; });
  return Continuation::refresh_panels;
}

Continuation delayedTreeAction(MainLoop& loop) {
  if (loop.panels().active().mode() != panel_mode::tree) return Continuation::auto_save;
  return loop.later(LaterCommand::tree_enter);
}

}  // namespace panel_command

}  // namespace dk

#include "dk/core/program.h"
#include "dk/core/setup_save.h"
#include "dk/screen/ega_lines.h"

namespace dk {

namespace {

// Alt-F9: 25 lines, or 43/50 where the display has them. A terminal can
// grow or shrink while DK runs, so whether it has them is asked each time.
Continuation screenLines(Program& program, MainLoop& loop) {
  program.state.transient.ega = program.display.hasEga();
  if (!toggleEgaLines(program.screen, program.mouse, program.key_bar)) return Continuation::auto_save;
  loop.drawCommandLine();
  return program.panels.active().isVisible() ? Continuation::refresh_panels : Continuation::show_screen;
}

}  // namespace

Continuation runMainLoop(Program& program, Continuation start) {
  MainLoop loop(program.panels, program.key_reader, program.mouse, program.dialogs);
  loop.hooks.later[static_cast<std::size_t>(LaterCommand::screen_lines)] = [&program](MainLoop& l) {
    return screenLines(program, l);
  };
  loop.hooks.later[static_cast<std::size_t>(LaterCommand::save_setup)] = [&program](MainLoop&) {
    saveSetupCommand(program);
    return Continuation::auto_save;
  };
  return loop.run(start);
}

}  // namespace dk

/*
 * Carries out the panel-mode key commands, each a free function working on one shared
 * PanelContext. A command takes the active, passive, left or right panel from the context, changes
 * it through Panels or its settings, and returns a Continuation that tells the caller what has to
 * follow, such as a refresh or a redraw. Keys that have no use for the panel as it stands may be
 * typed into the command line instead, and some commands pass the work on to another command id.
 * registerPanelCommands binds the functions to their ids; the speed search stays outside that
 * table because it takes a key and may hand one back.
 */
#include "dk/panels/panel_key_commands.h"

#include "dk/panels/drive_menu.h"
#include "dk/panels/panel_commands.h"
#include "dk/panels/panel_dialog_commands.h"
#include "dk/panels/panel_sort.h"
#include "dk/panels/speed_search.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace {

// These two modes have a cursor to move. An info panel fails the test even when it is visible.
bool visibleListOrTree(PanelRecord& panel) {
  return panel.isVisible() && (panel.mode() == panel_mode::file_list || panel.mode() == panel_mode::tree);
}

bool visibleFileList(PanelRecord& panel) { return panel.isVisible() && panel.isFileList(); }

}  // namespace

namespace panel_command {

namespace {

// A tree moves through its hook, and the key is dropped when no hook is set. A file list moves
// through Panels. On a hidden panel or an info panel the key has no effect.
Continuation move(PanelContext& context, MoveKey key) {
  PanelRecord& panel = context.panels.active();
  if (!visibleListOrTree(panel)) return Continuation::auto_save;
  if (panel.mode() == panel_mode::tree) {
    if (context.panels.hooks.move_tree) context.panels.hooks.move_tree(panel, key);
    return Continuation::auto_save;
  }
  context.panels.moveKey(panel, key);
  return Continuation::auto_save;
}

// Home, End, Left and Right go to the command line editor where they do not move a panel cursor.
Continuation moveOrEdit(PanelContext& context, MoveKey key, KeyWord word, bool briefOnly) {
  PanelRecord& panel = context.panels.active();
  // Left and Right pass briefOnly: they move the cursor only in a visible brief list, and in a
  // full list or a tree they go to the command line. Home and End move in any visible list or
  // tree.
  const bool moves = briefOnly ? visibleFileList(panel) && panel.isBrief() : visibleListOrTree(panel);
  if (!moves) return context.command_line.typeKey(word);
  return move(context, key);
}

// Invert is typed as a character as soon as the command line holds text; select and unselect skip
// that test. All three are typed when groupCommand returns false, so the key is not lost where
// there is no group to work on.
Continuation group(PanelContext& context, GroupAction action, KeyWord word) {
  if (action == GroupAction::invert && !context.command_line.empty()) return context.command_line.typeKey(word);
  if (!groupCommand(context.panels, context.dialogs, action)) return context.command_line.typeKey(word);
  return Continuation::auto_save;
}

// A visible panel already in the wanted mode is switched back, the active one being tried first.
// If neither shows it, the passive panel takes the mode and the active one keeps its contents.
// With a file list active and info on the visible passive panel, infoMode therefore returns the
// passive panel to its earlier mode.
Continuation toggleMode(PanelContext& context, std::uint8_t mode) {
  Panels& panels = context.panels;
  PanelRecord& active = panels.active();
  PanelRecord& passive = panels.passive();
  auto back = [&](PanelRecord& panel) {
    const std::uint8_t previous = panel.settings().previous_mode;
    // If the remembered mode is the one being left, going back to it would change nothing, so the
    // file list is used instead.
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

// With the active panel hidden there is no cursor to move, so Up and Down step through the command
// history.
Continuation cursorUp(PanelContext& context) {
  if (!context.panels.active().isVisible()) return context.commands.run(CommandId::history_previous);
  return move(context, MoveKey::up);
}
Continuation cursorDown(PanelContext& context) {
  if (!context.panels.active().isVisible()) return context.commands.run(CommandId::history_next);
  return move(context, MoveKey::down);
}
Continuation cursorLeft(PanelContext& context) { return moveOrEdit(context, MoveKey::left, keys::left, true); }
Continuation cursorRight(PanelContext& context) { return moveOrEdit(context, MoveKey::right, keys::right, true); }
Continuation pageUp(PanelContext& context) { return move(context, MoveKey::page_up); }
Continuation pageDown(PanelContext& context) { return move(context, MoveKey::page_down); }
Continuation firstEntry(PanelContext& context) { return moveOrEdit(context, MoveKey::home, keys::home, false); }
Continuation lastEntry(PanelContext& context) { return moveOrEdit(context, MoveKey::end, keys::end, false); }

Continuation insert(PanelContext& context) {
  insertKey(context.panels);
  return Continuation::auto_save;
}
Continuation selectGroup(PanelContext& context) { return group(context, GroupAction::select, keys::gray_plus); }
Continuation unselectGroup(PanelContext& context) { return group(context, GroupAction::unselect, keys::gray_minus); }
Continuation invertGroup(PanelContext& context) { return group(context, GroupAction::invert, keys::gray_star); }

// A hidden panel cannot become the active one here; the key is ignored while the passive panel is
// off.
Continuation switchPanels(PanelContext& context) {
  Panels& panels = context.panels;
  if (!panels.passive().isVisible()) return Continuation::auto_save;
  panels.makePassiveActive();
  return Continuation::refresh_panels;
}

namespace {

// A file the host lets the user run (a regular file with execute permission).
bool isHostProgram(Panels& panels, const FileEntry& entry) {
  std::string path(panels.active().path());
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += entry.nameView();
  return panels.disk()([&](OsServices& os) { return DosResult<bool>{dos_error::none, os.isHostProgram(path)}; }).value;
}

}  // namespace

// The order of the tests decides who gets Enter. Text on the command line comes before the panel,
// and with the panel hidden even an empty line is run. After that a tree has its own command, an
// info panel ignores the key, and a file list acts on the entry under the cursor.
Continuation enter(PanelContext& context) {
  Panels& panels = context.panels;
  PanelRecord& panel = panels.active();
  if (!context.command_line.empty() || !panel.isVisible()) return context.command_line.run();
  if (panel.mode() == panel_mode::tree) return context.commands.run(CommandId::tree_enter);
  if (!panel.isFileList()) return Continuation::auto_save;
  const FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr) return Continuation::auto_save;
  // Tested before the extension, so a directory called TOOLS.EXE is entered and not run.
  if (entry->isDirectory()) {
    enterDirectory(panels);
    return Continuation::refresh_panels;
  }
  // The name is tested first, so the host is asked only about files without an executable
  // extension. A file that passes neither test is left to the run-by-extension command.
  if (hasExecutableExtension(entry->nameView()) || isHostProgram(panels, *entry))
    return context.command_line.runProgram(entry->nameView());
  return context.commands.run(CommandId::run_by_extension);
}

Continuation escape(PanelContext& context) {
  // Escape switches the panels only when the line is empty and the option is set. With text on the
  // line the first press just clears it, and a second one is needed to switch.
  if (context.command_line.empty() && context.state().options().escape_toggles_panels != 0) return allPanelsOnOff(context);
  context.command_line.clear();
  return Continuation::auto_save;
}

Continuation restoreSelection(PanelContext& context) {
  restoreSelectionKey(context.panels);
  return Continuation::auto_save;
}

// The active panel's visibility decides the direction. Showing always turns the active panel on,
// but gives the passive one the state it had when both were hidden, so a panel that was off before
// stays off.
Continuation allPanelsOnOff(PanelContext& context) {
  Panels& panels = context.panels;
  OptionsBlock& options = context.state().options();
  PanelRecord& active = panels.active();
  PanelRecord& passive = panels.passive();
  if (active.isVisible()) {
    // Has to be saved before the flags are cleared below; otherwise 0 would be remembered and the
    // passive panel would not come back.
    options.remembered_visibility = passive.settings().visible;
    active.settings().visible = 0;
    passive.settings().visible = 0;
    return Continuation::redraw_panels;
  }
  active.settings().visible = 1;
  passive.settings().visible = options.remembered_visibility;
  return Continuation::refresh_panels;
}

// Ignored while the active panel is hidden, so this key does not bring up the passive panel on its
// own.
Continuation passivePanelOnOff(PanelContext& context) {
  Panels& panels = context.panels;
  if (!panels.active().isVisible()) return Continuation::auto_save;
  panels.switchOnOff(panels.passive());
  return Continuation::refresh_panels;
}

Continuation leftPanelOnOff(PanelContext& context) {
  context.panels.switchOnOff(context.panels.left());
  return Continuation::refresh_panels;
}

Continuation rightPanelOnOff(PanelContext& context) {
  context.panels.switchOnOff(context.panels.right());
  return Continuation::refresh_panels;
}

Continuation swapPanels(PanelContext& context) {
  Panels& panels = context.panels;
  if (!panels.active().isVisible()) return Continuation::auto_save;
  panels.swapSides();
  return Continuation::redraw_panels;
}

Continuation keyBarOnOff(PanelContext& context) {
  OptionsBlock& options = context.state().options();
  TransientGlobals& transient = context.state().transient;
  Screen& screen = context.screen();
  // Rows count from 0, so this is row 24 on a 25-row screen.
  const int last = screen.rows() - 1;
  options.key_bar = options.key_bar == 0 ? 1 : 0;
  if (options.key_bar == 0) {
    // Switching off copies the user screen's bottom row back over the bar and shows just that row;
    // the panels need no redraw.
    for (int column = 0; column < screen_columns; ++column)
      screen.buffer().at(column, last) = screen.userBuffer().at(column, last);
    screen.showRectangle({0, last, screen_columns, 1});
    transient.key_bar_drawn_set = key_bar_not_drawn;
    return Continuation::auto_save;
  }
  // Switching on paints nothing here. It only marks the bar as not drawn, so that no earlier drawn
  // state is taken as current.
  transient.key_bar_drawn_set = key_bar_not_drawn;
  // The bar needs the bottom row. A command line standing there moves up by one, from 24 to 23 on
  // a 25-row screen, and the panels are redrawn to suit; a command line elsewhere stays put.
  if (transient.command_line_row == last) {
    transient.command_line_row = static_cast<std::uint8_t>(last - 1);
    return Continuation::redraw_panels;
  }
  return Continuation::auto_save;
}

Continuation reRead(PanelContext& context) {
  PanelRecord& panel = context.panels.active();
  // A tree without a rebuild hook falls through to the ordinary re-read below.
  if (panel.mode() == panel_mode::tree && context.panels.hooks.rebuild_tree) {
    context.panels.hooks.rebuild_tree(panel);
    return Continuation::refresh_panels;
  }
  reReadActive(context.panels);
  return Continuation::refresh_panels;
}

Continuation infoMode(PanelContext& context) { return toggleMode(context, panel_mode::info); }

Continuation treeMode(PanelContext& context) {
  // The tree panel comes with the directory tree; until then Ctrl-Z does nothing.
  if (!context.panels.hooks.read_tree) return Continuation::auto_save;
  return toggleMode(context, panel_mode::tree);
}

Continuation parentDirectory(PanelContext& context) {
  goToParent(context.panels);
  return Continuation::refresh_panels;
}

Continuation childDirectory(PanelContext& context) {
  enterDirectory(context.panels);
  return Continuation::refresh_panels;
}

Continuation rootDirectory(PanelContext& context) {
  goToRoot(context.panels);
  return Continuation::refresh_panels;
}

Continuation quit(PanelContext& context) {
  return confirmQuit(context.dialogs) ? Continuation::quit : Continuation::auto_save;
}

// Works on the left panel whether or not it is active. The menu exists only during this call and
// fetches its keys through the callback, and the panels are refreshed whatever came of it.
Continuation leftDrive(PanelContext& context) {
  DriveMenu menu(context.panels, context.panels.left());
  menu.run([&context] { return context.keys.readKeyWithHelp(1).key; });
  return Continuation::refresh_panels;
}

Continuation rightDrive(PanelContext& context) {
  DriveMenu menu(context.panels, context.panels.right());
  menu.run([&context] { return context.keys.readKeyWithHelp(1).key; });
  return Continuation::refresh_panels;
}

// The mode is looked at when the command runs, so a call that arrives with another kind of panel
// active has no effect.
Continuation delayedTreeAction(PanelContext& context) {
  if (context.panels.active().mode() != panel_mode::tree) return Continuation::auto_save;
  return context.commands.run(CommandId::tree_enter);
}

}  // namespace panel_command

std::optional<KeyWord> speedSearchKey(PanelContext& context, KeyWord key) {
  PanelRecord& active = context.panels.active();
  // Any key other than an Alt character, or any key while no list or tree is visible, goes back
  // unchanged for normal handling.
  if (!visibleListOrTree(active) || !keys::altKeyCharacter(key)) return key;
  if (active.mode() == panel_mode::tree) {
    // Without a search hook the tree swallows the key: the empty result means there is nothing
    // left to handle.
    if (!context.panels.hooks.tree_speed_search) return std::nullopt;
    return context.panels.hooks.tree_speed_search(active, key);
  }
  SpeedSearch search(context.panels, active);
  return search.run(key, [&context] { return context.keys.readKeyWithHelp(11).key; });
}

void registerPanelCommands(CommandRegistry& registry, PanelContext& context) {
  auto add = [&](CommandId id, Continuation (*command)(PanelContext&)) {
    // The function pointer is copied because `command` is a parameter that ends with this call.
    // The context is held by reference, so every command sees its current state.
    registry.add(id, [command, &context] { return command(context); });
  };
  add(CommandId::cursor_up, &panel_command::cursorUp);
  add(CommandId::cursor_down, &panel_command::cursorDown);
  add(CommandId::cursor_left, &panel_command::cursorLeft);
  add(CommandId::cursor_right, &panel_command::cursorRight);
  add(CommandId::page_up, &panel_command::pageUp);
  add(CommandId::page_down, &panel_command::pageDown);
  add(CommandId::first_entry, &panel_command::firstEntry);
  add(CommandId::last_entry, &panel_command::lastEntry);
  add(CommandId::insert, &panel_command::insert);
  add(CommandId::select_group, &panel_command::selectGroup);
  add(CommandId::unselect_group, &panel_command::unselectGroup);
  add(CommandId::invert_group, &panel_command::invertGroup);
  add(CommandId::switch_panels, &panel_command::switchPanels);
  add(CommandId::enter, &panel_command::enter);
  add(CommandId::escape, &panel_command::escape);
  add(CommandId::restore_selection, &panel_command::restoreSelection);
  add(CommandId::all_panels_on_off, &panel_command::allPanelsOnOff);
  add(CommandId::passive_panel_on_off, &panel_command::passivePanelOnOff);
  add(CommandId::left_panel_on_off, &panel_command::leftPanelOnOff);
  add(CommandId::right_panel_on_off, &panel_command::rightPanelOnOff);
  add(CommandId::swap_panels, &panel_command::swapPanels);
  add(CommandId::key_bar_on_off, &panel_command::keyBarOnOff);
  add(CommandId::re_read, &panel_command::reRead);
  add(CommandId::info_mode, &panel_command::infoMode);
  add(CommandId::tree_mode, &panel_command::treeMode);
  add(CommandId::parent_directory, &panel_command::parentDirectory);
  add(CommandId::child_directory, &panel_command::childDirectory);
  add(CommandId::root_directory, &panel_command::rootDirectory);
  add(CommandId::quit, &panel_command::quit);
  add(CommandId::left_drive, &panel_command::leftDrive);
  add(CommandId::right_drive, &panel_command::rightDrive);
  add(CommandId::delayed_tree_action, &panel_command::delayedTreeAction);
}

}  // namespace dk

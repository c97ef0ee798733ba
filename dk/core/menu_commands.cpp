/*
 * Derives the checked and greyed items of each menu from the panels and options, runs the menu
 * bar, and registers the commands behind the menus. The bar gets its states through a callback
 * into menuStates, and a choice is turned into a command id and run through the registry. The last
 * choice is kept packed in the carry-over state, from which the bar can be reopened at the same
 * place. The Left and Right menus share one registration routine, which counts command ids up from
 * the first id of each side.
 */
#include "dk/core/menu_commands.h"

#include "dk/core/program.h"
#include "dk/core/settings_dialogs.h"
#include "dk/panels/panel_dialog_commands.h"

namespace dk {

namespace {

// Item numbers start at 1, so item 14 is states[13]; an item 0 would wrap to a huge index.
void disable(MenuStates& states, std::initializer_list<int> items) {
  for (const int item : items) states[static_cast<std::size_t>(item - 1)].enabled = false;
}

void check(MenuStates& states, int item, bool on) { states[static_cast<std::size_t>(item - 1)].checked = on; }

bool visibleFileList(const PanelRecord& panel) { return panel.isVisible() && panel.isFileList(); }

// A hidden panel has item 5 checked and none of the view items 1 to 4; its sort is not shown
// either, because that takes a visible file list.
MenuStates sideStates(Panels& panels, PanelRecord& panel) {
  MenuStates states{};
  const PanelRecord& other = panels.passiveOf(panel);
  if (!panel.isVisible()) {
    check(states, 5, true);
  } else {
    check(states, 1, panel.isFileList() && panel.isBrief());
    check(states, 2, panel.isFileList() && !panel.isBrief());
    check(states, 3, panel.mode() == panel_mode::info);
    check(states, 4, panel.mode() == panel_mode::tree);
  }
  // Sort values count from 0 and their items from 7, so sort 2 checks item 9. The cap keeps a
  // larger stored value on the unsorted item.
  if (visibleFileList(panel))
    check(states, 7 + std::min<int>(panel.settings().sort, panel_sort::unsorted), true);
  else
    disable(states, {14});
  // The tree item is greyed while the other panel visibly shows a tree.
  if (other.isVisible() && other.mode() == panel_mode::tree) disable(states, {4});
  return states;
}

// A toggle of an option byte: 1 when it was 0, 0 otherwise.
Continuation toggle(Program& program, std::uint8_t& option) {
  option = option == 0 ? 1 : 0;
  program.command_line.draw();
  return program.panels.active().isVisible() ? Continuation::refresh_panels : Continuation::show_screen;
}

// The commands of the Left and Right menus, for the panel of that side.
void registerSide(Program& program, bool right, CommandId first) {
  Panels& panels = program.panels;
  // The panel is looked up each time a command runs, not once at registration, so the commands act
  // on whichever record stands on that side at that moment.
  auto panel = [&panels, right]() -> PanelRecord& { return right ? panels.right() : panels.left(); };
  // Offsets 0 to 3 are the views, those from 4 the sorts, 9 the re-read and 10 the filter. The ids
  // of a side must stay consecutive in this order.
  auto id = [first](int offset) { return static_cast<CommandId>(static_cast<int>(first) + offset); };
  auto format = [&panels, panel](std::uint8_t value) {
    PanelRecord& p = panel();
    panels.setFormatAndSort(p, value, p.settings().sort);
    return Continuation::refresh_panels;
  };
  // Choosing the mode a panel already has only switches it on if it is hidden; a visible one just
  // gets the refresh.
  auto mode = [&panels, panel](std::uint8_t value) {
    PanelRecord& p = panel();
    if (p.mode() != value)
      panels.setMode(p, value);
    else if (!p.isVisible())
      panels.switchOnOff(p);
    return Continuation::refresh_panels;
  };
  CommandRegistry& commands = program.commands;
  commands.add(id(0), [format] { return format(panel_format::brief); });
  commands.add(id(1), [format] { return format(panel_format::full); });
  commands.add(id(2), [mode] { return mode(panel_mode::info); });
  commands.add(id(3), [mode, &panels] {
    // The tree panel comes with the directory tree.
    if (!panels.hooks.read_tree) return Continuation::auto_save;
    return mode(panel_mode::tree);
  });
  for (int sort = 0; sort <= panel_sort::unsorted; ++sort) {
    commands.add(id(4 + sort), [&panels, panel, sort] {
      PanelRecord& p = panel();
      // A file list keeps its format when the sort changes; a panel showing anything else gets the
      // full format.
      panels.setFormatAndSort(p, p.isFileList() ? p.settings().format : panel_format::full,
                              static_cast<std::uint8_t>(sort));
      return Continuation::refresh_panels;
    });
  }
  commands.add(id(9), [&program, &panels, panel] {
    PanelRecord& p = panel();
    // The active panel goes through the general re-read command and returns its continuation. The
    // other panel has its tree rebuilt at once, or is only marked so that it is read again later.
    if (panels.isActive(p)) return program.commands.run(CommandId::re_read);
    if (p.mode() == panel_mode::tree && panels.hooks.rebuild_tree)
      panels.hooks.rebuild_tree(p);
    else
      p.reread_needed = 1;
    return Continuation::refresh_panels;
  });
  commands.add(id(10), [&program, &panels, panel] {
    PanelRecord& p = panel();
    if (!visibleFileList(p)) return Continuation::auto_save;
    filterCommand(panels, program.dialogs, p);
    return Continuation::redraw_panels;
  });
}

}  // namespace

MenuStates menuStates(Program& program, int menu) {
  Panels& panels = program.panels;
  PanelRecord& active = panels.active();
  PanelRecord& passive = panels.passive();
  MenuStates states{};
  switch (menu) {
    case menu_number::left:
      return sideStates(panels, panels.left());
    case menu_number::right:
      return sideStates(panels, panels.right());
    case menu_number::files:
      if (!visibleFileList(active)) disable(states, {10, 12, 13, 14, 15});
      return states;
    case menu_number::commands:
      // Item 11 needs a visible file list on both sides, so the test of the passive panel below
      // can grey it too.
      if (!active.isVisible())
        disable(states, {9, 4, 11});
      else if (!active.isFileList())
        disable(states, {4, 11});
      if (!visibleFileList(passive)) disable(states, {11});
      if (!program.state.transient.ega) disable(states, {7});
      return states;
    case menu_number::options: {
      const OptionsBlock& o = program.state.options();
      check(states, 7, o.auto_menus != 0);
      check(states, 8, o.path_prompt != 0);
      check(states, 9, o.key_bar != 0);
      check(states, 10, o.full_screen != 0);
      check(states, 11, o.auto_directory_sizes != 0);
      check(states, 12, o.mini_status != 0);
      check(states, 13, o.clock != 0);
      check(states, 14, o.exec_flags != 0);
      return states;
    }
    default:
      return states;
  }
}

Continuation openMenuBar(Program& program, int menu, int item) {
  MenuBar bar(program.screen, program.key_reader, program.mouse,
              [&program](int m) { return menuStates(program, m); });
  const std::optional<MenuChoice> choice = bar.run(menu, item);
  // Done before the result is looked at, so the key bar is redrawn after a cancelled menu as well.
  program.key_bar.forceRedraw();
  if (!choice) return Continuation::menu_bar_line;
  // The menu goes into the low byte and the item into the high byte: menu 2, item 5 is stored as
  // 0x0502. A cancelled menu leaves the earlier choice in place.
  program.state.carryOver().last_menu_choice =
      static_cast<std::uint16_t>(choice->menu | choice->item << 8);
  return program.commands.run(commandOf(*choice));
}

void registerMenuCommands(Program& program) {
  CommandRegistry& commands = program.commands;
  commands.add(CommandId::menu_bar, [&program] {
    const bool right = program.state.transient.active_panel == &program.panels.right();
    return openMenuBar(program, right ? menu_number::right : menu_number::left, 0);
  });
  commands.add(CommandId::menu_bar_last, [&program] {
    const std::uint16_t last = program.state.carryOver().last_menu_choice;
    const int menu = last & 0xFF;
    const int item = last >> 8;
    // A stored menu out of range falls back to menu 1, and item 0 becomes 1 because 0 would open
    // the bar without a menu pulled down.
    return openMenuBar(program, menu < 1 || menu > menu_count ? 1 : menu, item == 0 ? 1 : item);
  });
  registerSide(program, false, CommandId::left_brief);
  registerSide(program, true, CommandId::right_brief);

  commands.add(CommandId::configuration_dialog, [&program] { return configurationDialog(program); });
  commands.add(CommandId::advanced_options_dialog, [&program] { return advancedOptionsDialog(program); });
  commands.add(CommandId::help, [&program] {
    program.openHelpWindow(0);
    return Continuation::auto_save;
  });
  // The toggles below keep a reference to this options block, so it must stay at the same address
  // as long as the commands are registered.
  OptionsBlock& o = program.state.options();
  commands.add(CommandId::toggle_auto_menus, [&program, &o] { return toggle(program, o.auto_menus); });
  commands.add(CommandId::toggle_path_prompt, [&program, &o] { return toggle(program, o.path_prompt); });
  commands.add(CommandId::toggle_mini_status, [&program, &o] { return toggle(program, o.mini_status); });
  commands.add(CommandId::toggle_clock, [&program, &o] { return toggle(program, o.clock); });
  commands.add(CommandId::toggle_memory_allocation, [&program, &o] { return toggle(program, o.exec_flags); });
  commands.add(CommandId::toggle_auto_directory_sizes, [&program, &o] {
    // The value is tested before it flips, so 0 means the option is being turned on; only then are
    // both panels marked for reading again.
    if (o.auto_directory_sizes == 0) {
      program.panels.left().reread_needed = 1;
      program.panels.right().reread_needed = 1;
    }
    return toggle(program, o.auto_directory_sizes);
  });
  commands.add(CommandId::toggle_full_screen, [&program, &o] {
    const int rows = program.screen.rows();
    // The user screen is put back first, because toggle draws the command line afterwards and that
    // must end up on top.
    program.screen.showUserScreenInRectangle(Rect{0, 0, screen_columns, rows - 1});
    return toggle(program, o.full_screen);
  });
}

}  // namespace dk

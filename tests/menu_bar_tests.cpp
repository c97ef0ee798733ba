// The menu bar on the simulated machine: item states for every panel mode,
// the keys of bar mode and of an open menu, shortcut keys, the Ctrl and
// Shift variants, the mouse, and items whose commands are not there.

#include "dk/core/menu_commands.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "dk/core/main_loop.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

// Plays keys, shift states and mouse events into a real main loop and notes which commands it
// runs. A test calls `record` first, then `choose` or `chooseHeld`, which need the recorded Quit
// to end the loop. Tests of item states ask `menuStates` directly and run no loop.
class MenuBarTest : public testing::ProgramOnSim {
 protected:
  std::unique_ptr<MainLoop> loop;
  // Commands in the order they ran, written by the handlers that `record` installs.
  std::vector<CommandId> ran;

  void SetUp() override {
    quietMainLoop();
    os.addFile("C:\\ALPHA.C", "x");
    os.addFile("C:\\BETA.TXT", "xx");
    os.addDirectory("C:\\WORK");
    startIn("C:\\");
    // The left panel is made visible and read, so a test starts with both panels on the screen and
    // both usable by the menus.
    panels->left().settings().visible = 1;
    panels->left().reread_needed = 1;
    panels->refresh();
    loop = std::make_unique<MainLoop>(program);
    program.mouse.initialise();
  }
  // Replaces the handlers of `ids` by ones that note which ran; Quit is
  // noted too and ends the loop.
  void record(std::initializer_list<CommandId> ids) {
    // Adding a handler for an id that has one replaces it, so the real command does not run. The
    // result `auto_save` lets the loop go on to the next key, whereas `quit` below ends it.
    for (CommandId id : ids)
      program.commands.add(id, [this, id] {
        ran.push_back(id);
        return Continuation::auto_save;
      });
    program.commands.add(CommandId::quit, [this] {
      ran.push_back(CommandId::quit);
      return Continuation::quit;
    });
  }
  // Runs the main loop over `steps` (each a key and the shift state held
  // while it is pressed), then F10; the commands the steps ran.
  std::vector<CommandId> chooseHeld(const std::vector<std::tuple<KeyWord, std::uint8_t>>& steps) {
    ran.clear();
    // Starts after whatever the test has already scripted, so keys or mouse events queued earlier
    // are read first.
    std::uint64_t moment = display.scriptEnd();
    for (auto [key, shift_state] : steps) {
      // The shift state changes 60 before its key arrives, so it is in force when the menu reads
      // the key.
      display.shiftAt(moment += 60, shift_state);
      display.keyAt(moment += 60, key);
    }
    // Shift keys are let go before the closing F10, which has to arrive as the plain key that
    // quits.
    display.shiftAt(moment += 60, 0);
    display.keyAt(moment += 60, keys::f10);
    EXPECT_EQ(loop->run(), Continuation::quit);
    EXPECT_FALSE(ran.empty());
    // The last entry is the Quit from the closing F10 and is dropped, so the result holds what the
    // steps chose. The test for empty guards `pop_back`, which must not be called on an empty
    // vector.
    if (!ran.empty()) ran.pop_back();
    return ran;
  }
  std::vector<CommandId> choose(std::initializer_list<KeyWord> keys) {
    std::vector<std::tuple<KeyWord, std::uint8_t>> steps;
    for (KeyWord k : keys) steps.emplace_back(k, 0);
    return chooseHeld(steps);
  }
  MenuStates states(int menu) { return menuStates(program, menu); }
  // Items are numbered from 1, as in a menu choice, while the state array counts from 0.
  static bool enabled(const MenuStates& s, int item) { return s[static_cast<std::size_t>(item - 1)].enabled; }
  static bool checked(const MenuStates& s, int item) { return s[static_cast<std::size_t>(item - 1)].checked; }
  // The numbers, counted from 1, of the items with a check mark. It looks through the whole array,
  // so a stray mark past the menu's last item would show up too.
  static std::vector<int> checks(const MenuStates& s) {
    std::vector<int> out;
    for (int i = 0; i < max_menu_items; ++i)
      if (s[static_cast<std::size_t>(i)].checked) out.push_back(i + 1);
    return out;
  }
  // The numbers of the disabled items among the first `count`. The caller gives the length of the
  // menu, because the slots after it say nothing about an item.
  static std::vector<int> disabled(const MenuStates& s, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
      if (!s[static_cast<std::size_t>(i)].enabled) out.push_back(i + 1);
    return out;
  }
};

TEST(MenuTables, HotLettersShortcutsAndBoxes) {
  // The hot letter is the first capital in the text: "resTore selection ^M" gives T and not the M
  // of the key name after it. A text without one gives 0.
  EXPECT_EQ(hotLetter("resTore selection ^M"), 'T');
  EXPECT_EQ(hotLetter(" fiLter..."), 'L');
  EXPECT_EQ(hotLetter(" eXtension"), 'X');
  EXPECT_EQ(hotLetter(""), 0);
  // Screen column and box width of the five menus from left to right. The menus are numbered from
  // 1, so both tables are read at `m - 1`.
  const int columns[] = {2, 10, 19, 31, 42};
  const int widths[] = {27, 30, 35, 34, 27};
  for (int m = 1; m <= menu_count; ++m) {
    const Menu& menu = menuOf(m);
    EXPECT_EQ(menu.column, columns[m - 1]);
    EXPECT_EQ(menu.width, widths[m - 1]);
    EXPECT_LE(static_cast<int>(menu.items.size()), max_menu_items);
    // Every item's hot letter is its own within the menu; texts fit the box.
    std::string letters;
    for (const MenuItem& item : menu.items) {
      // Separators have no text to choose by, so they take no part in the checks on letters and
      // width.
      if (item.separator()) continue;
      const char letter = hotLetter(item.text);
      ASSERT_NE(letter, 0) << item.text;
      // Two items with the same letter would leave the second out of reach of the keyboard letter,
      // so the letters met so far are collected and compared.
      EXPECT_EQ(letters.find(letter), std::string::npos) << item.text;
      letters += letter;
      // Four columns of the box are kept from text and key name. In a menu 27 wide the two
      // together may take at most 22 characters.
      EXPECT_LT(item.text.size() + item.key.size(), static_cast<std::size_t>(menu.width - 4)) << item.text;
    }
  }
  // `items` counts from 0, so index 4 is the fifth item, On/Off, and index 14 the fifteenth, the
  // drive item.
  EXPECT_EQ(menuOf(5).items[4].key, "Ctrl-F2");
  EXPECT_EQ(menuOf(5).items[14].key, "Alt-F2");
  EXPECT_EQ(menuOf(1).items[4].key, "Ctrl-F1");
  // The Files menu's variants of Copy.
  EXPECT_EQ(commandOf({2, 5, MenuVariant::plain}), CommandId::copy);
  // A choice is menu, item and variant: menu 2, item 5 is Copy, and Ctrl or Shift held turns it
  // into a related command.
  EXPECT_EQ(commandOf({2, 5, MenuVariant::ctrl}), CommandId::copy_current);
  EXPECT_EQ(commandOf({2, 5, MenuVariant::shift}), CommandId::copy_by_name);
  EXPECT_EQ(commandOf({2, 6, MenuVariant::shift}), CommandId::move_by_name);
  EXPECT_EQ(commandOf({2, 17, MenuVariant::ctrl}), CommandId::quit);  // no variants below the first eight
  EXPECT_EQ(commandOf({2, 9, MenuVariant::plain}), no_command);       // a separator
  EXPECT_EQ(commandOf({5, 1, MenuVariant::plain}), CommandId::right_brief);
}

TEST_F(MenuBarTest, SideMenuMarksForEachPanelMode) {
  PanelRecord& left = panels->left();
  struct Case {
    const char* what;
    std::uint8_t visible, mode, format, sort;
    std::vector<int> checks;
    std::vector<int> disabled;
  };
  // The format marks item 1 or 2 and the sort order marks item 7 plus its value, so size order, 3,
  // marks item 10. Sort 200 is out of range and marks item 11, Unsorted. Info, tree and hidden
  // panels mark their one item, show no sort mark, and have the filter, item 14, disabled.
  const Case cases[] = {
      {"brief by name", 1, panel_mode::file_list, 0, 0, {1, 7}, {}},
      {"full by size", 1, panel_mode::file_list, 1, 3, {2, 10}, {}},
      {"full, sort 200", 1, panel_mode::file_list, 1, 200, {2, 11}, {}},
      {"info", 1, panel_mode::info, 1, 0, {3}, {14}},
      {"tree", 1, panel_mode::tree, 1, 0, {4}, {14}},
      {"hidden", 0, panel_mode::file_list, 0, 1, {5}, {14}},
      {"hidden tree", 0, panel_mode::tree, 0, 1, {5}, {14}},
  };
  for (const Case& c : cases) {
    left.settings().visible = c.visible;
    left.settings().mode = c.mode;
    left.settings().format = c.format;
    left.settings().sort = c.sort;
    const MenuStates s = states(menu_number::left);
    EXPECT_EQ(checks(s), c.checks) << c.what;
    EXPECT_EQ(disabled(s, 15), c.disabled) << c.what;
  }
  // Tree is disabled on the side whose other panel is a visible tree.
  left.settings() = panels->right().settings();
  // The left panel is a visible tree here, so item 4 of the Right menu is disabled. Hiding the
  // left panel frees it again, though its mode is still tree.
  left.settings().visible = 1;
  left.settings().mode = panel_mode::tree;
  EXPECT_EQ(disabled(states(menu_number::right), 15), std::vector<int>{4});
  left.settings().visible = 0;
  EXPECT_TRUE(enabled(states(menu_number::right), 4));
}

TEST_F(MenuBarTest, FilesAndCommandsMenusFollowTheActiveAndOtherPanel) {
  PanelRecord& active = panels->active();
  PanelRecord& passive = panels->passive();
  EXPECT_EQ(disabled(states(menu_number::files), 17), std::vector<int>{});
  // Item 7 of the Commands menu depends on the display adapter, so the expected list is built from
  // the same flag that the menu reads.
  const std::vector<int> no_ega_item = state.transient.ega ? std::vector<int>{} : std::vector<int>{7};
  EXPECT_EQ(disabled(states(menu_number::commands), 13), no_ega_item);

  // Without a file list in the active panel the Files items that work on a group of files have
  // nothing to act on.
  active.settings().mode = panel_mode::info;
  EXPECT_EQ(disabled(states(menu_number::files), 17), (std::vector<int>{10, 12, 13, 14, 15}));
  std::vector<int> expected = {4, 11};
  if (!state.transient.ega) expected = {4, 7, 11};
  EXPECT_EQ(disabled(states(menu_number::commands), 13), expected);

  active.settings().mode = panel_mode::file_list;
  active.settings().visible = 0;
  EXPECT_EQ(disabled(states(menu_number::files), 17), (std::vector<int>{10, 12, 13, 14, 15}));
  // A hidden active panel disables item 9 as well, which stays enabled for a visible info panel.
  expected = state.transient.ega ? std::vector<int>{4, 9, 11} : std::vector<int>{4, 7, 9, 11};
  EXPECT_EQ(disabled(states(menu_number::commands), 13), expected);

  active.settings().visible = 1;
  // With the other panel hidden and the active one a visible file list, item 11 alone goes, apart
  // from the item that depends on the adapter.
  passive.settings().visible = 0;
  expected = state.transient.ega ? std::vector<int>{11} : std::vector<int>{7, 11};
  EXPECT_EQ(disabled(states(menu_number::commands), 13), expected);
  // Clearing the flag by hand checks item 7 in the same way on any simulated adapter.
  state.transient.ega = 0;
  EXPECT_FALSE(enabled(states(menu_number::commands), 7));
}

TEST_F(MenuBarTest, OptionsMenuChecksEachOption) {
  OptionsBlock& o = state.options();
  // Zeroes the options behind the check marks, so that no default setting can add one.
  o.auto_menus = o.path_prompt = o.key_bar = o.full_screen = o.auto_directory_sizes = o.mini_status = o.clock =
      o.exec_flags = 0;
  EXPECT_EQ(checks(states(menu_number::options)), std::vector<int>{});
  o.key_bar = 1;
  // Values other than 1 count as on: 7 and 0x7F give a check mark just as 1 does. Three options
  // set give three marks.
  o.clock = 7;
  o.exec_flags = 0x7F;
  EXPECT_EQ(checks(states(menu_number::options)), (std::vector<int>{9, 13, 14}));
}

TEST_F(MenuBarTest, EscClosesTheBarAndTheTopRowComesBack) {
  record({});
  state.carryOver().last_menu_choice = 1;  // as the first start leaves it
  (void)choose({});
  // Taken after a run of the loop with no steps, so the screen has been drawn once and the row
  // holds what the menu bar has to give back.
  const std::string top = display.rowText(0);
  // One Esc in an open menu closes the menu and the bar together. The F10 that `chooseHeld` adds
  // then reaches the main loop and quits.
  EXPECT_EQ(choose({keys::f9, keys::down, keys::esc}), std::vector<CommandId>{});
  EXPECT_EQ(display.rowText(0), top);
  EXPECT_EQ(state.carryOver().last_menu_choice, 1);  // nothing chosen: the last choice stays
}

TEST_F(MenuBarTest, PressingTInTheFilesMenuRestoresTheSelection) {
  // F9 starts on the Right menu. Right wraps to Left and a second Right reaches Files. The key
  // word 0x1474 has the scan code 14h in its high byte and the character t, 74h, in its low byte.
  record({CommandId::restore_selection});
  EXPECT_EQ(choose({keys::f9, keys::right, keys::right, keys::down, 0x1474}),  // F9 Right Right Down t
            std::vector<CommandId>{CommandId::restore_selection});
  // The last choice keeps the menu in the low byte and the item in the high byte: menu 2 and item
  // 15 give 0x0F02.
  EXPECT_EQ(state.carryOver().last_menu_choice, 2 | 15 << 8);
  // Shift-F10 opens the Files menu on that item again.
  EXPECT_EQ(choose({keys::shift_f10, keys::enter}), std::vector<CommandId>{CommandId::restore_selection});
}

TEST_F(MenuBarTest, ShortcutKeysChooseTheirItems) {
  using C = CommandId;
  record({C::right_panel_on_off, C::left_drive, C::key_bar_on_off, C::save_setup, C::invert_group, C::swap_panels,
          C::find_file, C::directory_tree, C::view});
  struct Case {
    std::vector<KeyWord> keys;
    std::vector<CommandId> ran;
  };
  // From F9 on the Right menu, `r` leads to Left and `r, r` to Files, while `l` leads to Options
  // and `l, l` to Commands. `d` pulls the menu down.
  const KeyWord f9 = keys::f9, r = keys::right, l = keys::left, d = keys::down;
  // A shortcut works inside an open menu if one of that menu's items carries it. In the first case
  // Ctrl-F1 is ignored and the menu stays open, so the Ctrl-F2 after it can still choose.
  const Case cases[] = {
      {{f9, d, keys::ctrl_f1, keys::ctrl_f2}, {C::right_panel_on_off}},  // Ctrl-F1 means nothing in the Right menu
      {{f9, r, d, keys::alt_f1}, {C::left_drive}},
      {{f9, l, d, keys::ctrl_b}, {C::key_bar_on_off}},
      {{f9, l, d, keys::shift_f9}, {C::save_setup}},
      {{f9, r, r, d, keys::gray_star}, {C::invert_group}},
      {{f9, r, r, d, keys::f3}, {C::view}},
      {{f9, l, l, d, keys::ctrl_u}, {C::swap_panels}},
      {{f9, l, l, d, keys::alt_f7}, {C::find_file}},
      {{f9, l, l, d, 0x1474}, {C::directory_tree}},  // "t": the hot letter of Tree
      {{f9, l, l, d, keys::f10}, {}},                // F10 closes the Commands menu
  };
  for (const Case& c : cases) {
    std::vector<std::tuple<KeyWord, std::uint8_t>> steps;
    for (KeyWord k : c.keys) steps.emplace_back(k, 0);
    EXPECT_EQ(chooseHeld(steps), c.ran) << c.keys.back();
  }
  // F10 in the Files menu is its Quit item.
  display.keys({f9, r, r, d, keys::f10});
  // This part runs the loop itself, because `chooseHeld` drops the last Quit, the very command
  // expected here, and would leave its own closing F10 unread in the script.
  ran.clear();
  EXPECT_EQ(loop->run(), Continuation::quit);
  EXPECT_EQ(ran, std::vector<CommandId>{C::quit});
}

TEST_F(MenuBarTest, CtrlOrShiftHeldWhileChoosingCopy) {
  record({CommandId::copy, CommandId::copy_current, CommandId::copy_by_name, CommandId::move_current});
  // The first Down opens the menu on its first item and the next four go to the fifth, so five
  // presses put the cursor on Copy.
  const KeyWord f9 = keys::f9, r = keys::right, d = keys::down;
  // Copy is the Files menu's fifth item.
  EXPECT_EQ(chooseHeld({{f9, 0}, {r, 0}, {r, 0}, {d, 0}, {d, 0}, {d, 0}, {d, 0}, {d, 0}, {keys::enter, 0}}),
            std::vector<CommandId>{CommandId::copy});
  // The held key selects the variant, however the item is chosen: by Enter here, by the letter C
  // with Shift next, and by the shortcut F6 with Ctrl last. For this the shift state goes with the
  // last step alone.
  EXPECT_EQ(chooseHeld({{f9, 0}, {r, 0}, {r, 0}, {d, 0}, {d, 0}, {d, 0}, {d, 0}, {d, 0}, {keys::ctrl_enter, shift::ctrl}}),
            std::vector<CommandId>{CommandId::copy_current});
  EXPECT_EQ(chooseHeld({{f9, 0}, {r, 0}, {r, 0}, {d, 0}, {0x2E43, shift::left_shift}}),  // Shift-C
            std::vector<CommandId>{CommandId::copy_by_name});
  EXPECT_EQ(chooseHeld({{f9, 0}, {r, 0}, {r, 0}, {d, 0}, {keys::f6, shift::ctrl}}),
            std::vector<CommandId>{CommandId::move_current});
}

TEST_F(MenuBarTest, NavigationSkipsSeparatorsAndDisabledItemsAndWraps) {
  using C = CommandId;
  record({C::help, C::delete_entries, C::restore_selection, C::right_drive, C::left_drive, C::right_brief,
          C::left_brief, C::left_filter});
  // Info mode in the active panel disables items 10 and 12 to 15 of the Files menu, which gives
  // the navigation cases a stretch of items to jump over.
  panels->active().settings().mode = panel_mode::info;  // the group items are disabled
  const KeyWord f9 = keys::f9, r = keys::right, l = keys::left, d = keys::down, u = keys::up, e = keys::enter;
  struct Case {
    std::vector<KeyWord> keys;
    std::vector<CommandId> ran;
  };
  // Cases that end in Esc choose nothing: a disabled item's letter leaves the menu open, and a
  // letter that no title has leaves the bar as it was, so Esc is needed before the closing F10.
  const Case cases[] = {
      {{f9, r, r, d, keys::end, keys::home, e}, {C::help}},
      // Up from Quit passes the disabled group items and the separators to Delete.
      {{f9, r, r, d, keys::page_down, u, e}, {C::delete_entries}},
      {{f9, r, r, d, 0x1474, keys::esc}, {}},  // "t": resTore selection is disabled
      {{f9, d, keys::page_down, e}, {C::right_drive}},
      {{f9, d, r, e}, {C::left_brief}},       // Right wraps to the Left menu
      {{f9, r, d, l, e}, {C::right_brief}},   // Left wraps to the Right menu
      {{f9, r, d, 0x266C}, {C::left_filter}},  // "l" chooses fiLter...
      {{f9, 0x1675, keys::esc}, {}},           // "u" in bar mode pulls nothing down
      {{f9, 0x2166, e}, {C::help}},            // "f" in bar mode pulls the Files menu down
      {{f9, d, keys::alt_alone, d, e}, {C::right_brief}},  // Alt alone returns to the bar
  };
  for (const Case& c : cases) {
    std::vector<std::tuple<KeyWord, std::uint8_t>> steps;
    for (KeyWord k : c.keys) steps.emplace_back(k, 0);
    EXPECT_EQ(chooseHeld(steps), c.ran) << c.keys.size();
  }
  // Up from Help wraps to Quit.
  display.keys({f9, r, r, d, u, e});
  // Quit is the expected command, so the loop is run directly here too, without the helper that
  // would drop it.
  ran.clear();
  EXPECT_EQ(loop->run(), Continuation::quit);
  EXPECT_EQ(ran, std::vector<CommandId>{C::quit});
}

TEST_F(MenuBarTest, AnItemWhoseCommandIsNotThereIsDrawnAndDoesNothing) {
  // Every item has its command now: one is taken away again.
  program.commands.add(CommandId::edit_menu_file, {});
  // An empty handler counts as no command, which is the state this test needs.
  ASSERT_FALSE(program.commands.has(CommandId::edit_menu_file));
  record({});
  (void)choose({});
  // Built by a lambda that is called on the spot, so the list can be const. It holds the whole
  // screen without a menu, to compare with once the bar has closed.
  const std::vector<std::string> before = [&] {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(display.rowText(row));
    return rows;
  }();
  // These keys open the Commands menu and stay in the script. The `choose` below adds its key
  // after them, so the state of the item can be checked in between without running the loop.
  display.keys({keys::f9, keys::left, keys::left, keys::down});
  // Menu file edit is the thirteenth item (row 14) and enabled.
  ASSERT_TRUE(menuStates(program, menu_number::commands)[12].enabled);
  EXPECT_EQ(choose({0x326D}), std::vector<CommandId>{});  // "m"
  // Choosing the item closes the menu and gives back the screen under it, even though no command
  // follows.
  for (int row = 0; row < 25; ++row) EXPECT_EQ(display.rowText(row), before[static_cast<std::size_t>(row)]) << row;
  // The choice is stored although nothing ran: menu 3 and item 13 give 0x0D03.
  EXPECT_EQ(state.carryOver().last_menu_choice, 3 | 13 << 8);
}

TEST_F(MenuBarTest, TheOpenMenuIsDrawnWithMarksAndDisabledItems) {
  // A hidden left panel gives the Left menu both things to look at: a check mark on On/Off and a
  // disabled filter.
  panels->left().settings().visible = 0;
  std::vector<std::string> rows;
  std::vector<std::uint8_t> title_attributes;
  record({});
  // Watch the screen while the Left menu is open: a key that does nothing.
  program.key_reader.hooks().show_key_bar = [&](int) {
    // The loop returns after the menu has gone, so the picture has to be taken from a hook called
    // in between. "Brief" in row 2 says that the Left menu is down, and the test for empty keeps
    // the first picture taken.
    if (display.rowText(2).find("Brief") != std::string::npos && rows.empty())
    {
      for (int row = 0; row < 20; ++row) rows.push_back(display.rowText(row));
      // Columns 2 and 9 are the first and last cells of the selected title, and 1 and 10 lie just
      // outside it, so the edges of the highlight are checked on both sides.
      for (int column : {1, 2, 9, 10}) title_attributes.push_back(display.shown().at(column, 0).attribute);
    }
  };
  (void)choose({keys::f9, keys::right, keys::down, keys::esc});
  // Stops here if the hook took no picture, because the lines below index into `rows`.
  ASSERT_EQ(rows.size(), 20u);
  // The frame is in code page 437 double lines: a corner, 25 line characters and a corner make the
  // menu's width of 27, starting at its column 2.
  EXPECT_EQ(rows[1].substr(2, 27), "\xC9" + std::string(25, '\xCD') + "\xBB");
  // Item n stands in screen row n + 1, so On/Off, item 5, is in row 6. FBh is the check mark
  // before its text.
  EXPECT_EQ(rows[6].substr(2, 27), "\xBA \xFBOn/Off         Ctrl-F1 \xBA");  // the hidden panel's check mark
  EXPECT_EQ(rows[15].substr(2, 27), "\xBA- fiLter...              \xBA");      // disabled
  // Item 6 is a separator: a single line, joined to the double frame at both ends.
  EXPECT_EQ(rows[7].substr(2, 27), "\xC7" + std::string(25, '\xC4') + "\xB6");
  EXPECT_EQ(rows[0].substr(0, 12), "    Left    ");
  // The selected title and its item colours.
  const std::uint8_t plain = screen.attributeOfRole(colour_role::menu_bar);
  const std::uint8_t selected = screen.attributeOfRole(colour_role::menu_bar_selected);
  EXPECT_EQ(title_attributes, (std::vector<std::uint8_t>{plain, selected, selected, plain}));
}

TEST_F(MenuBarTest, TheMouseSelectsTitlesAndItemsAndChoosesOnRelease) {
  using C = CommandId;
  record({C::copy, C::copy_current, C::copy_by_name, C::help, C::directory_tree, C::right_re_read});
  using Step = std::tuple<int, int, std::uint8_t>;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<KeyWord> keys_after;
    std::vector<CommandId> ran;
  };
  const std::uint8_t left = mouse_button::left, middle = mouse_button::middle, right = mouse_button::right;
  // Row 0 has the titles and item n lies in row n + 1, so a release in row 6 of the Files menu is
  // Copy, item 5. Row 10 is the separator, item 9, and column 10 is the left frame of that menu.
  // The button used stands for the held key: left plain, middle Ctrl, right Shift.
  const Case cases[] = {
      {"press on Files, drag to Copy", {{12, 0, left}, {12, 3, left}, {12, 6, left}, {12, 6, 0}}, {}, {C::copy}},
      {"the middle button: Ctrl", {{12, 0, middle}, {14, 6, middle}, {14, 6, 0}}, {}, {C::copy_current}},
      {"the right button: Shift", {{12, 0, right}, {14, 6, right}, {14, 6, 0}}, {}, {C::copy_by_name}},
      {"across the titles to Tree", {{4, 0, left}, {12, 0, left}, {25, 0, left}, {25, 2, left}, {25, 2, 0}},
       {},
       {C::directory_tree}},
      {"released on row 0: the first item, then keys", {{12, 0, left}, {13, 0, 0}}, {keys::enter}, {C::help}},
      {"released outside the menu", {{12, 0, left}, {12, 6, left}, {70, 20, left}, {70, 20, 0}}, {}, {}},
      {"released on a separator", {{12, 0, left}, {12, 10, left}, {12, 10, 0}}, {}, {}},
      {"released on the frame", {{12, 0, left}, {10, 6, left}, {10, 6, 0}}, {}, {}},
      {"the Right title's area reaches the last column", {{79, 0, left}, {50, 14, left}, {50, 14, 0}}, {}, {C::right_re_read}},
  };
  for (const Case& c : cases) {
    // Each case is placed after the events of the case before, which the loop has used up by then.
    std::uint64_t moment = display.scriptEnd();
    for (auto [column, row, buttons] : c.steps) display.mouseAt(moment += 60, column, row, buttons);
    std::vector<std::tuple<KeyWord, std::uint8_t>> keys_after;
    for (KeyWord k : c.keys_after) keys_after.emplace_back(k, 0);
    // The keys come after the mouse steps in the script. After a release on a title the menu is
    // still open, and Enter chooses in it. After the other releases it has closed, so the added
    // F10 quits.
    EXPECT_EQ(chooseHeld(keys_after), c.ran) << c.what;
  }
}

TEST_F(MenuBarTest, EveryMenuOnA25LineScreenInEveryPanelMode) {
  record({});
  // The comparisons below go over exactly 25 rows, so another screen size would leave rows
  // unchecked.
  ASSERT_EQ(screen.rows(), 25);
  const std::uint8_t modes[] = {panel_mode::file_list, panel_mode::info, panel_mode::tree};
  // Two visibilities, three modes, five menus and two ways to close make 60 passes through an open
  // menu.
  for (std::uint8_t visible : {std::uint8_t{0}, std::uint8_t{1}}) {
    for (std::uint8_t mode : modes) {
      panels->left().settings().mode = mode;
      panels->left().settings().visible = visible;
      (void)choose({});
      // Taken anew for each panel mode, since the panels under the menu look different in each.
      std::vector<std::string> before;
      for (int row = 0; row < 25; ++row) before.push_back(display.rowText(row));
      for (int menu = 0; menu < menu_count; ++menu) {
        // Down opens it; every close key of an open menu and of the bar.
        for (KeyWord close : {keys::esc, keys::alt_alone}) {
          std::vector<KeyWord> keys = {keys::f9};
          // The first menu reached is Right, where F9 starts, and each further Right goes one on,
          // so `menu` from 0 to 4 covers the five menus once.
          for (int i = 0; i < menu; ++i) keys.push_back(keys::right);
          keys.push_back(keys::down);
          // End and Page Up go to both ends of the list, so the bottom of a long menu is drawn
          // before the menu is closed.
          keys.push_back(keys::end);
          keys.push_back(keys::page_up);
          keys.push_back(close);
          // Alt alone goes back from the menu to the bar, so F10 is needed to close the bar.
          // Without it the F10 added by `chooseHeld` would close the bar and nothing would quit.
          // Esc closes both in one step.
          if (close == keys::alt_alone) keys.push_back(keys::f10);
          std::vector<std::tuple<KeyWord, std::uint8_t>> steps;
          for (KeyWord k : keys) steps.emplace_back(k, 0);
          EXPECT_EQ(chooseHeld(steps), std::vector<CommandId>{}) << menu;
          for (int row = 0; row < 25; ++row)
            EXPECT_EQ(display.rowText(row), before[static_cast<std::size_t>(row)]) << menu << " row " << row;
        }
      }
    }
  }
}

TEST_F(MenuBarTest, AltPressedAndReleasedAloneOpensTheBarWhereTheOptionIsOn) {
  record({CommandId::right_brief, CommandId::left_brief});
  // Alt goes down and comes up again with no key between, which is what counts as Alt alone. The
  // events go to the end of the script, ahead of the keys that the next `choose` adds.
  auto altAlone = [this] {
    std::uint64_t moment = display.scriptEnd();
    display.shiftAt(moment += 10, shift::alt);
    display.shiftAt(moment += 10, 0);
  };
  state.options().alt_alone_selects_menu = 1;
  altAlone();
  // Alt has opened the bar on the Right menu, as F9 does, so Down pulls that menu down and Enter
  // takes its first item.
  EXPECT_EQ(chooseHeld({{keys::down, 0}, {keys::enter, 0}}), std::vector<CommandId>{CommandId::right_brief});
  // Alt alone in an open menu goes back to the bar; again there closes it.
  altAlone();
  // Three Alt presses take part here: the one before this line opens the bar, Down pulls the menu
  // down, the second goes back to the bar and the third closes it. The closing F10 then quits from
  // the panels.
  display.keyAt(display.scriptEnd() + 60, keys::down);
  altAlone();
  altAlone();
  EXPECT_EQ(choose({}), std::vector<CommandId>{});
  // With the option off Alt alone does nothing: Down moves the panel cursor.
  state.options().alt_alone_selects_menu = 0;
  altAlone();
  // If the bar had opened, Down would have pulled a menu down and the closing F10 would have
  // closed it instead of quitting.
  EXPECT_EQ(choose({keys::down}), std::vector<CommandId>{});
}

}  // namespace
}  // namespace dk

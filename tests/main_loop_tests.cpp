#include "dk/core/main_loop.h"

#include <gtest/gtest.h>

#include <tuple>

#include "dk/data/panel_keys.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

class MainLoopTest : public testing::ProgramOnSim {
 protected:
  Mouse& mouse = program.mouse;
  std::unique_ptr<MainLoop> loop;
  std::string typedLine() const { return program.command_line.typed(); }

  void SetUp() override {
    quietMainLoop();
    loop = std::make_unique<MainLoop>(program);
    mouse.initialise();
  }
  // Mouse events 60 ms apart, from now on.
  void mouseSteps(std::initializer_list<std::tuple<int, int, std::uint8_t>> steps) {
    std::uint64_t moment = clock.now();
    for (auto [column, row, buttons] : steps) display.mouseAt(moment += 60, column, row, buttons);
  }
  Continuation runKeysLater(std::initializer_list<KeyWord> keys) {
    std::uint64_t moment = display.scriptEnd();
    for (KeyWord k : keys) display.keyAt(moment += 60, k);
    display.keyAt(moment += 60, keys::f10);
    display.keyAt(moment += 60, keys::enter);
    return loop->run();
  }
  // Runs the loop over the keys, then F10 and Yes.
  Continuation runKeys(std::initializer_list<KeyWord> keys) {
    display.keys(keys);
    display.keys({keys::f10, keys::enter});
    return loop->run();
  }
};

TEST_F(MainLoopTest, TheTableIsTriedInTheOrderOfThePanelModeTable) {
  KeyTable<CommandId> table = panelModeKeys();
  EXPECT_EQ(*findCommand(keys::tab, table), CommandId::switch_panels);
  EXPECT_NE(*findCommand(0x1709, table), CommandId::switch_panels);  // Ctrl-I is not Tab
  EXPECT_EQ(*findCommand(0x320D, table), CommandId::restore_selection);  // Ctrl-M
  EXPECT_EQ(*findCommand(keys::enter, table), CommandId::enter);
  EXPECT_EQ(*findCommand(keys::esc, table), CommandId::escape);
  EXPECT_NE(*findCommand(0x1A1B, table), CommandId::escape);  // Ctrl-[
  EXPECT_EQ(findCommand(0x5400, table), nullptr);                  // Shift-F1 does nothing
  EXPECT_EQ(findCommand(0x1E00, table), nullptr);                  // Alt-A: speed search, not the table
}

TEST_F(MainLoopTest, QuitsOnF10AfterTheQuestion) {
  startIn("C:\\");
  EXPECT_EQ(runKeys({}), Continuation::quit);
}

TEST_F(MainLoopTest, AGivenUpCriticalErrorDoesNotSilenceTheNextCommand) {
  startIn("C:\\");
  state.transient.critical_error_happened = 1;  // the last command gave up on a critical error
  os.addFile("C:\\NEW.TXT", "x");
  EXPECT_EQ(runKeys({keys::ctrl_r}), Continuation::quit);
  EXPECT_EQ(state.transient.critical_error_happened, 0);
  EXPECT_EQ(cursorName(panels->active()), "new.txt");
}

TEST_F(MainLoopTest, TabCtrlOAndCtrlU) {
  os.addDirectory("C:\\WORK");
  startIn("C:\\");
  panels->left().settings().visible = 1;
  ASSERT_TRUE(panels->isRight(panels->active()));
  runKeys({keys::tab});
  EXPECT_FALSE(panels->isRight(panels->active()));
  EXPECT_EQ(state.options().right_panel_active, 0);
  runKeys({keys::ctrl_o});
  EXPECT_FALSE(panels->left().isVisible());
  EXPECT_FALSE(panels->right().isVisible());
  runKeys({keys::ctrl_o});
  EXPECT_TRUE(panels->left().isVisible());
  EXPECT_TRUE(panels->right().isVisible());
  PanelRecord* active = &panels->active();
  panels->left().settings().format = 1;
  runKeys({keys::ctrl_u});
  EXPECT_TRUE(panels->isRight(panels->active()));
  EXPECT_EQ(panels->right().settings().format, 1);
  (void)active;
}

TEST_F(MainLoopTest, EnterIntoADirectoryAndBackLandsOnIt) {
  os.addDirectory("C:\\ALPHA");
  os.addDirectory("C:\\BETA");
  os.addFile("C:\\BETA\\NOTE.TXT");
  startIn("C:\\");
  runKeys({keys::down, keys::enter});
  EXPECT_EQ(panels->active().path(), "C:\\BETA");
  EXPECT_NE(display.rowText(0).find("C:\\BETA"), std::string::npos);
  runKeys({keys::enter});  // on ".."
  EXPECT_EQ(panels->active().path(), "C:\\");
  EXPECT_EQ(cursorName(panels->active()), "BETA");
}

TEST_F(MainLoopTest, CtrlLShowsTheInfoPanelOnThePassiveSide) {
  os.addFile("C:\\A.TXT", "12345");
  startIn("C:\\");
  runKeys({keys::ctrl_l});
  EXPECT_TRUE(panels->left().isVisible());
  EXPECT_EQ(panels->left().mode(), panel_mode::info);
  bool seen = false;
  for (int row = 0; row < 25; ++row)
    seen = seen || display.rowText(row).find("No `dirinfo' file in this directory") != std::string::npos;
  EXPECT_TRUE(seen);
  runKeys({keys::ctrl_l});
  EXPECT_EQ(panels->left().mode(), panel_mode::file_list);
}

TEST_F(MainLoopTest, TypedCharactersGoToTheCommandLineAndEscClearsThem) {
  startIn("C:\\");
  runKeys({0x2064, 0x1769, 0x1372});  // "dir"
  EXPECT_EQ(typedLine(), "dir");
  EXPECT_NE(display.rowText(23).find("C:\\>dir"), std::string::npos);
  runKeys({keys::esc});
  EXPECT_EQ(typedLine(), "");
}

TEST_F(MainLoopTest, MouseClickMovesTheCursorAndADoubleClickEnters) {
  os.addDirectory("C:\\ALPHA");
  os.addDirectory("C:\\BETA");
  startIn("C:\\");
  mouseSteps({{45, 3, mouse_button::left}, {45, 3, 0}});
  runKeysLater({});
  EXPECT_EQ(cursorName(panels->active()), "BETA");
  clock.advance(1000);
  mouseSteps({{45, 2, mouse_button::left}, {45, 2, 0}, {45, 2, mouse_button::left}, {45, 2, 0}});
  runKeysLater({});
  EXPECT_EQ(panels->active().path(), "C:\\ALPHA");
}

TEST_F(MainLoopTest, RightDragSelectsFiveFiles) {
  for (int i = 0; i < 8; ++i) os.addFile("C:\\F" + std::to_string(i) + ".TXT", "x");
  startIn("C:\\");
  mouseSteps({{45, 2, mouse_button::right},
              {45, 3, mouse_button::right},
              {45, 4, mouse_button::right},
              {45, 5, mouse_button::right},
              {45, 6, mouse_button::right},
              {45, 6, 0}});
  runKeysLater({});
  int selected = 0;
  for (const FileEntry& e : panels->active().shownEntries()) selected += e.isSelected() ? 1 : 0;
  EXPECT_EQ(selected, 5);
  EXPECT_NE(display.rowText(21).find("5 bytes in 5 selected files"), std::string::npos);
}

// Each right-button drag starts afresh once the button was released: its
// first entry decides whether it selects or unselects.
TEST_F(MainLoopTest, EachRightDragStartsAfreshAfterTheRelease) {
  using Step = std::tuple<int, int, std::uint8_t>;
  constexpr std::uint8_t held = mouse_button::right;
  struct Case {
    const char* what;
    std::vector<Step> steps;  // on the right panel's first column; row 2 is the first entry
    std::vector<int> selected;
  };
  const Case cases[] = {
      {"two single right clicks select the two entries only",
       {{45, 3, held}, {45, 3, 0}, {45, 10, held}, {45, 10, 0}},
       {1, 8}},
      {"a second drag over selected entries unselects them",
       {{45, 5, held}, {45, 6, held}, {45, 7, held}, {45, 8, held}, {45, 9, held}, {45, 9, 0},
        {45, 6, held}, {45, 7, held}, {45, 8, held}, {45, 8, 0}},
       {3, 7}},
      {"a drag from a selected entry unselects, the next click selects again",
       {{45, 4, held}, {45, 4, 0}, {45, 4, held}, {45, 5, held}, {45, 5, 0}, {45, 6, held}, {45, 6, 0}},
       {4}},
  };
  for (int i = 0; i < 16; ++i) os.addFile("C:\\F" + std::to_string(10 + i) + ".TXT", "x");
  startIn("C:\\");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (FileEntry& e : panels->active().entries) e.attributes &= static_cast<std::uint8_t>(~entry_mark::selected);
    std::uint64_t moment = std::max(clock.now(), display.scriptEnd());
    for (auto [column, row, buttons] : c.steps) display.mouseAt(moment += 60, column, row, buttons);
    runKeysLater({});
    std::vector<int> selected;
    const auto entries = panels->active().shownEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].isSelected()) selected.push_back(static_cast<int>(i));
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(panels->drag_state, 0);
  }
}

// What the display shows, characters and attributes.
std::vector<std::string> shown(SimDisplay& display) {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) {
    std::string row = display.rowText(r);
    for (int c = 0; c < screen_columns; ++c) row += static_cast<char>(display.cell(c, r).attribute);
    rows.push_back(row);
  }
  return rows;
}

TEST_F(MainLoopTest, KeysOfCommandsStillToComeChangeNothing) {
  os.addFile("C:\\A.TXT", "x");
  os.addFile("C:\\RUN.EXE", "MZ");
  os.addDirectory("C:\\SUB");
  startIn("C:\\");
  panels->left().settings().visible = 1;
  panels->left().reread_needed = 1;
  runKeys({});
  const KeyWord later[] = {
      keys::f9, keys::shift_f10,
      keys::alt_alone,
      keys::timer_deadline,  // without a tree panel
      // Function keys the panels leave alone: Shift-F1, Ctrl-F3, Ctrl-F7, Ctrl-F9, Ctrl-F10.
      0x5400, 0x6000, 0x6400, 0x6600, 0x6700};
  const std::vector<std::string> before = shown(display);
  const std::string path(panels->active().path());
  for (KeyWord key : later) {
    // The menu bar keys open the bar; Esc closes it again with nothing chosen.
    const bool opens_menu_bar = key == keys::f9 || key == keys::shift_f10 || key == keys::alt_alone;
    if (opens_menu_bar)
      runKeys({key, keys::esc});
    else
      runKeys({key});
    EXPECT_EQ(shown(display), before) << std::hex << key;
    EXPECT_EQ(panels->active().path(), path) << std::hex << key;
    EXPECT_EQ(std::uint16_t{panels->active().head.cursor}, 0) << std::hex << key;
    EXPECT_EQ(typedLine(), "") << std::hex << key;
  }
  // Enter on a program types its name into the line and runs it.
  {
    auto at = findEntryByName(panels->active(), "run.exe");
    ASSERT_TRUE(at.has_value());
    panels->active().head.cursor = static_cast<std::uint16_t>(*at);
    display.keys({keys::enter});
    EXPECT_EQ(loop->run(), Continuation::run_command);
    EXPECT_EQ(typedLine(), "RUN.EXE");
    program.command_line.clear();
  }
  // Enter on a file without an association: nothing runs.
  for (const char* name : {"a.txt"}) {
    auto at = findEntryByName(panels->active(), name);
    ASSERT_TRUE(at.has_value());
    panels->active().head.cursor = static_cast<std::uint16_t>(*at);
    panels->drawBoth();
    screen.showScreen();
    const std::vector<std::string> on = shown(display);
    runKeys({keys::enter});
    EXPECT_EQ(shown(display), on) << name;
    EXPECT_EQ(panels->active().path(), path) << name;
  }
}

TEST_F(MainLoopTest, ThePanelCommandsOfTheKeyTable) {
  os.addDirectory("C:\\ALPHA");
  os.addDirectory("C:\\ALPHA\\INNER");
  os.addFile("C:\\ALPHA\\F.TXT", "x");
  os.addFile("C:\\B.TXT", "x");
  startIn("C:\\");
  PanelRecord& right = panels->right();

  // Ctrl-P: the passive panel on, off again; nothing with the active one hidden.
  runKeys({keys::ctrl_p});
  EXPECT_TRUE(panels->left().isVisible());
  runKeys({keys::ctrl_p});
  EXPECT_FALSE(panels->left().isVisible());
  EXPECT_TRUE(right.isVisible());

  // Ctrl-PgUp at a root does nothing; Ctrl-PgDn enters, Ctrl-PgUp comes back onto it.
  runKeys({keys::ctrl_page_up});
  EXPECT_EQ(right.path(), "C:\\");
  runKeys({keys::ctrl_page_down});  // on ALPHA
  EXPECT_EQ(right.path(), "C:\\ALPHA");
  runKeys({keys::down, keys::ctrl_page_down});  // into INNER
  EXPECT_EQ(right.path(), "C:\\ALPHA\\INNER");
  runKeys({keys::ctrl_page_up});
  EXPECT_EQ(right.path(), "C:\\ALPHA");
  EXPECT_EQ(cursorName(right), "INNER");
  runKeys({keys::ctrl_page_down});  // on a directory again; Ctrl-PgDn on a file does nothing
  runKeys({keys::ctrl_page_up, keys::end, keys::ctrl_page_down});
  EXPECT_EQ(right.path(), "C:\\ALPHA");

  // Ctrl-\: the root, nothing carried.
  right.entries[1].attributes |= entry_mark::selected;
  runKeys({keys::ctrl_backslash});
  EXPECT_EQ(right.path(), "C:\\");
  EXPECT_EQ(panels->currentDirectory(), "C:\\");
  EXPECT_EQ(std::uint16_t{right.head.cursor}, 0);

  // Ctrl-M restores the selection from the restore marks; Ctrl-R clears the selection again.
  right.entries[1].attributes |= entry_mark::restore;
  runKeys({0x320D});
  EXPECT_TRUE(right.entries[1].isSelected());
  runKeys({keys::ctrl_r});
  EXPECT_FALSE(right.entries[1].isSelected());
  EXPECT_TRUE(right.entries[1].hasRestoreMark());

  // Ctrl-B: the key bar off (the last row shows the user screen) and on.
  ASSERT_EQ(state.options().key_bar, 1);
  runKeys({keys::ctrl_b});
  EXPECT_EQ(state.options().key_bar, 0);
  EXPECT_EQ(display.rowText(24), std::string(80, ' '));
  runKeys({keys::ctrl_b});
  EXPECT_EQ(state.options().key_bar, 1);

  // Esc with an empty command line and the option on hides and shows the panels.
  state.options().escape_toggles_panels = 1;
  runKeys({keys::esc});
  EXPECT_FALSE(right.isVisible());
  runKeys({keys::esc});
  EXPECT_TRUE(right.isVisible());
  state.options().escape_toggles_panels = 0;
  runKeys({keys::esc});
  EXPECT_TRUE(right.isVisible());
}

}  // namespace
}  // namespace dk

#include "dk/core/default_options.h"
#include "dk/core/setup_file.h"
#include "dk/core/startup.h"

namespace dk {
namespace {

TEST(MainLoopStartupTest, StartsOnTheWorkingDirectoryBrowsesAndQuits) {
  SimOs os;
  os.addFile("C:\\DK\\DK.EXE", "MZ image bytes");
  os.addDirectory("C:\\WORK");
  os.addDirectory("C:\\WORK\\SRC");
  os.addFile("C:\\WORK\\SRC\\MAIN.C", "int main;");
  ASSERT_EQ(os.changeDirectory("C:\\WORK"), dos_error::none);
  SimClock clock{{10, 0, 0, 0}};
  SimDisplay display{clock, 50};
  Program program{os, display};
  std::string inside;
  StartupHooks hooks;
  hooks.main_loop = [&](Program& p) { EXPECT_EQ(runMainLoop(p), Continuation::quit); };
  std::uint64_t moment = clock.now();
  for (KeyWord key : {keys::down, keys::enter}) display.keyAt(moment += 50, key);
  display.keyAt(moment += 50, keys::f10);
  display.keyAt(moment += 50, keys::enter);
  program.key_reader.hooks().show_key_bar = [&](int) {
    if (program.panels.active().path() == "C:\\WORK\\SRC") inside = display.rowText(2) + display.rowText(3);
  };
  EXPECT_EQ(runDk(program, hooks), 0);
  EXPECT_EQ(program.panels.right().path(), "C:\\WORK\\SRC");
  EXPECT_FALSE(program.panels.left().isVisible());
  EXPECT_NE(inside.find("main"), std::string::npos);
}

// The passive panel of DK.INI names a drive that is not ready: the start-up
// asks about it once; given up, the main loop does not ask again.
TEST(MainLoopStartupTest, ADriveThatIsNotReadyIsAskedAboutOnceAtStartUp) {
  SimOs os;
  os.addFile("C:\\DK\\DK.EXE", "MZ image bytes");
  os.addDirectory("C:\\WORK");
  os.addDrive('E', SimOs::diskette());
  os.ejectMedium('E');
  PanelSettings left = defaultPanelSettings();
  PanelSettings right = defaultPanelSettings();
  left.path.assign("E:\\");
  right.path.assign("C:\\WORK");
  OptionsBlock options = defaultOptions();
  options.right_panel_active = 1;
  options.sound = 1;
  const SetupImage image = buildSetupImage(left, right, options);
  os.addFile("C:\\DK\\DK.INI", std::string(image.begin(), image.end()));
  ASSERT_EQ(os.changeDirectory("C:\\WORK"), dos_error::none);
  SimClock clock{{10, 0, 0, 0}};
  SimDisplay display{clock, 50};
  Program program{os, display};
  std::string prompt;
  program.key_reader.hooks().show_key_bar = [&](int) {
    for (int row = 0; row < 25 && prompt.empty(); ++row)
      if (display.rowText(row).find("Can't read the disk in drive E:") != std::string::npos) prompt = display.rowText(row);
  };
  StartupHooks hooks;
  hooks.main_loop = [&](Program& p) { EXPECT_EQ(runMainLoop(p), Continuation::quit); };
  std::uint64_t moment = clock.now();
  // Keys a second apart (the prompt empties the keyboard buffer when it
  // opens): Esc gives up, a second Esc would answer a second prompt.
  for (KeyWord key : {keys::esc, keys::esc, keys::f10, keys::enter}) display.keyAt(moment += 1000, key);
  EXPECT_EQ(runDk(program, hooks), 0);
  EXPECT_EQ(display.beeps(), 1);  // the prompt beeps once
  EXPECT_FALSE(prompt.empty());
  EXPECT_EQ(program.panels.right().path(), "C:\\WORK");
}

}  // namespace
}  // namespace dk

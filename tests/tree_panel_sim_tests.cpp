// The tree mode of a panel and the choose-directory dialog on the simulated
// machine: Ctrl-Z, the tree keys, Enter, the delayed change of directory,
// the speed search, Ctrl-R, Alt-F10 and the dialog's keys.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dk/core/main_loop.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

constexpr KeyWord alt_g = 0x2200;

class TreePanelSim : public testing::ProgramOnSim {
 protected:
  std::unique_ptr<MainLoop> loop;

  void SetUp() override {
    quietMainLoop();
    os.setTimeSource([this] { return clock.timeOfDay(); });
    for (const char* directory : {"C:\\DOS", "C:\\DOS\\DRIVERS", "C:\\GAMES", "C:\\DATA", "C:\\DATA\\OLD"})
      os.addDirectory(directory);
    os.addFile("C:\\DOS\\EDIT.COM", "x");
    os.addFile("C:\\GAMES\\CHESS.EXE", "x");
    loop = std::make_unique<MainLoop>(program);
    program.mouse.initialise();
    startIn("C:\\");
  }
  // The keys 60 ms apart, `pause` milliseconds of nothing, then F10 and Yes.
  Continuation runKeys(std::initializer_list<KeyWord> keys, std::uint64_t pause = 60) {
    std::uint64_t moment = display.scriptEnd();
    for (KeyWord k : keys) display.keyAt(moment += 60, k);
    display.keyAt(moment += pause, keys::f10);
    display.keyAt(moment += 60, keys::enter);
    return loop->run();
  }
  std::string row(int r) { return display.rowText(r); }
  std::string highlighted() const { return std::string(state.carryOver().tree_path.text()); }
  bool screenHas(std::string_view text) {
    for (int r = 0; r < 25; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TreePanelSim, CtrlZShowsTheTreeInThePassivePanelOnTheCurrentDirectory) {
  ASSERT_EQ(runKeys({keys::ctrl_z}), Continuation::quit);
  PanelRecord& left = panels->left();
  EXPECT_TRUE(left.isVisible());
  EXPECT_EQ(left.mode(), panel_mode::tree);
  EXPECT_TRUE(panels->isRight(panels->active()));
  EXPECT_NE(row(0).substr(0, 40).find(" Tree "), std::string::npos) << row(0);
  EXPECT_EQ(row(1).substr(0, 6), "\xBA\xDD\\\xDE  ") << row(1);  // the passive tree's cursor between half blocks
  EXPECT_EQ(row(2).substr(0, 10), "\xBA\xC3\xC4\xC4 DOS  ");
  EXPECT_EQ(row(3).substr(0, 15), "\xBA\xB3  \xC0\xC4\xC4 DRIVERS");
  EXPECT_EQ(highlighted(), "C:\\");
  EXPECT_EQ(row(21).substr(0, 5), "\xBA" "C:\\ ");
  // Ctrl-Z again puts the passive panel back into its previous mode.
  runKeys({keys::ctrl_z});
  EXPECT_EQ(left.mode(), panel_mode::file_list);
}

TEST_F(TreePanelSim, TheTreeKeysMoveTheCursorAndEnterMakesItTheCurrentDirectory) {
  state.options().auto_change_directory = 0;
  runKeys({keys::ctrl_z, keys::tab, keys::down, keys::down}, 3000);
  EXPECT_EQ(highlighted(), "C:\\DOS\\DRIVERS");
  EXPECT_EQ(panels->currentDirectory(), "C:\\");  // no automatic change with the option off
  runKeys({keys::enter});
  EXPECT_EQ(panels->currentDirectory(), "C:\\DOS\\DRIVERS");
  EXPECT_EQ(panels->right().path(), "C:\\DOS\\DRIVERS");
  runKeys({keys::end});
  EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");
  runKeys({keys::home, keys::page_down});
  EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");  // the whole tree fits: PgDn goes to the end
  runKeys({keys::up, keys::up, keys::enter});
  EXPECT_EQ(panels->right().path(), "C:\\GAMES");
  EXPECT_TRUE(screenHas("chess    exe"));
}

TEST_F(TreePanelSim, WithAutoChangeTheFilePanelFollowsTheCursorAfterTheDelay) {
  ASSERT_EQ(state.options().auto_change_directory, 1);
  // Keys 60 ms apart come before the 0.6 s delay: nothing changes between them.
  runKeys({keys::ctrl_z, keys::tab, keys::down, keys::down}, 100);
  EXPECT_EQ(panels->currentDirectory(), "C:\\");
  EXPECT_EQ(highlighted(), "C:\\DOS\\DRIVERS");
  // After the delay the directory under the cursor is the current one.
  runKeys({keys::up}, 1000);
  EXPECT_EQ(panels->currentDirectory(), "C:\\DOS");
  EXPECT_EQ(panels->right().path(), "C:\\DOS");
  EXPECT_TRUE(screenHas("edit     com"));
  // A longer delay from the options.
  state.options().auto_change_delay_seconds = 2;
  runKeys({keys::down}, 1000);
  EXPECT_EQ(panels->currentDirectory(), "C:\\DOS");
  runKeys({keys::up, keys::down}, 3000);
  EXPECT_EQ(panels->currentDirectory(), "C:\\DOS\\DRIVERS");
}

TEST_F(TreePanelSim, SpeedSearchOverTheTreeNamesAndTheEndingKeyActs) {
  state.options().auto_change_directory = 0;
  runKeys({keys::ctrl_z, keys::tab, alt_g});
  EXPECT_EQ(highlighted(), "C:\\GAMES");
  // "dr" finds DRIVERS; a letter no name continues with is refused; Enter
  // ends the search and enters the directory found.
  runKeys({keys::home, 0x2000 /* Alt-D */, 0x1372 /* r */, 0x2D78 /* x */, keys::enter});
  EXPECT_EQ(panels->currentDirectory(), "C:\\DOS\\DRIVERS");
}

TEST_F(TreePanelSim, TheTreeFileIsReadInsteadOfScanningUntilCtrlRRebuildsIt) {
  runKeys({keys::ctrl_z});
  ASSERT_TRUE(os.exists("C:\\TREEINFO.NCD"));  // six entries: the tree is saved
  os.addDirectory("C:\\NEWDIR");
  panels->left().reread_needed = 1;
  runKeys({});
  EXPECT_FALSE(screenHas("NEWDIR"));  // the file still holds the old tree
  runKeys({keys::tab, keys::ctrl_r});
  EXPECT_TRUE(screenHas("NEWDIR"));
}

TEST_F(TreePanelSim, ATreeShownAgainStartsOnTheCurrentDirectoryNotWhereItsCursorWas) {
  state.options().auto_change_directory = 0;
  runKeys({keys::ctrl_z, keys::tab, keys::down, keys::down, keys::down});
  ASSERT_EQ(highlighted(), "C:\\GAMES");
  runKeys({keys::tab, keys::ctrl_z});
  ASSERT_EQ(panels->left().mode(), panel_mode::file_list);
  ASSERT_EQ(panels->changeToPath("C:\\DOS"), dos_error::none);
  panels->right().reread_needed = 1;
  runKeys({keys::ctrl_z});
  EXPECT_EQ(highlighted(), "C:\\DOS");
  EXPECT_NE(row(21).find("C:\\DOS "), std::string::npos) << row(21);
}

TEST_F(TreePanelSim, TheFileKeysWorkOnTheDirectoryUnderTheTreeCursorAndTheTreeShowsTheResult) {
  state.options().auto_change_directory = 0;
  auto typing = [](std::string_view text) {
    std::vector<KeyWord> out;
    for (char c : text) out.push_back(static_cast<KeyWord>(static_cast<unsigned char>(c)));
    out.push_back(keys::enter);
    return out;
  };
  auto run = [this](std::initializer_list<KeyWord> first, const std::vector<KeyWord>& rest = {}) {
    std::vector<KeyWord> all(first);
    all.insert(all.end(), rest.begin(), rest.end());
    std::uint64_t moment = display.scriptEnd();
    for (KeyWord k : all) display.keyAt(moment += 60, k);
    display.keyAt(moment += 60, keys::f10);
    display.keyAt(moment += 60, keys::enter);
    loop->run();
  };
  run({keys::ctrl_z, keys::tab, keys::down});
  ASSERT_TRUE(os.exists("C:\\TREEINFO.NCD"));
  ASSERT_EQ(highlighted(), "C:\\DOS");

  // F7: a directory below DOS; the tree is read again and its cursor is on it.
  run({keys::f7}, typing("new"));
  EXPECT_TRUE(os.exists("C:\\DOS\\NEW"));
  EXPECT_EQ(highlighted(), "C:\\DOS\\NEW");
  EXPECT_EQ(row(3).substr(0, 15), "\xBA\xB3  \xC3\xC4\xC4 DRIVERS") << row(3);
  EXPECT_EQ(row(4).substr(0, 11), "\xBA\xB3  \xC0\xC4\xC4 NEW") << row(4);
  EXPECT_NE(row(21).find("C:\\DOS\\NEW "), std::string::npos) << row(21);

  // F8: gone from the disk and the tree; the cursor on its parent.
  run({keys::f8, keys::enter});
  EXPECT_FALSE(os.exists("C:\\DOS\\NEW"));
  EXPECT_EQ(highlighted(), "C:\\DOS");
  EXPECT_FALSE(screenHas(" NEW "));

  // F6: DOS renamed in place.
  run({keys::f6}, typing("system"));
  EXPECT_TRUE(os.exists("C:\\SYSTEM\\DRIVERS"));
  EXPECT_EQ(highlighted(), "C:\\SYSTEM");
  EXPECT_EQ(row(2).substr(0, 12), "\xBA\xC3\xC4\xC4 SYSTEM ") << row(2);

  // F5: the directory with its contents copied below DATA, shown there.
  run({keys::f5}, typing("c:\\data"));
  EXPECT_EQ(os.fileContent("C:\\DATA\\SYSTEM\\EDIT.COM"), "x");
  EXPECT_TRUE(os.exists("C:\\DATA\\SYSTEM\\DRIVERS"));
  EXPECT_TRUE(screenHas("\xC0\xC4\xC4 SYSTEM "));
  EXPECT_EQ(highlighted(), "C:\\SYSTEM");
}

TEST_F(TreePanelSim, AltF10ChangesToTheChosenDirectory) {
  runKeys({keys::alt_f10, 0x2267 /* g */, keys::enter});
  EXPECT_EQ(panels->currentDirectory(), "C:\\GAMES");
  EXPECT_EQ(panels->right().path(), "C:\\GAMES");
  EXPECT_FALSE(screenHas("Choose Directory"));
  // Esc and F10 leave everything as it was.
  runKeys({keys::alt_f10, keys::down, keys::esc});
  EXPECT_EQ(panels->right().path(), "C:\\GAMES");
  runKeys({keys::alt_f10, keys::down, keys::f10});
  EXPECT_EQ(panels->right().path(), "C:\\GAMES");
}

TEST_F(TreePanelSim, TheDialogKeysAndF2Rescanning) {
  display.keys({keys::down, keys::page_down, keys::up, keys::enter});
  EXPECT_EQ(program.tree.chooseDirectory(choose_column_copy), "C:\\DATA");
  os.addDirectory("C:\\ZED");
  display.keys({keys::end, keys::enter});
  EXPECT_EQ(program.tree.chooseDirectory(choose_column_copy), "C:\\DATA\\OLD");  // from the file
  display.keys({keys::f2, keys::end, keys::enter});
  EXPECT_EQ(program.tree.chooseDirectory(choose_column_copy), "C:\\ZED");
  display.keys({0x1312 /* Ctrl-R */, keys::home, 0x1F73 /* s */, keys::enter});
  EXPECT_EQ(program.tree.chooseDirectory(choose_column_copy), "C:\\");  // no name starts with s
  // The highlighted path of the tree panel is the same afterwards.
  state.carryOver().tree_path.assign("C:\\DOS");
  display.keys({keys::down, keys::esc});
  EXPECT_EQ(program.tree.chooseDirectory(choose_column_alt_f10), std::nullopt);
  EXPECT_EQ(highlighted(), "C:\\DOS");
}

TEST_F(TreePanelSim, ADoubleClickInTheDialogChoosesTheLine) {
  // The box starts at row 2: its tree lines from row 3 (the root), DOS on row 4.
  std::uint64_t moment = display.scriptEnd() + 60;
  for (int buttons : {1, 0, 1, 0}) display.mouseAt(moment += 60, 30, 4, static_cast<std::uint8_t>(buttons));
  display.keyAt(moment + 500, keys::esc);  // ends the dialog when the clicks did not
  EXPECT_EQ(program.tree.chooseDirectory(choose_column_alt_f10), "C:\\DOS");
}

TEST_F(TreePanelSim, AClickInTheTreePanelMovesItsCursorAndADoubleClickEnters) {
  state.options().auto_change_directory = 0;
  runKeys({keys::ctrl_z, keys::tab});
  // Rows of the left panel: the root on row 1, DOS, DRIVERS, GAMES on row 4.
  std::uint64_t moment = display.scriptEnd() + 60;
  display.mouseAt(moment += 60, 10, 3, mouse_button::left);
  display.mouseAt(moment += 60, 10, 3, 0);
  display.keyAt(moment += 600, keys::f10);
  display.keyAt(moment += 60, keys::enter);
  loop->run();
  EXPECT_EQ(highlighted(), "C:\\DOS\\DRIVERS");
  EXPECT_EQ(panels->currentDirectory(), "C:\\");
  moment = display.scriptEnd() + 60;
  for (int buttons : {1, 0, 1, 0}) display.mouseAt(moment += 60, 10, 4, static_cast<std::uint8_t>(buttons));
  display.keyAt(moment += 600, keys::f10);
  display.keyAt(moment += 60, keys::enter);
  loop->run();
  EXPECT_EQ(panels->currentDirectory(), "C:\\GAMES");
  EXPECT_EQ(panels->right().path(), "C:\\GAMES");
}

}  // namespace
}  // namespace dk

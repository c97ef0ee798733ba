// DK in a terminal: the Left and Right menus reach the panel formats, the
// sort orders, the info and tree modes, On/Off, the filter and the drive menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dk/core/default_options.h"
#include "dk/core/setup_file.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

class MenuBarInTerminal : public test::DkTerminalTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Name order a b c, extension order c b a, size order b c a, time order c a b.
    work.write("a.zzz", "1");
    work.write("b.mmm", std::string(300, 'b'));
    work.write("c.aaa", std::string(20, 'c'));
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(work / "b.mmm", now - std::chrono::hours(48));
    fs::last_write_time(work / "a.zzz", now - std::chrono::hours(24));
    fs::last_write_time(work / "c.aaa", now - std::chrono::hours(1));
  }
  void start() { launch(options()); }
  // F9, Down (the active right panel's menu, or `rights` menus further on), then `letter`.
  void chooseRight(std::string_view letter, int rights = 0) {
    dk->sendKeys({"F9"});
    ASSERT_TRUE(dk->waitForText("Left    Files    Commands"));
    for (int i = 0; i < rights; ++i) dk->sendKeys({"Right"});
    dk->sendKeys({"Down"});
    ASSERT_TRUE(dk->waitForText("Re-read"));
    dk->sendText(letter);
    ASSERT_TRUE(dk->waitForTextGone("Re-read"));
  }
  int rowOf(std::string_view text) {
    const std::vector<std::string> rows = dk->screenText();
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
    return -1;
  }
  // Waits until the three files stand in this order from top to bottom.
  bool inOrder(std::string_view first, std::string_view second, std::string_view third) {
    const test::Screen screen = dk->waitForScreen([&](const test::Screen&) {
      const int a = rowOf(first), b = rowOf(second), c = rowOf(third);
      return a >= 0 && a < b && b < c;
    });
    (void)screen;
    const int a = rowOf(first), b = rowOf(second), c = rowOf(third);
    return a >= 0 && a < b && b < c;
  }
  // Whether a menu is pulled down: an item of one of them is on the screen.
  bool menuShown() {
    const std::string all = screen();
    for (const char* item : {"Re-read", "Rename or move", "Compare directories", "Configuration..."})
      if (all.find(item) != std::string::npos) return true;
    return false;
  }
  // The item row of the open menu that carries the check mark.
  std::string checkedItem() {
    dk->sendKeys({"F9"});
    EXPECT_TRUE(dk->waitForText("Left    Files    Commands"));
    dk->sendKeys({"Down"});
    EXPECT_TRUE(dk->waitForText("Re-read"));
    std::string found;
    for (const std::string& row : dk->screenText()) {
      const auto at = row.find("√");
      if (at != std::string::npos) found += row.substr(at + std::string("√").size(), 10) + "|";
    }
    dk->sendKeys({"Escape"});
    EXPECT_TRUE(dk->waitForTextGone("Re-read"));
    return found;
  }
};

TEST_F(MenuBarInTerminal, FormatsSortOrdersModesOnOffFilterAndDrive) {
  start();
  ASSERT_TRUE(dk->waitForText("a        zzz"));
  chooseRight("f");  // Full
  ASSERT_TRUE(dk->waitForText("│   Size  │  Date  │"));
  chooseRight("b");  // Brief
  ASSERT_TRUE(dk->waitForTextGone("│   Size  │"));
  EXPECT_EQ(checkedItem().substr(0, 5), "Brief");
  chooseRight("F");

  chooseRight("n");
  EXPECT_TRUE(inOrder("a        zzz", "b        mmm", "c        aaa"));
  chooseRight("x");
  EXPECT_TRUE(inOrder("c        aaa", "b        mmm", "a        zzz"));
  chooseRight("s");
  EXPECT_TRUE(inOrder("b        mmm", "c        aaa", "a        zzz"));
  chooseRight("m");
  EXPECT_TRUE(inOrder("c        aaa", "a        zzz", "b        mmm"));
  EXPECT_EQ(checkedItem(), "Full      |tiMe      |");
  chooseRight("u");
  EXPECT_EQ(checkedItem(), "Full      |Unsorted  |");

  chooseRight("i");  // Info
  ASSERT_TRUE(dk->waitForText(" Info "));
  chooseRight("t");  // Tree
  ASSERT_TRUE(dk->waitForText(" Tree "));
  EXPECT_EQ(checkedItem(), "Tree      |");
  chooseRight("b");
  ASSERT_TRUE(dk->waitForText("a        zzz"));

  chooseRight("o");  // the right panel off: its menu marks On/Off
  ASSERT_TRUE(dk->waitForTextGone("a        zzz"));
  EXPECT_EQ(checkedItem(), "On/Off    |");
  chooseRight("o");
  ASSERT_TRUE(dk->waitForText("a        zzz"));

  // The Left menu (Right wraps round to it) switches the left panel on.
  chooseRight("o", 1);
  EXPECT_TRUE(dk->waitForScreen([](const test::Screen& s) { return s.at(0, 0).glyph == "╔"; }).at(0, 0).glyph == "╔");

  dk->sendKeys({"F9"});
  ASSERT_TRUE(dk->waitForText("Left    Files    Commands"));
  dk->sendKeys({"Down"});
  ASSERT_TRUE(dk->waitForText("Re-read"));
  dk->sendText("l");
  ASSERT_TRUE(dk->waitForText(" Filter "));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone(" Filter "));

  dk->sendKeys({"F9"});
  ASSERT_TRUE(dk->waitForText("Left    Files    Commands"));
  dk->sendKeys({"Down"});
  ASSERT_TRUE(dk->waitForText("Re-read"));
  dk->sendText("d");
  ASSERT_TRUE(dk->waitForText("Drive letter"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Drive letter"));

  quit();
}

TEST_F(MenuBarInTerminal, OutOfRangeSettingsInTheSetupFile) {
  PanelSettings left = defaultPanelSettings();
  PanelSettings right = defaultPanelSettings();
  left.visible = 1;
  right.visible = 1;
  left.sort = 200;
  right.mode = 9;
  left.path.assign("C:\\");
  right.path.assign("C:\\");
  OptionsBlock options = defaultOptions();
  options.colour_set = 7;
  options.screen_blank_delay = 255;
  options.menu_bar_always_visible = 1;
  const SetupImage image = buildSetupImage(left, right, options);
  std::ofstream(home / "DK.INI", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  start();
  ASSERT_TRUE(dk->waitForText("Left    Files    Commands"));  // the menu bar always visible
  ASSERT_TRUE(dk->waitForText("TMP"));
  // Every menu opens and closes, on both sides; Unsorted is marked for sort 200.
  for (int menu = 0; menu < 5; ++menu) {
    dk->sendKeys({"F9"});
    for (int i = 0; i < menu; ++i) dk->sendKeys({"Right"});
    dk->sendKeys({"Down"});
    ASSERT_TRUE(test::eventually([&] { return menuShown(); })) << menu;
    if (menu == 1) {
      EXPECT_TRUE(dk->waitForText("√Unsorted"));
    }
    dk->sendKeys({"Escape"});
    ASSERT_TRUE(test::eventually([&] { return !menuShown(); })) << menu;
  }
  dk->sendKeys({"F9", "Left", "Down"});
  ASSERT_TRUE(dk->waitForText("Configuration..."));
  dk->sendText("c");
  ASSERT_TRUE(dk->waitForText("(•) 40 minutes"));
  EXPECT_TRUE(dk->waitForText("(•) Color"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("40 minutes"));
  quit();
}

}  // namespace
}  // namespace dk

// DK in a real terminal doing what a new user tries first: boxes and the
// memory map while the terminal window changes size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using test::TmuxSession;

class FirstSteps : public ::testing::Test {
 protected:
  FirstSteps() { work.write("readme.txt", "hello"); }
  test::TmuxOptions options(int columns, int rows) {
    return {.columns = columns,
            .rows = rows,
            .environment = {{"HOME", home.path()}, {"DK", home.path()}, {"XDG_CONFIG_HOME", home / "config"}},
            .working_directory = work.path()};
  }
  static std::vector<std::string> dkInShell() {
    return {"/bin/sh", "-c", std::string(DK_BINARY) + "; echo exit=$?; sleep 30"};
  }
  // DK started in a 132 x 43 terminal and switched to 43 rows.
  void startTall(TmuxSession& dk) {
    ASSERT_TRUE(dk.started());
    ASSERT_TRUE(dk.waitForText("10Quit"));
    ASSERT_TRUE(dk.waitForText("readme"));
    dk.sendKeys({"M-F9"});
    const test::Screen tall = dk.waitForScreen([](const test::Screen& s) {
      return s.rows.size() == 43 && s.rowText(42).find("10Quit") != std::string::npos;
    });
    ASSERT_NE(tall.rowText(42).find("10Quit"), std::string::npos);
  }

  testing::TempDirectory home;
  testing::TempDirectory work;
};

bool shows(const test::Screen& screen, std::string_view text) {
  for (int row = 0; row < static_cast<int>(screen.rows.size()); ++row)
    if (screen.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

// A box whose keys still count stays on the screen when the terminal gets
// too short for 43 rows; the panels take the 25 rows once it is closed.
TEST_F(FirstSteps, ABoxOpenWhileTheTerminalShrinksStaysShown) {
  TmuxSession dk(dkInShell(), options(132, 43));
  startTall(dk);
  dk.sendKeys({"F10"});
  ASSERT_TRUE(dk.waitForText("Do you want to quit"));
  dk.resize(80, 25);
  const test::Screen shrunk = dk.waitForScreen([](const test::Screen& s) { return s.rows.size() == 25; });
  ASSERT_EQ(shrunk.rows.size(), 25u);
  EXPECT_TRUE(shows(dk.settledCapture(), "Do you want to quit"));
  dk.sendKeys({"Escape"});
  ASSERT_TRUE(dk.waitForTextGone("Do you want to quit"));
  const test::Screen after = dk.waitForScreen([](const test::Screen& s) {
    return s.rows.size() == 25 && s.rowText(24).find("10Quit") != std::string::npos &&
           s.rowText(22).find("\u255A") != std::string::npos;
  });
  EXPECT_NE(after.rowText(24).find("10Quit"), std::string::npos);
  EXPECT_NE(after.rowText(22).find("\u255A"), std::string::npos);  // the panels' bottom frame
  dk.sendKeys({"F10"});
  ASSERT_TRUE(dk.waitForText("Do you want to quit"));
  dk.sendKeys({"Enter"});
  EXPECT_TRUE(dk.waitForText("exit=0"));
}

TEST_F(FirstSteps, TheMemoryMapOpenWhileTheTerminalShrinksStaysShown) {
  TmuxSession dk(dkInShell(), options(132, 43));
  startTall(dk);
  dk.sendKeys({"M-F5"});
  ASSERT_TRUE(dk.waitForText("Memory Info"));
  ASSERT_TRUE(dk.waitForText("free memory"));
  dk.resize(80, 25);
  const test::Screen shrunk = dk.waitForScreen([](const test::Screen& s) { return s.rows.size() == 25; });
  ASSERT_EQ(shrunk.rows.size(), 25u);
  const test::Screen shown = dk.settledCapture();
  EXPECT_TRUE(shows(shown, "Memory Info"));
  EXPECT_TRUE(shows(shown, "free memory"));
  dk.sendKeys({"Escape"});
  ASSERT_TRUE(dk.waitForTextGone("Memory Info"));
  EXPECT_TRUE(dk.waitForText("10Quit"));
  EXPECT_TRUE(dk.waitForText("readme"));
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Main" in "Menu file edit" edits the menu F2 shows: with none of the
// user's own, the installed default is where the user's copy starts.
TEST_F(FirstSteps, EditingTheMainMenuStartsFromTheInstalledOne) {
  const std::filesystem::path installed =
      std::filesystem::path(DK_BINARY).parent_path().parent_path() / "share" / "dk" / "DK.MNU";
  const std::string default_menu = fileText(installed);
  ASSERT_NE(default_menu.find("DK's user menu"), std::string::npos);
  TmuxSession dk(dkInShell(), options(80, 25));
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("readme"));
  dk.sendKeys({"F9"});
  ASSERT_TRUE(dk.waitForText("Commands"));
  dk.sendKeys({"c"});
  ASSERT_TRUE(dk.waitForText("Menu file edit"));
  dk.sendKeys({"End"});
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(dk.waitForText("or a local user menu?"));
  dk.sendKeys({"m"});
  ASSERT_TRUE(dk.waitForText("Edit: "));
  EXPECT_TRUE(dk.waitForText("DK's user menu (F2)"));
  dk.sendKeys({"Escape"});
  ASSERT_TRUE(dk.waitForText("10Quit"));
  std::string copied;
  for (const auto& entry : std::filesystem::directory_iterator(home.path()))
    if (entry.path().filename() == "dk.mnu" || entry.path().filename() == "DK.MNU") copied = fileText(entry.path());
  EXPECT_EQ(copied, default_menu);
}

}  // namespace
}  // namespace dk

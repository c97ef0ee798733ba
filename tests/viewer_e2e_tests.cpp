// DK in a terminal on real files: F3 views the file under the cursor, F4
// edits it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dk/core/default_options.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

std::string fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ViewerEditorTerminal : public test::DkTerminalTest {
 protected:
  void SetUp() override {
    work.write("alpha.txt", "first file\r\n");
    std::string notes = "Notes line one\r\n\tafter a tab\r\n";
    for (int i = 3; i <= 40; ++i) notes += "line " + std::to_string(i) + "\r\n";
    notes += "the hidden needle is here\r\n";
    work.write("notes.txt", notes);
  }
  void start() {
    launch(options());
    ASSERT_TRUE(dk->waitForText("notes    txt"));
  }
  // Puts the panel cursor on `entry` (as the panel shows it) with Down.
  int cursorTo(std::string_view entry) {
    for (int i = 0; i < 10; ++i) {
      const test::Screen screen = dk->capture();
      for (int r = 1; r < 24; ++r) {
        if (screen.rowText(r).find(entry) == std::string::npos) continue;
        if (cursorOn(r)) return r;
      }
      dk->sendKeys({"Down"});
      (void)dk->waitForText("\x01", std::chrono::milliseconds(50));
    }
    return -1;
  }
  // The active panel's cursor bar is on row `r` (the right panel is the one shown).
  bool cursorOn(int r) { return dk->capture().at(41, r).pcAttribute() == cursorAttribute(); }
  static int cursorAttribute() { return defaultOptions().colour_table[1 * 6 + 2]; }
};

TEST_F(ViewerEditorTerminal, F3ShowsTheFileF4HexF7SearchesEscReturnsToTheCursor) {
  start();
  const int cursor_row = cursorTo("notes    txt");
  ASSERT_GT(cursor_row, 0);
  dk->sendKeys({"F3"});
  ASSERT_TRUE(dk->waitForText("Notes line one"));
  EXPECT_EQ(row(0).substr(0, 15), "View: notes.txt");
  EXPECT_NE(row(0).find("Col 0"), std::string::npos) << row(0);
  EXPECT_EQ(row(2).substr(0, 19), "        after a tab");  // the tab to column 8

  dk->sendKeys({"F4"});  // hex: position, bytes in groups of four, the characters
  ASSERT_TRUE(dk->waitForText("00000000"));
  EXPECT_EQ(row(1).substr(0, 61), " 00000000  4E 6F 74 65  73 20 6C 69  6E 65 20 6F  6E 65 0D 0A") << row(1);
  EXPECT_EQ(row(1).substr(63, 14), "Notes line one") << row(1);
  EXPECT_EQ(row(2).substr(0, 9), " 00000010");
  dk->sendKeys({"F4"});
  ASSERT_TRUE(dk->waitForText("Notes line one"));

  dk->sendKeys({"F7"});
  ASSERT_TRUE(dk->waitForText("Search for the string"));
  ASSERT_TRUE(type("NEEDLE"));  // the search ignores case
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("needle is here"));
  EXPECT_EQ(dk->screenText().at(1).find("Notes line one"), std::string::npos);

  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForText("notes    txt"));
  EXPECT_TRUE(cursorOn(cursor_row));
  quit();
}

TEST_F(ViewerEditorTerminal, F4EditsTheFileF2SavesItAndEscLeaves) {
  start();
  ASSERT_GT(cursorTo("alpha    txt"), 0);
  dk->sendKeys({"F4"});
  ASSERT_TRUE(dk->waitForText("first file"));
  EXPECT_EQ(row(0).substr(0, 15), "Edit: alpha.txt");
  dk->sendText("New ");
  ASSERT_TRUE(dk->waitForText("New first file"));
  dk->sendKeys({"F2"});
  ASSERT_TRUE(dk->waitForTextGone("Saving the file"));
  dk->sendKeys({"Escape"});  // saved: no question
  ASSERT_TRUE(dk->waitForText("notes    txt"));
  EXPECT_EQ(fileContent(work / "alpha.txt"), "New first file\r\n");
  quit();
}

}  // namespace
}  // namespace dk

// DK in a terminal on real directories: browsing the panels.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dk/core/setup_file.h"
#include "dk/core/default_options.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

using test::TmuxSession;

// The attribute of a colour role in the Color set on a colour display.
int colourRole(int role) { return defaultOptions().colour_table[static_cast<std::size_t>(role) * 6 + 2]; }

struct Place {
  int column = -1;
  int row = -1;
};

// Where `text` first appears on the screen (columns counted in cells).
Place find(TmuxSession& dk, std::string_view text) {
  const test::Screen screen = dk.capture();
  for (int row = 0; row < static_cast<int>(screen.rows.size()); ++row) {
    std::string line;
    std::vector<int> columns;
    for (int column = 0; column < screen.columns; ++column) {
      columns.push_back(static_cast<int>(line.size()));
      line += screen.at(column, row).glyph;
    }
    auto at = line.find(text);
    if (at == std::string::npos) continue;
    int column = 0;
    while (column + 1 < screen.columns && columns[static_cast<std::size_t>(column) + 1] <= static_cast<int>(at))
      ++column;
    return {column, row};
  }
  return {};
}

// Waits a moment (the screen never shows the character 01h).
void pause(TmuxSession& dk, int milliseconds) { (void)dk.waitForText("\x01", std::chrono::milliseconds(milliseconds)); }

// An SGR mouse report: button code, cell (0-based), press or release.
std::string mouse(int button, Place cell, bool press) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(cell.column + 1) + ";" +
         std::to_string(cell.row + 1) + (press ? "M" : "m");
}

class PanelBrowsing : public test::DkTerminalTest {
 protected:
  void SetUp() override {
    for (const char* name : {"readme.txt", "report.doc", "alpha.c", "beta.c", "gamma.h", "delta.h"})
      work.write(name, "hello");
    work.write("src/main.c", "int main;");
  }
  void start() {
    launch(options());
    ASSERT_TRUE(dk->waitForText("readme   txt"));
  }
};

TEST_F(PanelBrowsing, WithoutSetupFileOnlyTheRightPanelThenTabCtrlOCtrlUAndDirectories) {
  start();
  EXPECT_EQ(dk->capture().at(40, 0).glyph, "╔");
  EXPECT_NE(dk->capture().at(0, 0).glyph, "╔");
  EXPECT_EQ(find(*dk, "╔").column, 40);

  dk->sendKeys({"C-F1"});  // the left panel on
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(0, 0).glyph == "╔"; }));

  dk->sendKeys({"Tab"});  // the left panel active: its cursor bar
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(1, 2).pcAttribute() == colourRole(1); }));
  EXPECT_NE(dk->capture().at(41, 2).pcAttribute(), colourRole(1));

  // Into SRC on the left and back: the cursor lands on SRC.
  Place src = find(*dk, "SRC");
  ASSERT_LT(src.column, 40);
  for (int i = 2; i < src.row; ++i) dk->sendKeys({"Down"});
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("main     c"));
  EXPECT_NE(row(0).find("\\SRC "), std::string::npos) << row(0);

  // Ctrl-U: the left panel with SRC goes right and stays active.
  dk->sendKeys({"C-u"});
  EXPECT_TRUE(test::eventually([&] { return find(*dk, "main     c").column > 40; }));
  EXPECT_GT(find(*dk, "\\SRC ").column, 40);

  dk->sendKeys({"Enter"});  // on ".."
  ASSERT_TRUE(dk->waitForTextGone("main     c"));
  ASSERT_TRUE(dk->waitForText("►SUB-DIR◄"));
  EXPECT_NE(row(21).find("SRC"), std::string::npos) << row(21);

  dk->sendKeys({"C-o"});  // both panels off
  ASSERT_TRUE(dk->waitForTextGone("readme"));
  EXPECT_NE(dk->capture().at(40, 0).glyph, "╔");
  dk->sendKeys({"C-o"});
  ASSERT_TRUE(dk->waitForText("readme"));

  // Ctrl-F2: the right panel off (the left one takes the cursor) and on again.
  dk->sendKeys({"C-F2"});
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(40, 0).glyph != "╔"; }));
  EXPECT_EQ(dk->capture().at(0, 0).glyph, "╔");
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(1, 2).pcAttribute() == colourRole(1); }));
  dk->sendKeys({"C-F2"});
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(40, 0).glyph == "╔"; }));
  quit();
}

TEST_F(PanelBrowsing, InsertGrayPlusMinusSpeedSearchAndTheDriveMenu) {
  start();
  Place readme = find(*dk, "readme   txt");
  for (int i = 2; i < readme.row; ++i) dk->sendKeys({"Down"});
  dk->sendKeys({"IC"});
  ASSERT_TRUE(dk->waitForText("5 bytes in 1 selected file"));
  dk->sendKeys({"KP+"});
  ASSERT_TRUE(dk->waitForText("Select the files"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("30 bytes in 6 selected files"));
  dk->sendKeys({"KP-"});
  ASSERT_TRUE(dk->waitForText("Unselect the files"));
  ASSERT_TRUE(type("*.c"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("20 bytes in 4 selected files"));
  dk->sendKeys({"KP-"});
  ASSERT_TRUE(dk->waitForText("Unselect the files"));
  ASSERT_TRUE(type("*.*"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("selected file"));

  dk->sendKeys({"M-r", "M-e", "M-p"});
  ASSERT_TRUE(dk->waitForText("Search: rep"));
  ASSERT_TRUE(dk->waitForText("report.doc"));
  dk->sendKeys({"M-x"});  // refused: no name starts with "repx"
  ASSERT_TRUE(dk->waitForText("Search: rep "));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Search:"));

  dk->sendKeys({"M-F2"});
  ASSERT_TRUE(dk->waitForText("Choose right drive:"));
  EXPECT_NE(find(*dk, "Drive letter").row, -1);
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Choose right drive:"));
  quit();
}

TEST_F(PanelBrowsing, MouseClickDoubleClickAndARightDragSelectingFiveFiles) {
  for (int i = 0; i < 8; ++i) work.write("more" + std::to_string(i) + ".txt", "hello");
  start();
  Place src = find(*dk, "SRC");
  dk->sendBytes(mouse(0, src, true) + mouse(0, src, false));
  ASSERT_TRUE(dk->waitForText("►SUB-DIR◄"));  // the mini status of SRC
  dk->sendBytes(mouse(0, src, true) + mouse(0, src, false));
  ASSERT_TRUE(dk->waitForText("main     c"));
  dk->sendKeys({"C-PgUp"});
  ASSERT_TRUE(dk->waitForText("readme   txt"));

  // A right-button drag down over five rows of files, reported step by
  // step as a terminal does while the mouse moves.
  // Five rows in a row that hold files (not ".." nor SRC) in the first column.
  int top_row = -1;
  for (int r = 2, run = 0; r < 20 && top_row < 0; ++r) {
    const std::string name = row(r).substr(41, 12);
    run = name.find("SRC") == std::string::npos && name.find("..") == std::string::npos && name != "            " ? run + 1 : 0;
    if (run == 5) top_row = r - 4;
  }
  ASSERT_GE(top_row, 2);
  dk->sendBytes(mouse(2, {45, top_row}, true));
  for (int r = top_row + 1; r < top_row + 5; ++r) {
    pause(*dk, 40);
    dk->sendBytes(mouse(34, {45, r}, true));
  }
  pause(*dk, 40);
  dk->sendBytes(mouse(2, {45, top_row + 4}, false));
  ASSERT_TRUE(dk->waitForText("25 bytes in 5 selected files")) << row(21);
  quit();
}

// Each right-button drag ends with the release: the next click starts a new
// one, whose first entry decides whether it selects or unselects.
TEST_F(PanelBrowsing, EachRightDragStartsAfreshAfterTheRelease) {
  for (int i = 0; i < 8; ++i) work.write("more" + std::to_string(i) + ".txt", "hello");
  start();
  int top_row = -1;  // the first of five rows in a row that hold files
  for (int r = 2, run = 0; r < 20 && top_row < 0; ++r) {
    const std::string name = row(r).substr(41, 12);
    run = name.find("SRC") == std::string::npos && name.find("..") == std::string::npos && name != "            " ? run + 1 : 0;
    if (run == 5) top_row = r - 4;
  }
  ASSERT_GE(top_row, 2);
  auto drag = [&](int from, int to) {
    dk->sendBytes(mouse(2, {45, from}, true));
    for (int r = from + 1; r <= to; ++r) {
      pause(*dk, 40);
      dk->sendBytes(mouse(34, {45, r}, true));
    }
    pause(*dk, 40);
    dk->sendBytes(mouse(2, {45, to}, false));
    pause(*dk, 40);
  };
  drag(top_row, top_row);  // a click on the first row, released
  drag(top_row + 4, top_row + 4);  // and one on the fifth
  ASSERT_TRUE(dk->waitForText("10 bytes in 2 selected files")) << row(21);
  drag(top_row + 1, top_row + 3);  // starts on an unselected file: selects
  ASSERT_TRUE(dk->waitForText("25 bytes in 5 selected files")) << row(21);
  drag(top_row + 2, top_row + 3);  // starts on a selected file: unselects
  ASSERT_TRUE(dk->waitForText("15 bytes in 3 selected files")) << row(21);
  quit();
}

void writeSetupFile(const testing::TempDirectory& home, const PanelSettings& left, const PanelSettings& right) {
  const SetupImage image = buildSetupImage(left, right, defaultOptions());
  std::ofstream(home / "DK.INI", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

TEST_F(PanelBrowsing, TheFullFormatFromTheSetupFile) {
  PanelSettings left = defaultPanelSettings();
  PanelSettings right = defaultPanelSettings();
  right.visible = 1;
  right.format = panel_format::full;
  right.sort = panel_sort::name;
  left.path.assign("C:\\");
  right.path.assign("C:\\");
  writeSetupFile(home, left, right);
  start();
  // The right panel shows the working directory, in the full format and Name order.
  EXPECT_NE(row(1).find("║    Name    │   Size  │  Date  │ Time ║"), std::string::npos) << row(1);
  EXPECT_NE(row(2).find("║..          │►UP--DIR◄│"), std::string::npos) << row(2);
  EXPECT_NE(row(3).find("║SRC         │►SUB-DIR◄│"), std::string::npos) << row(3);
  EXPECT_NE(row(4).find("║alpha    c  │        5│"), std::string::npos) << row(4);
  quit();
}

// Panel paths in DK.INI that lead nowhere: a directory that is gone and a
// drive that does not exist. Both panels show the working directory.
TEST_F(PanelBrowsing, PanelPathsOfTheSetupFileThatNoLongerExist) {
  PanelSettings left = defaultPanelSettings();
  PanelSettings right = defaultPanelSettings();
  left.visible = 1;
  right.visible = 1;
  left.path.assign("C:\\NOSUCH\\GONE");
  right.path.assign("Q:\\ELSEWHERE");
  writeSetupFile(home, left, right);
  start();
  EXPECT_TRUE(test::eventually([&] {
    const test::Screen screen = dk->capture();
    return screen.at(1, 2).glyph == "." && screen.at(41, 2).glyph == ".";
  })) << row(2);
  const Place readme = find(*dk, "readme   txt");
  EXPECT_LT(readme.column, 40);
  const std::string both = row(readme.row);
  EXPECT_NE(both.find("readme   txt", both.find("readme   txt") + 1), std::string::npos) << both;
  EXPECT_EQ(find(*dk, "NOSUCH").row, -1);
  EXPECT_EQ(find(*dk, "Q:").row, -1);
  quit();
}

// Alt-F9 on a terminal of 50 rows: the panels grow to the 50-row layout and back.
TEST_F(PanelBrowsing, TheScreenLinesToggleOnAFiftyRowTerminal) {
  launch(options({}, 80, 50));
  ASSERT_TRUE(dk->waitForText("readme   txt"));
  EXPECT_EQ(dk->capture().at(40, 22).glyph, "╚");
  dk->sendKeys({"M-F9"});
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(40, 47).glyph == "╚"; })) << row(47);
  EXPECT_NE(row(49).find("1Help"), std::string::npos) << row(49);
  EXPECT_NE(find(*dk, "readme   txt").row, -1);
  dk->sendKeys({"M-F9"});
  EXPECT_TRUE(test::eventually([&] { return dk->capture().at(40, 22).glyph == "╚"; })) << row(22);
  EXPECT_NE(row(24).find("1Help"), std::string::npos) << row(24);
  quit();
}

// The drive menu offers the mapped drives, chooses one by its letter, and a
// drive that is not ready (or stops being ready) brings the drive retry
// prompt instead of a critical-error box; giving up leaves the panel alone.
TEST_F(PanelBrowsing, TheDriveMenuAndADriveThatIsOrBecomesNotReady) {
  work.write("ddrive/onlyhere.txt", "x");
  launch(options({{"DK_DRIVES", "D=" + (work / "ddrive") + ";E=" + (work / "missing")}}));
  ASSERT_TRUE(dk->waitForText("readme   txt"));

  dk->sendKeys({"M-F2"});
  ASSERT_TRUE(dk->waitForText("Choose right drive:"));
  EXPECT_NE(find(*dk, "C   D   E").row, -1);
  dk->sendText("d");
  ASSERT_TRUE(dk->waitForText("onlyhere txt"));
  EXPECT_TRUE(dk->waitForTextGone("Choose right drive:"));
  EXPECT_NE(row(0).find(" D:\\ "), std::string::npos) << row(0);

  dk->sendKeys({"M-F2"});
  ASSERT_TRUE(dk->waitForText("Choose right drive:"));
  dk->sendText("e");
  ASSERT_TRUE(dk->waitForText("Can't read the disk in drive E:"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Can't read the disk"));
  EXPECT_NE(row(0).find(" D:\\ "), std::string::npos) << row(0);
  EXPECT_NE(find(*dk, "onlyhere txt").row, -1);

  // D: goes away under DK: Ctrl-R asks about the drive, no critical-error box.
  std::filesystem::rename(work / "ddrive", work / "ddrive.away");
  dk->sendKeys({"C-r"});
  ASSERT_TRUE(dk->waitForText("Can't read the disk in drive D:"));
  EXPECT_EQ(find(*dk, "Retry").row, -1);
  std::filesystem::rename(work / "ddrive.away", work / "ddrive");
  dk->sendKeys({"Enter"});  // try again: it answers now
  ASSERT_TRUE(dk->waitForTextGone("Can't read the disk"));
  ASSERT_TRUE(dk->waitForText("onlyhere txt"));

  // Gone again; this time another drive letter is typed into the prompt.
  std::filesystem::rename(work / "ddrive", work / "ddrive.away");
  dk->sendKeys({"C-r"});
  ASSERT_TRUE(dk->waitForText("Can't read the disk in drive D:"));
  ASSERT_TRUE(type("c", "or enter a different drive letter here C:"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("readme   txt"));
  EXPECT_EQ(row(0).find(" D:\\ "), std::string::npos) << row(0);
  quit();
}

// DK.INI puts the passive panel on a drive that is not ready: the start-up
// asks about it once, and after Esc the keys go to the panels again.
TEST_F(PanelBrowsing, APassivePanelOnADriveThatIsNotReadyIsAskedAboutOnce) {
  PanelSettings left = defaultPanelSettings();
  PanelSettings right = defaultPanelSettings();
  left.visible = 1;
  left.path.assign("E:\\");
  right.path.assign("C:\\");
  writeSetupFile(home, left, right);
  launch(options({{"DK_DRIVES", "E=" + (work / "missing")}}));
  ASSERT_TRUE(dk->waitForText("Can't read the disk in drive E:"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Can't read the disk"));
  dk->sendText("q");  // a second prompt would ignore it; the command line takes it
  ASSERT_TRUE(dk->waitForText(">q")) << row(23);
  EXPECT_EQ(find(*dk, "Can't read the disk").row, -1);
  dk->sendKeys({"Escape"});
  quit();
}

}  // namespace
}  // namespace dk

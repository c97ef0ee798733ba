// DK in a terminal on real directories: copy, rename, make directory and
// delete from the keys, with the panels showing the result.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

// Ctrl-M as the kitty keyboard protocol sends it (told apart from Enter).
constexpr std::string_view ctrl_m = "\x1b[109;5u";

class FileCommandsInATerminal : public test::DkTerminalTest {
 protected:
  testing::TempDirectory left;   // drive D:, the active panel
  testing::TempDirectory right;  // drive E:, the other panel

  void SetUp() override {
    left.write("three.txt", "three");
    left.write("two.txt", "two");
    left.write("one.txt", "one");
    left.write("sub/inner.txt", "inner");
    test::TmuxOptions settings = options({{"DK_DRIVES", "D=" + left.path() + ";E=" + right.path()}});
    settings.working_directory = left.path();
    launch(settings);
    ASSERT_TRUE(dk->waitForText("three    txt"));
    // The left panel on, showing drive E:; the right panel (D:) stays active.
    dk->sendKeys({"C-F1"});
    ASSERT_TRUE(dk->waitForText("D:\\ ═══╤════════════╗╔"));
    dk->sendKeys({"M-F1"});
    ASSERT_TRUE(dk->waitForText("Choose left drive"));
    dk->sendText("e");
    ASSERT_TRUE(dk->waitForText("E:\\ ═══╤════════════╗╔"));
    ASSERT_TRUE(dk->waitForText("D:\\>"));
  }
  void TearDown() override {
    if (dk) quit();
  }

  // The left half of a row (the E: panel), the right half (the D: panel).
  std::string leftHalf(int row) { return utf8Columns(row, 0, 40); }
  std::string rightHalf(int row) { return utf8Columns(row, 40, 40); }
  std::string utf8Columns(int row, int from, int count) {
    const test::Screen screen = dk->capture();
    std::string out;
    for (int c = from; c < from + count; ++c) out += screen.at(c, row).glyph;
    return out;
  }
  // Whether one half of the panel rows shows `text`, waiting for it.
  bool panelShows(bool leftPanel, std::string_view text, bool wanted = true) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      bool found = false;
      for (int row = 2; row < 20 && !found; ++row)
        found = (leftPanel ? leftHalf(row) : rightHalf(row)).find(text) != std::string::npos;
      if (found == wanted) return true;
      (void)dk->waitForText("\x01", std::chrono::milliseconds(30));
    }
    return false;
  }
  // Waits until the host entry is gone (the progress box may hide a name
  // for a moment before the entry goes).
  static bool gone(const std::string& path) {
    return test::eventually([&] { return !std::filesystem::exists(path); });
  }
};

TEST_F(FileCommandsInATerminal, F5CopiesTheSelectionToTheOtherPanelAndCtrlMRestoresIt) {
  // The cursor starts on three.txt; Ins twice selects three and two.
  dk->sendKeys({"IC", "IC"});
  ASSERT_TRUE(dk->waitForText("8 bytes in 2 selected files"));
  dk->sendKeys({"F5"});
  ASSERT_TRUE(dk->waitForText("Copy 2 files to"));
  ASSERT_TRUE(dk->waitForText("E:\\   "));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(panelShows(true, "three    txt"));
  ASSERT_TRUE(panelShows(true, "two      txt"));
  EXPECT_TRUE(panelShows(true, "one      txt", false));
  EXPECT_EQ(right.read("three.txt"), "three");
  EXPECT_EQ(right.read("two.txt"), "two");
  EXPECT_FALSE(std::filesystem::exists(right / "one.txt"));
  // What was copied is no longer selected, and the sources stay.
  ASSERT_TRUE(dk->waitForTextGone("selected file"));
  EXPECT_EQ(left.read("three.txt"), "three");
  // Ctrl-M brings back the selection the copy took.
  dk->sendBytes(ctrl_m);
  EXPECT_TRUE(dk->waitForText("8 bytes in 2 selected files"));
}

TEST_F(FileCommandsInATerminal, F10InTheTargetDialogTakesTheDirectoryChosenInTheTree) {
  dk->sendKeys({"F5"});  // three.txt
  ASSERT_TRUE(dk->waitForText("Copy \"three.txt\" to"));
  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Choose Directory"));
  ASSERT_TRUE(dk->waitForText("└── SUB"));
  dk->sendKeys({"Down", "Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Choose Directory"));
  ASSERT_TRUE(dk->waitForText("D:\\SUB\\   "));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Copy \"three.txt\" to"));
  (void)test::eventually([&] { return std::filesystem::exists(left / "sub/three.txt"); });
  EXPECT_EQ(left.read("sub/three.txt"), "three");
  EXPECT_FALSE(std::filesystem::exists(right / "three.txt"));
}

TEST_F(FileCommandsInATerminal, CtrlF5CopiesTheCurrentEntryAloneAndKeepsTheSelection) {
  dk->sendKeys({"IC"});  // three.txt selected, the cursor on two.txt
  ASSERT_TRUE(dk->waitForText("5 bytes in 1 selected file"));
  dk->sendKeys({"C-F5"});
  ASSERT_TRUE(dk->waitForText("Copy \"two.txt\" to"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(panelShows(true, "two      txt"));
  EXPECT_FALSE(std::filesystem::exists(right / "three.txt"));
  EXPECT_TRUE(dk->waitForText("5 bytes in 1 selected file"));
}

TEST_F(FileCommandsInATerminal, F6RenamesTheCurrentEntryInPlace) {
  dk->sendKeys({"Down", "Down"});  // one.txt
  ASSERT_TRUE(dk->waitForText("one.txt     "));
  dk->sendKeys({"F6"});
  ASSERT_TRUE(dk->waitForText("Rename or move \"one.txt\" to"));
  ASSERT_TRUE(type("uno.txt"));  // typing replaces the proposed target
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(panelShows(false, "uno      txt"));
  EXPECT_TRUE(panelShows(false, "one      txt", false));
  EXPECT_EQ(left.read("uno.txt"), "one");
  EXPECT_FALSE(std::filesystem::exists(left / "one.txt"));
  EXPECT_TRUE(panelShows(true, "uno", false));
}

TEST_F(FileCommandsInATerminal, ShiftF6MovesFilesMatchingATypedPatternToTheOtherDrive) {
  dk->sendKeys({"S-F6"});
  ASSERT_TRUE(dk->waitForText("Rename or move file"));
  ASSERT_TRUE(type("t*.txt"));
  dk->sendKeys({"Tab"});
  ASSERT_TRUE(type("E:\\", "E:\\   "));  // the field, not the title of the E: panel
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(gone(left / "three.txt"));
  ASSERT_TRUE(gone(left / "two.txt"));
  ASSERT_TRUE(panelShows(true, "three    txt"));
  ASSERT_TRUE(panelShows(true, "two      txt"));
  EXPECT_TRUE(panelShows(false, "three    txt", false));
  EXPECT_EQ(right.read("two.txt"), "two");
  EXPECT_FALSE(std::filesystem::exists(left / "two.txt"));
  EXPECT_TRUE(std::filesystem::exists(left / "one.txt"));
}

TEST_F(FileCommandsInATerminal, F8DeletesOnlyAfterTheQuestion) {
  dk->sendKeys({"F8"});  // three.txt
  ASSERT_TRUE(dk->waitForText("Do you wish to delete"));
  dk->sendKeys({"Escape"});  // the harmless answer
  ASSERT_TRUE(dk->waitForTextGone("Do you wish to delete"));
  EXPECT_TRUE(std::filesystem::exists(left / "three.txt"));
  dk->sendKeys({"F8"});
  ASSERT_TRUE(dk->waitForText("Do you wish to delete"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(gone(left / "three.txt"));
  EXPECT_TRUE(panelShows(false, "three    txt", false));
  EXPECT_TRUE(std::filesystem::exists(left / "two.txt"));
}

TEST_F(FileCommandsInATerminal, F8OnANonEmptyDirectoryAsksTwiceAndRemovesItAll) {
  dk->sendKeys({"End"});  // SUB
  ASSERT_TRUE(dk->waitForText("SUB          ►SUB-DIR◄"));
  dk->sendKeys({"F8"});
  ASSERT_TRUE(dk->waitForText("Do you wish to delete the directory"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("The following subdirectory is not empty."));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(gone(left / "sub"));
  EXPECT_TRUE(panelShows(false, "SUB", false));
}

TEST_F(FileCommandsInATerminal, F7MakesADirectoryAndTheCursorStandsOnIt) {
  dk->sendKeys({"F7"});
  ASSERT_TRUE(dk->waitForText("Create the directory"));
  ASSERT_TRUE(type("longdirectoryname"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(panelShows(false, "LONGDIRE"));
  EXPECT_TRUE(std::filesystem::is_directory(left / "longdire"));
  EXPECT_TRUE(dk->waitForText("LONGDIRE     ►SUB-DIR◄"));  // the status line names the cursor's entry
  // The same name again cannot be made.
  dk->sendKeys({"F7"});
  ASSERT_TRUE(dk->waitForText("Create the directory"));
  ASSERT_TRUE(type("longdire"));
  dk->sendKeys({"Enter"});
  EXPECT_TRUE(dk->waitForText("Can't create the directory"));
  dk->sendKeys({"Enter"});
  EXPECT_TRUE(dk->waitForTextGone("Can't create the directory"));
}

}  // namespace
}  // namespace dk

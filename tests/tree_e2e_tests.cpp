// DK in a terminal on a real directory tree: the tree panel, the delayed
// change of directory that follows its cursor, and Alt-F10.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

class TreePanelInTerminal : public test::DkTerminalTest {
 protected:
  testing::TempDirectory other;  // drive E:

  void SetUp() override {
    work.write("top.txt", "x");
    work.write("alpha/in-alpha.txt", "a");
    work.write("alpha/deep/in-deep.txt", "d");
    work.write("beta/in-beta.txt", "b");
    work.write("gamma/in-gamma.txt", "g");
    work.makeDirectory("gamma/one");
    work.makeDirectory("gamma/two");
  }
  void start() {
    launch(options({{"DK_DRIVES", "D=" + work.path() + ";E=" + other.path()}}));
    ASSERT_TRUE(dk->waitForText("top      txt"));
  }
};

TEST_F(TreePanelInTerminal, CtrlZShowsTheTreeAndItsCursorChangesTheFilePanelAfterTheDelay) {
  start();
  dk->sendKeys({"C-z"});
  ASSERT_TRUE(dk->waitForText(" Tree "));
  // The children come in the order the directory search gives them.
  for (const char* line : {"── ALPHA", "── BETA", "── GAMMA", "── ONE", "── TWO", "   ├── ", "   └── "})
    EXPECT_TRUE(dk->waitForText(line)) << line;
  EXPECT_TRUE(dk->waitForText("── DEEP"));
  // The tree is in the left panel with the root on its first row and the
  // highlighted path on its status row; the file list stays on the right.
  EXPECT_EQ(row(0).substr(0, row(0).find(" Tree ")).find("╔"), 0u);
  EXPECT_EQ(row(1).find("║▌\\▐ "), 0u) << row(1);  // the cursor of a passive tree between half blocks
  EXPECT_EQ(row(21).find("║D:\\ "), 0u) << row(21);
  EXPECT_NE(row(3).find("top      txt"), std::string::npos) << row(3);

  dk->sendKeys({"Tab", "Down"});
  ASSERT_TRUE(dk->waitForTextGone("║D:\\ "));
  std::string status = row(21);
  const std::string name = status.substr(status.find("D:\\") + 3, status.find(' ', status.find("D:\\")) - status.find("D:\\") - 3);
  ASSERT_FALSE(name.empty()) << status;
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // After the delay the file panel shows the directory under the tree cursor.
  std::string file = "in-" + lower;
  file.resize(9, ' ');
  ASSERT_TRUE(dk->waitForText(file + "txt")) << row(3);
  EXPECT_TRUE(dk->waitForText(" D:\\" + name + " "));  // the file panel's title
  EXPECT_TRUE(dk->waitForTextGone("top      txt"));
  // Home goes back to the root, and so does the file panel.
  dk->sendKeys({"Home"});
  ASSERT_TRUE(dk->waitForText("top      txt"));
  quit();
}

// Polls for a host path to come or go (a command's boxes may still be on
// the screen while it works).
bool becomes(const std::filesystem::path& path, bool present) {
  return test::eventually([&] { return std::filesystem::exists(path) == present; });
}

TEST_F(TreePanelInTerminal, TheFileKeysInTheTreeMakeDeleteCopyAndRenameTheDirectoryUnderItsCursor) {
  start();
  dk->sendKeys({"C-z"});
  ASSERT_TRUE(dk->waitForText("── ALPHA"));
  dk->sendKeys({"Tab"});
  ASSERT_TRUE(dk->waitForTextGone("║▌\\▐"));  // the tree is the active panel
  dk->sendKeys({"M-a"});  // the speed search finds ALPHA wherever the search put it
  ASSERT_TRUE(dk->waitForText("║D:\\ALPHA "));

  // F7 (which also ends the speed search) makes a directory below ALPHA; the
  // tree shows it (before or after DEEP, as the directory search gives them)
  // with its cursor on it.
  dk->sendKeys({"F7"});
  ASSERT_TRUE(dk->waitForText("Create the directory"));
  dk->sendText("fresh");
  ASSERT_TRUE(dk->waitForText("fresh"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("── FRESH")) << screen();
  EXPECT_TRUE(dk->waitForText("║D:\\ALPHA\\FRESH "));
  EXPECT_TRUE(std::filesystem::is_directory(work / "alpha/fresh"));

  // F8 deletes it after the question; the cursor goes back to ALPHA.
  dk->sendKeys({"F8"});
  ASSERT_TRUE(dk->waitForText("Do you wish to delete the directory"));
  EXPECT_TRUE(dk->waitForText("\"D:\\ALPHA\\FRESH\""));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(becomes(work / "alpha/fresh", false));
  ASSERT_TRUE(dk->waitForTextGone("── FRESH"));
  EXPECT_TRUE(dk->waitForText("║D:\\ALPHA "));
  EXPECT_TRUE(std::filesystem::is_directory(work / "alpha/deep"));

  // F5 copies ALPHA with everything in it.
  dk->sendKeys({"F5"});
  ASSERT_TRUE(dk->waitForText("Copy \"D:\\ALPHA\" to"));
  dk->sendText("E:\\");
  ASSERT_TRUE(dk->waitForText("E:\\   "));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(becomes(other / "alpha/deep/in-deep.txt", true));
  ASSERT_TRUE(dk->waitForTextGone("Copy \"D:\\ALPHA\" to"));
  EXPECT_EQ(other.read("alpha/in-alpha.txt"), "a");
  EXPECT_EQ(other.read("alpha/deep/in-deep.txt"), "d");
  EXPECT_EQ(work.read("alpha/in-alpha.txt"), "a");

  // F6 renames it in place; the tree shows the new name under its cursor.
  dk->sendKeys({"F6"});
  ASSERT_TRUE(dk->waitForText("Rename \"ALPHA\" to"));
  dk->sendText("omega");
  ASSERT_TRUE(dk->waitForText("omega"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(becomes(work / "alpha", false));
  EXPECT_TRUE(dk->waitForText("── OMEGA"));
  EXPECT_TRUE(dk->waitForText("║D:\\OMEGA "));
  EXPECT_EQ(work.read("omega/deep/in-deep.txt"), "d");
  quit();
}

TEST_F(TreePanelInTerminal, AltF10ChoosesADirectoryAndThePanelIsThere) {
  std::filesystem::remove(work / "gamma/two");  // so that ONE is the first below GAMMA
  start();
  dk->sendKeys({"M-F10"});
  ASSERT_TRUE(dk->waitForText("Choose Directory"));
  ASSERT_TRUE(dk->waitForText("── GAMMA"));
  dk->sendText("ga");
  ASSERT_TRUE(dk->waitForText(" ga "));
  ASSERT_TRUE(dk->waitForText("D:\\GAMMA"));
  dk->sendKeys({"Down"});
  ASSERT_TRUE(dk->waitForText("D:\\GAMMA\\ONE"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Choose Directory"));
  ASSERT_TRUE(dk->waitForText(" D:\\GAMMA\\ONE "));
  // Esc leaves the panel where it was.
  dk->sendKeys({"M-F10"});
  ASSERT_TRUE(dk->waitForText("Choose Directory"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Choose Directory"));
  EXPECT_TRUE(dk->waitForText(" D:\\GAMMA\\ONE "));
  // The tree file of a fixed drive lives in the tree cache, not on the drive.
  EXPECT_FALSE(work.exists("TREEINFO.NCD"));
  EXPECT_FALSE(work.exists("treeinfo.ncd"));
  quit();
}

}  // namespace
}  // namespace dk

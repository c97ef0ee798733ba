// DK in a terminal on a real directory tree: the tree panel, the delayed
// change of directory that follows its cursor, and Alt-F10.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

class TreePanelInTerminal : public test::DkTerminalTest {
 protected:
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
    launch(options({{"DK_DRIVES", "D=" + work.path()}}));
    ASSERT_TRUE(dk->waitForText("top      txt"));
  }
};

TEST_F(TreePanelInTerminal, CtrlZShowsTheTreeAndItsCursorChangesTheFilePanelAfterTheDelay) {
  start();
  dk->sendKeys({"C-z"});
  ASSERT_TRUE(dk->waitForText(" Tree "));
  // The children come in the order the directory search gives them.
  for (const char* line : {"── ALPHA", "── BETA", "── GAMMA", "   ├── ONE", "   └── TWO"})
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

TEST_F(TreePanelInTerminal, AltF10ChoosesADirectoryAndThePanelIsThere) {
  start();
  dk->sendKeys({"M-F10"});
  ASSERT_TRUE(dk->waitForText("Choose Directory"));
  ASSERT_TRUE(dk->waitForText("└── GAMMA"));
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

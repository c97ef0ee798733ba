// The volume label and directory sizes in a real terminal: DK in tmux on
// real directories, the label written to the drives file.
#include <gtest/gtest.h>

#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

// Waits until the drives file holds `text` (DK writes it once the box is closed).
bool drivesFileHolds(const testing::TempDirectory& home, std::string_view text) {
  return test::eventually(
      [&] { return home.read("config/dk/drives").find(text) != std::string::npos; });
}

class LabelAndSizesInTerminal : public test::DkTerminalTest {
 protected:
  void start() {
    launch(options({{"DK_DRIVES", "D=" + work.path()}}));
    ASSERT_TRUE(dk->waitForText("top      txt"));
  }
};

TEST_F(LabelAndSizesInTerminal, CtrlF4SetsTheLabelInTheDrivesFileAndShowsItNextTime) {
  work.write("top.txt", "x");
  start();
  dk->sendKeys({"C-F4"});
  ASSERT_TRUE(dk->waitForText("Change volume label \"\" to"));
  ASSERT_TRUE(type("backup 1"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Volume Label"));
  EXPECT_TRUE(drivesFileHolds(home, "D: label BACKUP1")) << home.read("config/dk/drives");
  dk->sendKeys({"C-F4"});
  ASSERT_TRUE(dk->waitForText("Change volume label \"BACKUP1\" to"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Volume Label"));
  quit();
  EXPECT_NE(home.read("config/dk/drives").find("D: label BACKUP1"), std::string::npos);
}

TEST_F(LabelAndSizesInTerminal, AltF6ShowsTheTotalsOfTheDirectories) {
  work.write("top.txt", "x");
  work.write("alpha/a.bin", std::string(12000, 'a'));
  work.write("alpha/deep/b.bin", std::string(345, 'b'));
  work.write("zeros/empty.txt", "");
  start();
  for (const auto& line : dk->screenText()) ASSERT_EQ(line.find("12345"), std::string::npos) << line;
  // The mini status line shows the size of the entry under the cursor.
  dk->sendKeys({"End"});
  ASSERT_TRUE(dk->waitForText("ALPHA"));
  dk->sendKeys({"M-F6"});
  EXPECT_TRUE(dk->waitForText("12345")) << screen();
  quit();
}

}  // namespace
}  // namespace dk

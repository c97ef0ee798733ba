// The volume label and directory sizes in a real terminal: DK in tmux on
// real directories, the label written to the drives file.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using test::TmuxSession;
// Waits until the drives file holds `text` (DK writes it once the box is closed).
bool drivesFileHolds(const testing::TempDirectory& home, std::string_view text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (home.read("config/dk/drives").find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

class LabelAndSizesInTerminal : public ::testing::Test {
 protected:
  testing::TempDirectory home;
  testing::TempDirectory work;
  std::unique_ptr<TmuxSession> dk;

  void start() {
    dk = std::make_unique<TmuxSession>(
        std::vector<std::string>{DK_BINARY},
        test::TmuxOptions{.columns = 80,
                          .rows = 25,
                          .environment = {{"HOME", home.path()},
                                          {"XDG_CONFIG_HOME", home / "config"},
                                          {"XDG_CACHE_HOME", home / "cache"},
                                          {"DK", home.path()},
                                          {"DK_DRIVES", "D=" + work.path()}},
                          .working_directory = work.path()});
    ASSERT_TRUE(dk->started());
    ASSERT_TRUE(dk->waitForText("top      txt"));
  }
  void quit() {
    dk->sendKeys({"F10"});
    ASSERT_TRUE(dk->waitForText("Do you want to quit"));
    dk->sendKeys({"Enter"});
    EXPECT_EQ(dk->waitForExit(), 0);
  }
};

TEST_F(LabelAndSizesInTerminal, CtrlF4SetsTheLabelInTheDrivesFileAndShowsItNextTime) {
  work.write("top.txt", "x");
  start();
  dk->sendKeys({"C-F4"});
  ASSERT_TRUE(dk->waitForText("Change volume label \"\" to"));
  dk->sendText("backup 1");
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
  EXPECT_TRUE(dk->waitForText("12345")) << [&] {
    std::string all;
    for (const auto& line : dk->screenText()) all += line + "\n";
    return all;
  }();
  quit();
}

}  // namespace
}  // namespace dk

// The volume label, directory sizes and file attributes in a real
// terminal: DK in tmux on real directories, the label written to the drives
// file, the attributes checked with the file's own metadata.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

  void start(std::string_view shown = "top      txt",
             std::vector<std::pair<std::string, std::string>> more_environment = {}) {
    std::vector<std::pair<std::string, std::string>> environment = {{"HOME", home.path()},
                                                                    {"XDG_CONFIG_HOME", home / "config"},
                                                                    {"XDG_CACHE_HOME", home / "cache"},
                                                                    {"DK", home.path()},
                                                                    {"DK_DRIVES", "D=" + work.path()}};
    for (auto& variable : more_environment) environment.push_back(std::move(variable));
    dk = std::make_unique<TmuxSession>(std::vector<std::string>{DK_BINARY},
                                       test::TmuxOptions{.columns = 80,
                                                         .rows = 25,
                                                         .environment = std::move(environment),
                                                         .working_directory = work.path()});
    ASSERT_TRUE(dk->started());
    ASSERT_TRUE(dk->waitForText(shown));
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

// The file's DOS attributes as its extended attribute holds them ("" when none).
std::string dosAttributesOf(const std::string& path) {
  char value[64] = {};
  const ssize_t got = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  return got > 0 ? std::string(value, static_cast<std::size_t>(got)) : std::string{};
}

// Files, file Attributes from the menu bar on one file: Read only and Hidden
// set, Archive cleared, a new date and time; then the file itself shows
// them and the panel marks it hidden.
TEST_F(LabelAndSizesInTerminal, TheAttributeDialogFromTheFilesMenuChangesARealFile) {
  work.write("notes.txt", "remember");
  const std::string notes = work / "notes.txt";
  ::chmod(notes.c_str(), 0644);
  ASSERT_EQ(::setxattr(notes.c_str(), "user.DOSATTRIB", "0x20", 4, 0), 0);  // archive only
  start("notes    txt", {{"TZ", "UTC"}});
  dk->sendKeys({"F9"});
  ASSERT_TRUE(dk->waitForText("Left    Files    Commands"));
  dk->sendText("f");
  ASSERT_TRUE(dk->waitForText("file Attributes"));
  dk->sendText("a");
  ASSERT_TRUE(dk->waitForText("Change file attributes for"));
  ASSERT_TRUE(dk->waitForText("\"notes.txt\""));
  ASSERT_TRUE(dk->waitForText("[ ] Read only"));
  ASSERT_TRUE(dk->waitForText("[x] Archive"));
  // Read only set; Archive cleared; Hidden set; past System to the date.
  dk->sendKeys({"Space"});
  ASSERT_TRUE(dk->waitForText("[x] Read only"));
  dk->sendKeys({"Down", "Space"});
  ASSERT_TRUE(dk->waitForText("[ ] Archive"));
  dk->sendKeys({"Down", "Space"});
  ASSERT_TRUE(dk->waitForText("[x] Hidden"));
  dk->sendKeys({"Down", "Down"});
  dk->sendText("2-29-96");
  ASSERT_TRUE(dk->waitForText("2-29-96"));
  dk->sendKeys({"Tab"});
  dk->sendText("12:30a");
  ASSERT_TRUE(dk->waitForText("12:30a"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Change file attributes"));
  // The panel marks the hidden file between its name and extension; the
  // status line below shows its new date and time.
  EXPECT_TRUE(dk->waitForText("notes   \u2591txt"));
  EXPECT_TRUE(dk->waitForText("8  2-29-96 12:30a"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (dosAttributesOf(notes) != "0x3" && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_EQ(dosAttributesOf(notes), "0x3");  // read-only and hidden, archive cleared
  struct stat info {};
  ASSERT_EQ(::stat(notes.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);  // no write bits left
  EXPECT_EQ(info.st_mtim.tv_sec, 825553800);  // 1996-02-29 00:30 UTC
  EXPECT_EQ(work.read("notes.txt"), "remember");
  quit();
}

}  // namespace
}  // namespace dk

// The volume label, directory sizes and file attributes in a real
// terminal: DK in tmux on real directories, the label written to the drives
// file, the attributes checked with the file's own metadata.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>
#include <utility>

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
  // DK with the work directory as drive D:, until it shows `shown`.
  void start(std::string_view shown = "top      txt", test::Environment more = {}) {
    more.insert(more.begin(), {"DK_DRIVES", "D=" + work.path()});
    launch(options(std::move(more)));
    ASSERT_TRUE(dk->waitForText(shown));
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
  ASSERT_TRUE(type("2-29-96"));
  dk->sendKeys({"Tab"});
  ASSERT_TRUE(type("12:30a"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Change file attributes"));
  // The panel marks the hidden file between its name and extension; the
  // status line below shows its new date and time.
  EXPECT_TRUE(dk->waitForText("notes   \u2591txt"));
  EXPECT_TRUE(dk->waitForText("8  2-29-96 12:30a"));
  (void)test::eventually([&] { return dosAttributesOf(notes) == "0x3"; });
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

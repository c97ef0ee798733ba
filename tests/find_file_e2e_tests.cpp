// DK in a terminal on a real tree: Alt-F7 finds files by name and content,
// shows them while it searches, and Enter goes to the one under the cursor.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using test::TmuxSession;

class FindFileInATerminal : public ::testing::Test {
 protected:
  testing::TempDirectory home;
  testing::TempDirectory tree;  // drive D:
  std::unique_ptr<TmuxSession> dk;

  // The text of the screen, rows joined by newlines.
  std::string screen() {
    std::string all;
    for (const std::string& row : dk->screenText()) all += row + '\n';
    return all;
  }
  // The screen once it shows every one of `texts` at the same time.
  std::optional<std::string> screenWith(std::initializer_list<std::string_view> texts) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string shown = screen();
      bool all = true;
      for (std::string_view text : texts) all = all && shown.find(text) != std::string::npos;
      if (all) return shown;
      if (shown.find(" found.") != std::string::npos) return std::nullopt;  // the search is over
    }
    return std::nullopt;
  }
};

TEST_F(FindFileInATerminal, ResultsShowWhileSearchingAndEnterGoesToTheFile) {
  // Twenty directories with a match each and many empty directories below
  // them, so that the search takes a while; names matching without the text
  // are not listed.
  for (int d = 0; d < 20; ++d) {
    const std::string dir = "d" + std::to_string(10 + d);
    tree.write(dir + "/findme.txt", "a line with QUARTZ inside");
    tree.write(dir + "/findmenot.txt", "no such word");
    for (int s = 0; s < 150; ++s) std::filesystem::create_directories(tree / (dir + "/s" + std::to_string(s)));
  }
  tree.write("other/findme.txt", "plain");
  dk = std::make_unique<TmuxSession>(
      std::vector<std::string>{DK_BINARY},
      test::TmuxOptions{.columns = 80,
                        .rows = 25,
                        .environment = {{"HOME", home.path()},
                                        {"XDG_CONFIG_HOME", home / "config"},
                                        {"XDG_CACHE_HOME", home / "cache"},
                                        {"DK", home.path()},
                                        {"DK_DRIVES", "D=" + tree.path()}},
                        .working_directory = tree.path()});
  ASSERT_TRUE(dk->started());
  ASSERT_TRUE(dk->waitForText("D:\\>"));

  dk->sendKeys({"M-F7"});
  ASSERT_TRUE(dk->waitForText("Find File"));
  ASSERT_TRUE(dk->waitForText("\\*.*"));
  dk->sendKeys({"C-y"});
  dk->sendText("\\findme.txt");
  dk->sendKeys({"Down"});
  dk->sendText("quartz");
  dk->sendKeys({"Enter"});

  // A found file and its directory header are on the screen while the
  // status line still shows the directory being searched.
  const auto during = screenWith({"findme.txt", "D:\\D", "Scanning: D:\\"});
  ASSERT_TRUE(during.has_value()) << screen();
  ASSERT_TRUE(dk->waitForText("20 files found.", std::chrono::seconds(30))) << screen();
  const std::string after = screen();
  EXPECT_EQ(after.find("findmenot"), std::string::npos);
  EXPECT_EQ(after.find("D:\\OTHER"), std::string::npos);

  // The cursor to the first file line: the line below the first header.
  dk->sendKeys({"Home", "Down"});
  const std::vector<std::string> rows = dk->screenText();
  std::string header;
  for (const std::string& row : rows) {
    const auto at = row.find("D:\\D");
    if (at != std::string::npos) {
      header = row.substr(at, 6);
      break;
    }
  }
  ASSERT_EQ(header.size(), 6u) << screen();
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Find File")) << screen();
  ASSERT_TRUE(dk->waitForText(header + ">")) << screen();  // the prompt: the new current directory
  ASSERT_TRUE(dk->waitForText(" " + header + " ")) << screen();  // the panel's path
  // The cursor stands on the found file: the panel's status line names it.
  bool onFile = false;
  for (const std::string& row : dk->screenText())
    onFile = onFile || row.find("findme.txt          25") != std::string::npos;
  EXPECT_TRUE(onFile) << screen();

  dk->sendKeys({"F10"});
  if (dk->waitForText("Do you want to quit")) dk->sendKeys({"Enter"});
  EXPECT_EQ(dk->waitForExit(), 0);
}

}  // namespace
}  // namespace dk

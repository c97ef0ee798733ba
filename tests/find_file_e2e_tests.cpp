// DK in a terminal on a real tree: Alt-F7 finds files by name and content,
// shows them while it searches, and Enter goes to the one under the cursor.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

// The work directory is drive D:.
class FindFileInATerminal : public test::DkTerminalTest {
 protected:
  // Whether row `r` carries the list's cursor bar: its colours differ from
  // those of the rows above and below it.
  static bool cursorBarOn(const test::Screen& shown, int r) {
    auto differ = [&](int a, int b) {
      int cells = 0;
      for (int c = 1; c < 79; ++c) cells += shown.at(c, a).background != shown.at(c, b).background ? 1 : 0;
      return cells >= 20;
    };
    return differ(r, r - 1) && differ(r, r + 1);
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
    work.write(dir + "/findme.txt", "a line with QUARTZ inside");
    work.write(dir + "/findmenot.txt", "no such word");
    for (int s = 0; s < 150; ++s) std::filesystem::create_directories(work / (dir + "/s" + std::to_string(s)));
  }
  work.write("other/findme.txt", "plain");
  launch(options({{"DK_DRIVES", "D=" + work.path()}}));
  ASSERT_TRUE(dk->waitForText("D:\\>"));

  dk->sendKeys({"M-F7"});
  ASSERT_TRUE(dk->waitForText("Find File"));
  ASSERT_TRUE(dk->waitForText("\\*.*"));
  dk->sendKeys({"C-y"});
  ASSERT_TRUE(dk->waitForTextGone("\\*.*"));
  ASSERT_TRUE(type("\\findme.txt"));
  dk->sendKeys({"Down"});
  ASSERT_TRUE(type("quartz"));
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
  std::string header;
  bool placed = false;
  (void)dk->waitForScreen([&](const test::Screen& shown) {
    header.clear();
    for (int r = 0; r + 2 < static_cast<int>(shown.rows.size()); ++r) {
      const std::string text = shown.rowText(r);
      const auto at = text.find("D:\\D");
      if (at == std::string::npos) continue;
      header = text.substr(at, 6);
      placed = cursorBarOn(shown, r + 1);
      break;
    }
    return placed;
  });
  ASSERT_TRUE(placed) << screen();
  ASSERT_EQ(header.size(), 6u) << screen();
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Find File")) << screen();
  ASSERT_TRUE(dk->waitForText(header + ">")) << screen();  // the prompt: the new current directory
  ASSERT_TRUE(dk->waitForText(" " + header + " ")) << screen();  // the panel's path
  // The cursor stands on the found file: the panel's status line names it.
  EXPECT_TRUE(dk->waitForText("findme.txt          25")) << screen();
  quit();
}

}  // namespace
}  // namespace dk

// The user menu, the extension file and an external viewer, end to end: the
// real program in a tmux pane, its files in its home directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

class UserMenuEndToEnd : public test::DkTerminalTest {
 protected:
  // Commands run in /bin/sh; pagers with their own defaults.
  test::TmuxOptions options() {
    return test::DkTerminalTest::options({{"SHELL", "/bin/sh"}, {"COMSPEC", ""}, {"LESS", ""}, {"PAGER", ""}});
  }
  int count(std::string_view text) {
    int n = 0;
    for (const std::string& row : dk->screenText())
      for (std::size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + 1)) ++n;
    return n;
  }
  // Moves the cursor from ".." down to the only file: its name then shows in
  // the panel's status line too.
  bool cursorToTheFile(std::string_view shownName) {
    if (!dk->waitForText(shownName)) return false;
    dk->sendKeys({"Down"});
    const auto screen = dk->waitForScreen([&](const test::Screen& s) {
      int n = 0;
      for (int row = 0; row < 25; ++row)
        if (s.rowText(row).find(shownName) != std::string::npos) ++n;
      return n >= 2;
    });
    return count(shownName) >= 2;
  }
};

TEST_F(UserMenuEndToEnd, F2ShowsTheMenuAndItsEntryPrintsOnTheUserScreen) {
  home.write("dk.mnu", "' tools\r\nh: Hello\r\n echo hello-from-the-menu\r\nF5: Five\r\n echo five\r\n");
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  dk->sendKeys({"F2"});
  ASSERT_TRUE(dk->waitForText(" User Menu "));
  EXPECT_TRUE(dk->waitForText("H  Hello"));
  EXPECT_TRUE(dk->waitForText("F5 Five"));
  dk->sendText("h");
  ASSERT_TRUE(dk->waitForText("hello-from-the-menu"));
  // The output came while the panels were away: the key bar is back with them.
  EXPECT_FALSE(dk->waitForText(" User Menu ", std::chrono::milliseconds(0)));
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  quit();
}

TEST_F(UserMenuEndToEnd, WithoutAMenuOfItsOwnDkFromTheBuildTreeShowsTheDefaultMenu) {
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  dk->sendKeys({"F2"});
  ASSERT_TRUE(dk->waitForText(" User Menu "));
  EXPECT_TRUE(dk->waitForText("View the file in a pager"));
  EXPECT_FALSE(dk->waitForText("Could not find the menu file", std::chrono::milliseconds(0)));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone(" User Menu "));
  quit();
}

TEST_F(UserMenuEndToEnd, EnterOnATextFileRunsItsExtensionEntry) {
  home.write("dk.ext", "txt: cat !.!\r\n");
  work.write("notes.txt", "the-content-of-the-notes\n");
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  ASSERT_TRUE(cursorToTheFile("notes"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("the-content-of-the-notes"));
  EXPECT_TRUE(dk->waitForText("cat notes.txt"));
  // The output came while the panels were away: the key bar is back with them.
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  quit();
}

TEST_F(UserMenuEndToEnd, F3StartsTheViewerOfDkviewExtAndReturnsToThePanels) {
  home.write("dkview.ext", "txt: less !.!\r\n");
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + " of the pager\n";
  work.write("long.txt", text);
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  ASSERT_TRUE(cursorToTheFile("long"));
  dk->sendKeys({"F3"});
  ASSERT_TRUE(dk->waitForText("line 20 of the pager"));
  EXPECT_FALSE(dk->waitForText("1Help   2Menu", std::chrono::milliseconds(200)));
  dk->sendText("q");
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  quit();
}

TEST_F(UserMenuEndToEnd, ADirectlyStartedViewerHasTheTerminalAndDkComesBack) {
  home.write("show.exe", "#!/bin/sh\nprintf 'showing %s\\n' \"$1\"\nstty -a | grep -q ' icanon' && echo cooked\nread answer\n"
                         "echo \"$answer\" > \"$1.read\"\n");
  ::chmod((home / "show.exe").c_str(), 0755);
  home.write("dkview.ext", "txt: show.exe\r\n");
  work.write("page.txt", "x");
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  ASSERT_TRUE(cursorToTheFile("page"));
  dk->sendKeys({"F3"});
  ASSERT_TRUE(dk->waitForText("showing " + (work / "page.txt")));
  // The terminal is the program's, in its ordinary state: it reads a line.
  EXPECT_TRUE(dk->waitForText("cooked"));
  dk->sendText("typed-into-the-viewer");
  ASSERT_TRUE(dk->waitForText("typed-into-the-viewer"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  EXPECT_EQ(work.read("page.txt.read"), "typed-into-the-viewer\n");
  quit();
}

}  // namespace
}  // namespace dk

// The help window in the real program: F1 in the panels and in a dialog,
// read from the DK.HLP the build puts beside the program.
#include <gtest/gtest.h>

#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

using test::Screen;

// Drives the real program in a terminal and checks that F1 opens the page that fits the place it
// was pressed in, and that Escape restores the screen below. Most of the tests take the same path:
// launch, wait for the key bar, capture a settled screen, press F1, wait for text of the page,
// press Escape and wait until the screen equals the capture. This comparison includes the colours,
// so a cell left in the help window's colours counts as a difference.
bool sameScreen(const Screen& a, const Screen& b) {
  // The row counts must agree before the loop uses the same row number in both screens.
  if (a.rows.size() != b.rows.size()) return false;
  for (std::size_t row = 0; row < a.rows.size(); ++row)
    for (std::size_t column = 0; column < a.rows[row].size(); ++column) {
      const test::ScreenCell& x = a.rows[row][column];
      const test::ScreenCell& y = b.rows[row][column];
      if (x.glyph != y.glyph || x.foreground != y.foreground || x.background != y.background) return false;
    }
  return true;
}

class HelpEndToEnd : public test::DkTerminalTest {
 protected:
  // The file has to exist before launch, so that the panel lists it from the start.
  HelpEndToEnd() { work.write("readme.txt", "hello"); }
};

TEST_F(HelpEndToEnd, F1InThePanelsShowsTheIndexAndEscPutsTheScreenBack) {
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  // Taken before F1 and only once the screen has settled, since a half-drawn screen could never be
  // matched later.
  const Screen before = dk->settledCapture();
  dk->sendKeys({"F1"});
  ASSERT_TRUE(dk->waitForText("The Dravik Commander, Version 4.0"));
  EXPECT_TRUE(dk->waitForText("The panels"));
  dk->sendKeys({"Escape"});
  const Screen after = dk->waitForScreen([&](const Screen& s) { return sameScreen(s, before); });
  EXPECT_TRUE(sameScreen(after, before)) << "the screen under the help window comes back as it was";
}

TEST_F(HelpEndToEnd, F1InTheQuitQuestionShowsItsOwnPage) {
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Do you want to quit the Dravik Commander?"));
  // The reference is the screen with the question on it, so Escape has to close the help window
  // alone and leave the question open.
  const Screen question = dk->settledCapture();
  dk->sendKeys({"F1"});
  ASSERT_TRUE(dk->waitForText("F10 leaves DK."));
  dk->sendKeys({"Escape"});
  const Screen after = dk->waitForScreen([&](const Screen& s) { return sameScreen(s, question); });
  EXPECT_TRUE(sameScreen(after, question));
  // The question must still take keys after the help window has gone.
  dk->sendKeys({"n"});
  EXPECT_TRUE(dk->waitForTextGone("Do you want to quit the Dravik Commander?"));
}

TEST_F(HelpEndToEnd, F1InTheViewerShowsTheViewersPage) {
  launch(options());
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  // Down has to land on readme.txt; the wait for its text "hello" confirms that before the viewer
  // is captured.
  dk->sendKeys({"Down", "F3"});
  ASSERT_TRUE(dk->waitForText("hello"));
  const Screen viewer = dk->settledCapture();
  dk->sendKeys({"F1"});
  ASSERT_TRUE(dk->waitForText("F3 shows the file under the cursor."));
  dk->sendKeys({"Escape"});
  const Screen after = dk->waitForScreen([&](const Screen& s) { return sameScreen(s, viewer); });
  EXPECT_TRUE(sameScreen(after, viewer));
}

TEST_F(HelpEndToEnd, WithoutAHelpFileF1ShowsNothing) {
  // A copy of the program in a directory of its own, with no DK.HLP beside it.
  testing::TempDirectory bin;
  std::filesystem::copy_file(DK_BINARY, bin / "dk");
  // Adds the owner's rights to those copied with the file instead of replacing them.
  std::filesystem::permissions(bin / "dk", std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  launch(options(), {bin / "dk"});
  ASSERT_TRUE(dk->waitForText("1Help   2Menu"));
  // Were a help window open, F10 would close it and no question would come.
  dk->sendKeys({"F1"});
  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Do you want to quit the Dravik Commander?"));
  // By now the question has come, so F1 has been dealt with. The text looked for is part of the
  // heading that the index page shows.
  for (const std::string& row : dk->screenText()) EXPECT_EQ(row.find("Version 4.0"), std::string::npos) << row;
}

}  // namespace
}  // namespace dk

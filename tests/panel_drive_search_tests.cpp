/*
 * Exercises the drive menu and the speed search in process, on a simulated DOS and display. Tests
 * that need a panel first create the drives and files, then call startIn, and only then build the
 * menu or search on that panel. Calls to run take their keys from a callback that pops one key per
 * request, so the same callback can also record the screen while the box is still up. The results
 * are then read back from the panel, the current drive and the display.
 */
#include <gtest/gtest.h>

#include <deque>

#include "dk/data/panel_keys.h"
#include "dk/panels/drive_menu.h"
#include "dk/panels/speed_search.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

using testing::PanelsOnSim;

class DriveMenuTest : public PanelsOnSim {};

// A row of n letters with gap g takes n + (n - 1) * g columns. The accepted cases stay within 27:
// 7 letters at gap 3 take 25 and 14 at gap 1 take 27, while 8 at 3 would take 29 and 10 at 2 would
// take 28.
TEST_F(DriveMenuTest, SpacingRule) {
  EXPECT_EQ(driveLetterRow("ACD"), "A   C   D");
  EXPECT_EQ(driveSpacing(7), 3);
  EXPECT_EQ(driveSpacing(8), 2);
  EXPECT_EQ(driveSpacing(9), 2);
  EXPECT_EQ(driveSpacing(10), 1);
  EXPECT_EQ(driveSpacing(14), 1);
  EXPECT_EQ(driveSpacing(15), 0);
  EXPECT_EQ(driveLetterRow("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO");
}

TEST_F(DriveMenuTest, ShowsTheExistingDrivesAndChoosesByLetter) {
  os.addDrive('A', SimOs::diskette());
  os.addDrive('D');
  os.addDirectory("D:\\DATA");
  // Gives D: a current directory of its own before the panel starts on C:, so choosing D has to
  // lead to D:\DATA and not to the root.
  ASSERT_EQ(os.changeDirectory("D:\\DATA"), dos_error::none);
  startIn("C:\\");
  EXPECT_EQ(availableDrives(disk, true), "ACD");
  DriveMenu menu(*panels, active());
  std::deque<KeyWord> keys{0x2064};  // "d"
  ASSERT_TRUE(menu.run([&] {
    KeyWord k = keys.front();
    keys.pop_front();
    return k;
  }));
  EXPECT_EQ(active().path(), "D:\\DATA");
  EXPECT_EQ(os.getCurrentDrive(), 3);
  EXPECT_EQ(panels->currentDirectory(), "D:\\DATA");
}

TEST_F(DriveMenuTest, DrawsTheBoxWithTheLettersAndCyclesTheHighlight) {
  os.addDrive('A', SimOs::diskette());
  os.addDrive('D');
  startIn("C:\\");
  DriveMenu menu(*panels, active());
  // The queue must end with a key that closes the menu, because front() on an empty deque is
  // undefined. Inside the braces keys:: still means the namespace, as lookup before :: skips
  // variables.
  std::deque<KeyWord> keys{keys::right, keys::right, keys::esc};
  std::string shownLetters;
  std::string shownChoose;
  std::string menuBar;
  std::uint8_t rightTitle = 0;
  const std::string frameRow = display.rowText(0);
  EXPECT_FALSE(menu.run([&] {
    // Recorded before each key is handed over, so the values kept are those seen after both Rights
    // and just before Esc.
    shownLetters = display.text(40, 8, 40);
    shownChoose = display.text(50, 7, 19);
    menuBar = display.rowText(0);
    rightTitle = display.cell(44, 0).attribute;
    KeyWord k = keys.front();
    keys.pop_front();
    return k;
  }));
  EXPECT_EQ(shownChoose, "Choose right drive:");
  // The menu bar line with the Right title highlighted while the menu is up.
  EXPECT_EQ(menuBar.substr(0, 49), "    Left    Files    Commands    Options    Right");
  EXPECT_EQ(rightTitle, screen.attributeOfRole(colour_role::menu_bar_selected));
  EXPECT_EQ(display.rowText(0), frameRow);
  EXPECT_NE(shownLetters.find("A   C   D"), std::string::npos);
  EXPECT_EQ(menu.highlighted(), 0u);  // C, D, then round to A
  EXPECT_EQ(active().path(), "C:\\");
}

TEST_F(DriveMenuTest, PassivePanelDriveChangeKeepsTheCommandLineDirectory) {
  os.addDrive('D');
  startIn("C:\\");
  PanelRecord& passive = panels->passive();
  passive.settings().visible = 1;
  DriveMenu menu(*panels, passive);
  std::deque<KeyWord> keys{0x2064};
  ASSERT_TRUE(menu.run([&] {
    KeyWord k = keys.front();
    keys.pop_front();
    return k;
  }));
  EXPECT_EQ(passive.path(), "D:\\");
  // Drives count from A = 0, so 2 is still C: only the passive panel has moved.
  EXPECT_EQ(os.getCurrentDrive(), 2);
  EXPECT_EQ(panels->currentDirectory(), "C:\\");
}

class SpeedSearchTest : public PanelsOnSim {};

TEST_F(SpeedSearchTest, AltLettersMoveToTheNameAndRefuseWhatMatchesNothing) {
  os.addFile("C:\\README.TXT");
  os.addFile("C:\\REPORT.DOC");
  os.addFile("C:\\REPLY.TXT");
  startIn("C:\\");
  SpeedSearch search(*panels, active());
  // Alt keys carry a scan code in the high byte and no character in the low one, so the search
  // must derive the letter from the scan code.
  const KeyWord alt_r = 0x1300, alt_e = 0x1200, alt_p = 0x1900, alt_x = 0x2D00;
  for (KeyWord k : {alt_r, alt_e, alt_p}) EXPECT_EQ(search.handleKey(k), SpeedSearch::Outcome::going_on);
  EXPECT_EQ(search.text(), "rep");
  EXPECT_EQ(cursorName(active()), "report.doc");
  EXPECT_EQ(search.handleKey(alt_x), SpeedSearch::Outcome::going_on);
  EXPECT_EQ(search.text(), "rep");
  EXPECT_EQ(cursorName(active()), "report.doc");
  search.handleKey(keys::ctrl_enter);  // the next match
  EXPECT_EQ(cursorName(active()), "reply.txt");
  search.handleKey(keys::ctrl_enter);  // wraps to the first
  EXPECT_EQ(cursorName(active()), "report.doc");
  search.handleKey(keys::backspace);
  EXPECT_EQ(search.text(), "re");
  EXPECT_EQ(search.handleKey(keys::enter), SpeedSearch::Outcome::ended_by_key);
  EXPECT_EQ(search.handleKey(keys::esc), SpeedSearch::Outcome::ended_by_esc);
}

TEST_F(SpeedSearchTest, RunHandsTheEndingKeyBackAndRestoresTheScreen) {
  os.addFile("C:\\ALPHA");
  os.addFile("C:\\BETA");
  startIn("C:\\");
  const std::string before = display.rowText(22);
  SpeedSearch search(*panels, active());
  // The high byte 30h is the same as in Alt-B, so the "e" can come only from the low byte, 65h.
  std::deque<KeyWord> keys{0x3065 /* e typed */, keys::enter};
  std::string field;
  auto ending = search.run(0x3000 /* Alt-B */, [&] {
    field = display.text(48, 23, 24);
    KeyWord k = keys.front();
    keys.pop_front();
    return k;
  });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(*ending, keys::enter);
  EXPECT_EQ(field.substr(0, 12), "\xBA Search: be");
  EXPECT_EQ(cursorName(active()), "beta");
  EXPECT_EQ(display.rowText(22), before);
}

}  // namespace
}  // namespace dk

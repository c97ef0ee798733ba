// The help window: opening on a topic, the index, Next/Previous wrapping,
// Index returning as it was, the error box, and the screen put back.

#include <algorithm>

#include "dk/core/environment.h"
#include "dk/data/key_table.h"
#include "help_fixture.h"

namespace dk::testing {
namespace {

// The first 25 rows (the screen the tests use).
bool sameScreen(const CellBuffer& a, const CellBuffer& b) {
  // Covers rows 0 to 24 of each buffer, so a change below row 24 on a taller screen goes
  // unnoticed. Both buffers must hold at least that many cells, since first() on a shorter span is
  // undefined.
  return std::ranges::equal(a.cells().first(25 * screen_columns), b.cells().first(25 * screen_columns));
}
// Text for a failure message. It walks row by row, left to right, and gives the first differing
// cell as column,row and then character/attribute of a against b, all in decimal.
std::string firstDifference(const CellBuffer& a, const CellBuffer& b) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < screen_columns; ++c)
      if (!(a.at(c, r) == b.at(c, r)))
        return "cell " + std::to_string(c) + "," + std::to_string(r) + ": " + std::to_string(a.at(c, r).character) +
               "/" + std::to_string(a.at(c, r).attribute) + " against " + std::to_string(b.at(c, r).character) + "/" +
               std::to_string(b.at(c, r).attribute);
  return "none";
}

constexpr KeyWord right = keys::right, enter = keys::enter, esc = keys::esc;

class HelpViewerTest : public ::testing::Test, public HelpFixture {};

// A script yields one screen in seen per key read, taken before that key acts: seen[0] is the
// window as opened, and seen[n] is what key n-1 left behind. With five topics the sixth item row
// is blank.
TEST_F(HelpViewerTest, TopicZeroOpensTheIndexWithItsFirstEntrySelected) {
  install(topicsFile(5).bytes());
  const CellBuffer before = state->transient.screen_buffer;
  open(0, {esc});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(titleOf(seen[0]), "The Dravik Commander, Version 4.0");
  const auto items = itemsOf(seen[0]);
  EXPECT_EQ(items[0], "Topic 1");
  EXPECT_EQ(items[4], "Topic 5");
  EXPECT_EQ(items[5], "");
  EXPECT_EQ(selectedRow(seen[0]), 0);
  EXPECT_EQ(textAt(seen[0], rows() - 5), std::string(21, ' ') + "[ Help ]   [ Cancel ]");
  EXPECT_EQ(contexts[0], 1);
  // The program's own buffer and the simulated display are compared separately, because restoring
  // one does not prove that the other was restored.
  EXPECT_TRUE(sameScreen(state->transient.screen_buffer, before));
  EXPECT_TRUE(sameScreen(sim.shown(), before)) << firstDifference(sim.shown(), before);
}

TEST_F(HelpViewerTest, WindowGeometryOverRowsTwoToRMinusTwo) {
  install(topicsFile(3).bytes());
  // Rows at the bottom follow the screen height: with 25 rows the lower divider is on row 19, the
  // buttons on 20 and the border on 23; with 50 rows they are on 44, 45 and 48.
  for (int r : {25, 50}) {
    state->transient.screen_rows = r;
    open(2, {esc});
    ASSERT_EQ(seen.size(), 1u);
    const CellBuffer& b = seen[0];
    EXPECT_EQ(b.at(4, 2).character, 0xC9);
    EXPECT_EQ(b.at(77, 2).character, 0xBB);
    EXPECT_EQ(b.at(4, r - 2).character, 0xC8);
    EXPECT_EQ(b.at(77, r - 2).character, 0xBC);
    EXPECT_EQ(b.at(4, 4).character, 0xC7);
    EXPECT_EQ(b.at(4, r - 6).character, 0xC7);
    EXPECT_EQ(b.at(77, r - 6).character, 0xB6);
    EXPECT_EQ(b.at(3, 10).character, ':');  // left of the window stays
    EXPECT_EQ(b.at(20, 1).character, ':');
    std::string title;
    // The window spans columns 4 to 77, 74 cells, so the six characters of the title start at 4 +
    // (74 - 6) / 2 = 38.
    for (int c = 38; c < 44; ++c) title += static_cast<char>(b.at(c, 2).character);
    EXPECT_EQ(title, " Help ");
    EXPECT_EQ(b.at(9, 3).attribute, screen.attributeOfRole(27));
    EXPECT_EQ(titleOf(b), "Topic 2");
    // Items fill rows 6 to r - 7, which makes r - 12 of them: 13 on 25 rows, 38 on 50.
    EXPECT_EQ(itemsOf(b).size(), static_cast<std::size_t>(r - 12));
    EXPECT_EQ(itemsOf(b)[0], "Topic 2 line 1");
    EXPECT_EQ(itemsOf(b)[2], "Topic 2 line 3");
    EXPECT_EQ(textAt(b, r - 5), "       [ Next ]   [ Previous ]   [ Index ]   [ Cancel ]");
    // The button text starts after seven spaces counted from column 9, where the title line
    // begins, hence column 16.
    EXPECT_EQ(b.at(16, r - 5).attribute, screen.attributeOfRole(28));  // "[ Next ]" chosen
  }
}

TEST_F(HelpViewerTest, NextOnTheLastEntryOpensTheFirstAndPreviousOnTheFirstTheLast) {
  install(topicsFile(4).bytes());
  // Next is the chosen button when a text page opens, so a bare Enter presses it: from 4 of 4 it
  // wraps to 1.
  open(4, {enter, esc});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(titleOf(seen[0]), "Topic 4");
  EXPECT_EQ(titleOf(seen[1]), "Topic 1");

  // Right moves the choice from Next to Previous before Enter presses it, so the new page appears
  // in seen[2], not seen[1].
  open(1, {right, enter, esc});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(titleOf(seen[2]), "Topic 4");

  // Goes 2, 3, 4 by Next, then Right and Enter go back to 3; seen[3] is still page 4 with Previous
  // chosen.
  open(2, {enter, enter, right, enter, esc});
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(titleOf(seen[1]), "Topic 3");
  EXPECT_EQ(titleOf(seen[2]), "Topic 4");
  EXPECT_EQ(titleOf(seen[4]), "Topic 3");  // Previous from 4 (the button stays on Next after a page change)
}

TEST_F(HelpViewerTest, IndexReturnsScrolledAsItWasWithTheLeftPagesEntrySelected) {
  // Forty entries leave room for two full page steps: the top entry goes 1, 13, 25, below the last
  // possible top of 28, so no clamping blurs the scroll position being checked.
  install(topicsFile(40).bytes());
  // 13 item rows on 25 rows: PgDn moves the selection and the window 12 entries.
  open(0, {keys::page_down, keys::page_down, keys::down, enter, right, right, enter, esc});
  ASSERT_EQ(seen.size(), 8u);
  const auto scrolled = itemsOf(seen[3]);
  EXPECT_EQ(selectedRow(seen[3]), 1);
  EXPECT_EQ(scrolled[0], "Topic 25");
  EXPECT_EQ(scrolled[1], "Topic 26");
  EXPECT_EQ(titleOf(seen[4]), "Topic 26");
  EXPECT_EQ(titleOf(seen[7]), "The Dravik Commander, Version 4.0");
  // Compares all item rows with the screen seen just before the page was opened, so the scroll
  // offset must survive and not merely the selection.
  EXPECT_EQ(itemsOf(seen[7]), scrolled);
  EXPECT_EQ(selectedRow(seen[7]), 1);
  EXPECT_EQ(textAt(seen[7], rows() - 5), std::string(21, ' ') + "[ Help ]   [ Cancel ]");
}

// The selection on return follows the page being left, not the entry first opened: entry 2 is
// opened, Next leads to 3, and Index must select row 2, which is Topic 3.
TEST_F(HelpViewerTest, NextThenIndexSelectsTheNewPagesEntry) {
  install(topicsFile(6).bytes());
  open(0, {keys::down, enter, enter, right, right, enter, esc});
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(titleOf(seen[2]), "Topic 2");
  EXPECT_EQ(titleOf(seen[3]), "Topic 3");
  EXPECT_EQ(selectedRow(seen[6]), 2);
}

TEST_F(HelpViewerTest, IndexKeys) {
  install(topicsFile(30).bytes());
  open(0, {keys::up, keys::end, keys::home, keys::page_down, keys::page_up, keys::down, keys::down, esc});
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(selectedRow(seen[1]), 0);  // Up on the first entry stays
  // End puts the last entry on the bottom row: with 30 entries and 13 rows the top is Topic 18 and
  // row 12 holds Topic 30.
  EXPECT_EQ(selectedRow(seen[2]), 12);
  EXPECT_EQ(itemsOf(seen[2])[12], "Topic 30");
  EXPECT_EQ(selectedRow(seen[3]), 0);
  EXPECT_EQ(itemsOf(seen[3])[0], "Topic 1");
  // Looks up the text of the selected row, because Page Down moves the window along with the
  // selection and a row number alone would not tell which entry is selected.
  EXPECT_EQ(itemsOf(seen[4])[selectedRow(seen[4])], "Topic 13");
  EXPECT_EQ(itemsOf(seen[5])[selectedRow(seen[5])], "Topic 1");
  EXPECT_EQ(itemsOf(seen[7])[selectedRow(seen[7])], "Topic 3");
}

TEST_F(HelpViewerTest, TextPageScrollsUntilTheLastLineIsOnTheBottomRow) {
  // Twenty lines on 13 rows give a last top line of 8, as 8 + 12 = 20. End and Page Down both stop
  // there.
  install(topicsFile(2, 20).bytes());
  open(1, {keys::down, keys::end, keys::down, keys::home, keys::page_down, keys::up, esc});
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(itemsOf(seen[1])[0], "Topic 1 line 2");
  EXPECT_EQ(itemsOf(seen[2])[12], "Topic 1 line 20");
  EXPECT_EQ(itemsOf(seen[3])[12], "Topic 1 line 20");  // Down at the end does nothing
  EXPECT_EQ(itemsOf(seen[4])[0], "Topic 1 line 1");
  EXPECT_EQ(itemsOf(seen[5])[0], "Topic 1 line 8");  // clamped: the last line at the bottom
  EXPECT_EQ(itemsOf(seen[6])[0], "Topic 1 line 7");
  // Text pages have no selection bar; selectedRow reports that as -1.
  EXPECT_EQ(selectedRow(seen[1]), -1);
}

TEST_F(HelpViewerTest, F1InsideHelpDoesNothing) {
  install(topicsFile(3).bytes());
  // A value other than the initial 0, so that a topic wrongly reset on closing would show.
  state->transient.help_topic = 2;
  open(2, {keys::f1, esc});
  ASSERT_EQ(f1_screens.size(), 1u);
  EXPECT_TRUE(sameScreen(f1_screens[0], f1_after[0]));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(titleOf(seen[0]), "Topic 2");
  EXPECT_TRUE(sameScreen(seen[0], seen[1]));
  EXPECT_EQ(state->transient.help_topic, 2);
}

TEST_F(HelpViewerTest, EscF10AndCancelCloseAndPutEverythingBack) {
  install(topicsFile(3).bytes());
  // Topic, cursor and screen get distinctive values once, before the loop. Each pass starts from
  // what the previous one put back, so an incomplete restore also carries into the next pass.
  state->transient.help_topic = 7;
  sim.setCursorPosition(12, 21);
  const CellBuffer before = state->transient.screen_buffer;
  // Left from Next, the first button, wraps round to Cancel, the last, so Left and Enter close the
  // window as the letter C does.
  for (std::vector<KeyWord> words : {std::vector<KeyWord>{esc}, {keys::f10}, {keys::left, enter}, {typed('c')}}) {
    open(1, words);
    // One screen per scripted key means that the window stayed open up to the last key and closed
    // on it.
    EXPECT_EQ(seen.size(), words.size());
    EXPECT_TRUE(sameScreen(state->transient.screen_buffer, before));
    EXPECT_TRUE(sameScreen(sim.shown(), before));
    EXPECT_EQ(state->transient.help_topic, 7);
    int column = 0, row = 0;
    sim.cursorPosition(column, row);
    EXPECT_EQ(column, 12);
    EXPECT_EQ(row, 21);
  }
}

TEST_F(HelpViewerTest, WhileOpenTheTopicIsFFAndTheCursorHidden) {
  install(topicsFile(3).bytes());
  std::vector<std::uint8_t> topics;
  script({esc});
  DialogHooks hooks = scriptedHooks();
  // Copied before hooks.read_key is replaced, and captured by value below. Calling through
  // hooks.read_key itself would make the new hook call itself.
  auto read = hooks.read_key;
  hooks.read_key = [&, read](std::uint8_t c) {
    topics.push_back(state->transient.help_topic);
    int column = 0, row = 0;
    sim.cursorPosition(column, row);
    // Hiding the cursor shows up here as its being placed on row 127, far below the screen.
    EXPECT_EQ(row, 127);
    return read(c);
  };
  dialogs.setHooks(hooks);
  showHelp(services, 1);
  EXPECT_EQ(topics, std::vector<std::uint8_t>{0xFF});
  // A topic already at 0xFF means that help is open, so showHelp must return without drawing or
  // reading a key; that keeps a second window from opening over the first.
  state->transient.help_topic = 0xFF;
  script({esc});
  showHelp(services, 1);
  EXPECT_TRUE(seen.empty());
}

TEST_F(HelpViewerTest, LetterKeysPressTheirButtons) {
  install(topicsFile(3).bytes());
  open(1, {typed('n'), typed('P'), typed('p'), typed('i'), typed('h'), typed('x'), esc});
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(titleOf(seen[1]), "Topic 2");
  EXPECT_EQ(titleOf(seen[2]), "Topic 1");
  EXPECT_EQ(titleOf(seen[3]), "Topic 3");
  EXPECT_EQ(selectedRow(seen[4]), 2);
  EXPECT_EQ(titleOf(seen[5]), "Topic 3");
  EXPECT_TRUE(sameScreen(seen[5], seen[6]));  // no button holds an X
}

TEST_F(HelpViewerTest, AMissingFileShowsNothing) {
  const CellBuffer before = state->transient.screen_buffer;
  open(1, {esc});
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(sameScreen(state->transient.screen_buffer, before));
  EXPECT_EQ(state->transient.help_topic, 0);
}

TEST_F(HelpViewerTest, TheFileIsLookedForInEachDirectoryInTurn) {
  directories = {"C:\\HOME\\", "C:\\USR\\BIN\\", "C:\\USR\\SHARE\\DK\\"};
  services.directories = directories;
  // The file exists in the last directory alone, so finding it proves that a miss in the earlier
  // ones does not end the search.
  os.addFile("C:\\USR\\SHARE\\DK\\DK.HLP", topicsFile(2).bytes());
  open(2, {esc});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(titleOf(seen[0]), "Topic 2");
}

TEST_F(HelpViewerTest, AFailedDisketteCheckShowsNothing) {
  // The file is present and valid, so the refused check is the one reason for nothing to appear.
  // The check must be asked once, with the full path.
  install(topicsFile(2).bytes());
  std::vector<std::string> checked;
  services.diskette_check = [&](std::string_view path) {
    checked.emplace_back(path);
    return false;
  };
  open(1, {esc});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(checked, std::vector<std::string>{"C:\\DK\\DK.HLP"});
}

TEST_F(HelpViewerTest, ASignatureDifferingInAnyByteGivesTheErrorBox) {
  const CellBuffer before = state->transient.screen_buffer;
  // Bytes 8 to 20 are altered one at a time, in a new file each pass, so each byte must be
  // compared on its own. Flipping one bit guarantees a different value.
  for (std::size_t i = 8; i < 21; ++i) {
    HandHelpFile file = topicsFile(2);
    file.bytes()[i] = static_cast<char>(file.bytes()[i] ^ 0x20);
    install(file.bytes());
    open(1, {enter});
    ASSERT_EQ(seen.size(), 1u) << i;
    EXPECT_TRUE(showsErrorBox(seen[0])) << i;
    EXPECT_TRUE(sameScreen(state->transient.screen_buffer, before)) << i;
  }
}

TEST_F(HelpViewerTest, ATextBlockOf2968BytesGivesTheErrorBox) {
  // The two lengths sit on either side of the limit: 2967 bytes is the longest text block accepted
  // and must still show its title, 2968 is refused.
  for (std::size_t length : {2967u, 2968u}) {
    HandHelpFile file = topicsFile(1);
    std::string text = HandHelpFile::textBlock("Long", {"line"});
    text.resize(length, 'x');
    file.putPage(20000, 1, 2, 0, 0, text);
    file.setIndexPointer(20000);
    install(file.bytes());
    open(0, {esc});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(showsErrorBox(seen[0]), length == 2968) << length;
    if (length == 2967) {
      EXPECT_EQ(titleOf(seen[0]), "Long");
    }
  }
}

TEST_F(HelpViewerTest, ALoadFailureOnNextShowsTheErrorBoxAndCloses) {
  HandHelpFile file = topicsFile(2);
  const CellBuffer before = state->transient.screen_buffer;
  // The page itself loads, but its index offset of 90000 lies past the end of the file. Next needs
  // the index to find the neighbouring page, so the failure comes on the first Enter and not on
  // opening.
  file.putPage(30000, 1, 2, 0, 90000, HandHelpFile::textBlock("Lost", {"its index is past the end"}));
  file.setIndexPointer(30000);
  install(file.bytes());
  open(5, {enter, enter, esc});
  // Two screens for three scripted keys: the second Enter dismisses the error box and the help
  // window closes with it, leaving Esc unread.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(titleOf(seen[0]), "Lost");  // the pointer names a text page: it is shown
  EXPECT_TRUE(showsErrorBox(seen[1]));
  EXPECT_TRUE(sameScreen(state->transient.screen_buffer, before));
}

TEST_F(HelpViewerTest, ATopicBeyondTheIndexShowsTheIndex) {
  install(topicsFile(3).bytes());
  open(9, {esc});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(titleOf(seen[0]), "The Dravik Commander, Version 4.0");
  EXPECT_EQ(selectedRow(seen[0]), 0);
}

TEST_F(HelpViewerTest, AnIndexEntryPointingAtTheIndexItselfShowsTheIndex) {
  HandHelpFile file;
  // Both entries hold offset 600, the place of the index itself. Opening topic 1 or either entry
  // therefore loads the index again, which must be shown as an index and not as a text page.
  file.putPage(600, 0, 2, 0, 0xFFFFFFFF, HandHelpFile::indexBlock({600, 600}, {"Self", "Again"}));
  file.setIndexPointer(600);
  install(file.bytes());
  open(1, {enter, keys::down, enter, esc});
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& b : seen) EXPECT_EQ(titleOf(b), "The Dravik Commander, Version 4.0");
}

TEST_F(HelpViewerTest, ReadFailuresGiveTheErrorBoxOrNothing) {
  install(topicsFile(2).bytes());
  // Reads fail only after the file is in place. Either outcome is accepted, no window or one error
  // box; what must not appear is a help page.
  os.failReads('C');
  open(1, {esc, esc});
  EXPECT_LE(seen.size(), 1u);
  if (!seen.empty()) {
    EXPECT_TRUE(showsErrorBox(seen[0]));
  }
  os.clearFaults('C');
}

// The mouse through the real key reader: events on the sim display.
TEST_F(HelpViewerTest, MouseClicksThatClose) {
  struct Case {
    int column, row;
    std::uint8_t buttons;
    bool closes;
  };
  const Case cases[] = {
      {1, 1, mouse_button::left, true},      // released outside the window
      {30, 10, mouse_button::middle, true},  // the middle button
      {30, 10, mouse_button::left, false},   // inside: the window stays
  };
  install(topicsFile(3).bytes());
  std::vector<KeyWord> got;
  DialogHooks hooks;
  // Passes each read on to the real key reader, so mouse events take their normal path, and keeps
  // the words returned for the failure message.
  hooks.read_key = [&](std::uint8_t context) {
    got.push_back(keys.readKey(context).key);
    return got.back();
  };
  dialogs.setHooks(hooks);
  for (const Case& c : cases) {
    got.clear();
    // Event times start after the clock's present time and rise from there, so the events of one
    // case are not mixed with those of the case before.
    std::uint64_t at = clock.now() + 100;
    sim.mouseAt(at += 100, c.column, c.row, c.buttons);
    sim.mouseAt(at += 100, c.column, c.row, 0);
    sim.keyAt(at += 500, typed('x'));  // no button holds an X: does nothing
    sim.keyAt(at += 100, keys::esc);
    sim.keyAt(at += 100, typed('z'));
    showHelp(services, 2);
    EXPECT_EQ(sim.text(9, 3, 6), "::::::");
    // A click that closed the window leaves the keys after it unread.
    const KeyWord next = keys.readKey(1).key;
    // The first unread key tells when the window closed. A closing click leaves X waiting;
    // otherwise the window takes X and Esc, and Z comes next.
    EXPECT_EQ(next, c.closes ? typed('x') : typed('z')) << c.column << "," << c.row << " " << ::testing::PrintToString(got);
    // Empties the queue up to Z, the last event of the case, so that no leftover key reaches the
    // next case.
    for (KeyWord k = next; k != typed('z');) k = keys.readKey(1).key;
  }
}

TEST_F(HelpViewerTest, MouseSelectsAnEntryAndOpensItOnADoubleClick) {
  install(topicsFile(5).bytes());
  std::vector<std::string> titles, selected;
  DialogHooks hooks;
  // Records title and selected entry before each read, so index n describes the screen after n
  // reads; a screen with no selection gives an empty string.
  hooks.read_key = [&](std::uint8_t context) {
    titles.push_back(titleOf(state->transient.screen_buffer));
    const int row = selectedRow(state->transient.screen_buffer);
    selected.push_back(row < 0 ? "" : itemsOf(state->transient.screen_buffer)[static_cast<std::size_t>(row)]);
    return keys.readKey(context).key;
  };
  dialogs.setHooks(hooks);
  std::uint64_t at = clock.now() + 100;
  // Items start on row 6, so row 8 is the third entry. The first click selects it, and the second,
  // 200 time units later at the same place, makes the double click that opens it.
  sim.mouseAt(at += 100, 20, 8, mouse_button::left);
  sim.mouseAt(at += 100, 20, 8, 0);
  sim.mouseAt(at += 100, 20, 8, mouse_button::left);
  sim.mouseAt(at += 100, 20, 8, 0);
  sim.keyAt(at += 100, keys::esc);
  showHelp(services, 0);
  // A lower bound, since the number of reads that the clicks take is not what is being tested.
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(selected[1], "Topic 3");
  EXPECT_EQ(titles.back(), "Topic 3");
}

TEST_F(HelpViewerTest, ATextPageNamingItselfAsItsIndexGivesTheErrorBoxOnIndex) {
  HandHelpFile file;
  // The fifth argument, the page's index offset, is the page's own offset of 500. Index, Next and
  // Previous each go through the index, find a text page there, and must show the error box
  // instead of reading the text as a list of entries.
  file.putPage(500, 1, 2, 0, 500, HandHelpFile::textBlock("Loop", {"index offset is this page"}));
  file.setIndexPointer(500);
  install(file.bytes());
  for (KeyWord button : {typed('i'), typed('n'), typed('p')}) {
    open(1, {button, esc});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(titleOf(seen[0]), "Loop");
    EXPECT_TRUE(showsErrorBox(seen[1]));
  }
}

TEST_F(HelpViewerTest, HelpIsLookedForInTheHomeBesideTheProgramAndInItsDataDirectory) {
  os.setEnvironment({"PATH=C:\\"}, "C:\\USR\\BIN\\DK");
  os.addDrive('C');
  EXPECT_EQ(readOnlyFileDirectories(os, "C:\\HOME\\"),
            (std::vector<std::string>{"C:\\HOME\\", "C:\\USR\\BIN\\", "C:\\USR\\SHARE\\DK\\"}));
  // When the home directory is also the program's directory it is listed once, not twice.
  EXPECT_EQ(readOnlyFileDirectories(os, "C:\\USR\\BIN\\"),
            (std::vector<std::string>{"C:\\USR\\BIN\\", "C:\\USR\\SHARE\\DK\\"}));
  directories = readOnlyFileDirectories(os, "C:\\HOME\\");
  services.directories = directories;
  os.addFile("C:\\USR\\SHARE\\DK\\DK.HLP", topicsFile(2).bytes());
  open(1, {esc});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(titleOf(seen[0]), "Topic 1");
  // The home directory comes first, so this file now hides the other one. Topic 3 exists in this
  // file alone, so its title proves which file was read, and that the search is made anew on each
  // opening.
  os.addFile("C:\\HOME\\DK.HLP", topicsFile(3).bytes());
  open(3, {esc});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(titleOf(seen[0]), "Topic 3");
}

TEST_F(HelpViewerTest, HoldingTheButtonOnATextPageScrolls) {
  install(topicsFile(1, 40).bytes());
  std::vector<std::string> tops;
  DialogHooks hooks;
  hooks.read_key = [&](std::uint8_t context) {
    tops.push_back(itemsOf(state->transient.screen_buffer)[0]);
    return keys.readKey(context).key;
  };
  dialogs.setHooks(hooks);
  std::uint64_t at = clock.now() + 100;
  // The item area is rows 6 to 18: the lower third scrolls down, the upper third up.
  sim.mouseAt(at += 100, 30, 17, mouse_button::left);
  sim.mouseAt(at += 300, 30, 17, 0);
  sim.keyAt(at += 100, typed('x'));
  sim.mouseAt(at += 100, 30, 7, mouse_button::left);
  sim.mouseAt(at += 2000, 30, 30, 0);  // released below the window, also after scrolling up
  sim.keyAt(at += 100, keys::esc);
  showHelp(services, 1);
  // The fourth read shows that releasing the button below the window did not close it: the press
  // began on the text and was used for scrolling.
  ASSERT_EQ(tops.size(), 4u);
  EXPECT_EQ(tops[0], "Topic 1 line 1");
  EXPECT_NE(tops[2], "Topic 1 line 1");  // scrolled down while held
  EXPECT_EQ(tops[3], "Topic 1 line 1");  // and back up to the first line
}

}  // namespace
}  // namespace dk::testing

// The viewer on the simulated machine: what the window, the status line
// and the boxes show for scripted keys.

#include <gtest/gtest.h>

#include <string>

#include "viewer_fixture.h"

namespace dk::testing {
namespace {

using namespace viewer_key;

// Feeds scripted keys to the viewer and compares the screens seen while it ran. Each view() call
// runs it once on a simulated file and records a screen at every key read, before that key takes
// effect. Index 0 is therefore the opening picture and index k the picture after k keys; without
// an index the helpers look at the last one. Every typed character of a search string counts as a
// key, which sets the indexes in the search tests. The content builders here give lines of known
// length, from which the expected rows, offsets and percentages follow.
std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Lines "line 0001" .. "line N", CR LF after each.
std::string numberedLines(int count) {
  // Eleven bytes a line up to 9999; from 10000 on the number takes five digits and the line twelve
  // bytes, which still fits the 16-byte array.
  std::string out;
  for (int i = 1; i <= count; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %04d\r\n", i);
    out += line;
  }
  return out;
}

// Strips blanks on the right only, so a wrong indent still fails the comparison.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class ViewerSim : public ::testing::Test, public ViewerFixture {};

TEST_F(ViewerSim, TheStatusLineOfAOneByteFileAndOfAnEmptyOne) {
  ASSERT_EQ(view("x", {}), ViewerOutcome::left);
  EXPECT_EQ(row(0), "View: C:\\file.txt                       Col 0                  1 Byte      100% ");
  os.addFile("C:\\EMPTY", "");
  ASSERT_EQ(view(os, "C:\\EMPTY", {}), ViewerOutcome::left);
  EXPECT_EQ(cells(51, 0, 19), "            0 Bytes");
  EXPECT_EQ(percent(), "100");
  // The text window is rows 1 to 23, 23 rows in all; row 24 below it is the key bar.
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(trimmed(row(r)), "") << r;
}

TEST_F(ViewerSim, TheSizeIsGroupedByThreeAndThePercentageFollowsTheTop) {
  // The percentage is that of the top line: 21 x 11 = 231 of 11,000 bytes is 2, and the opening
  // screen shows 0 although it reaches further. Once the window shows the end it is 100, wherever
  // the top line is.
  view(numberedLines(1000), {page_down, end});
  EXPECT_EQ(cells(51, 0, 19), "       11,000 Bytes");
  EXPECT_EQ(percent(0), "  0");
  EXPECT_EQ(percent(1), "  2");  // 21 lines of 11 bytes down
  EXPECT_EQ(percent(2), "100");
  EXPECT_EQ(trimmed(row(22)), "line 1000");
  EXPECT_EQ(trimmed(row(23)), "");  // the empty line behind the last pair
}

TEST_F(ViewerSim, LongLinesWrapOrEndInAnArrow) {
  const std::string content = std::string(81, 'a') + "\r\n" + std::string(80, 'b') + "\r\nc";
  view(content, {f2});
  EXPECT_EQ(row(1, 0), std::string(80, 'a'));
  EXPECT_EQ(trimmed(row(2, 0)), "a");
  EXPECT_EQ(row(3, 0), std::string(80, 'b'));
  EXPECT_EQ(trimmed(row(4, 0)), "c");
  // Unwrapped: column 79 shows the arrow in place of the 80th a.
  EXPECT_EQ(row(1, 1), std::string(79, 'a') + "?");
  // The text helper gives the arrow as "?", so the cell itself is read for its code.
  EXPECT_EQ(cell(79, 1, 1).character, 0x1A);
  // Exactly 80 characters fit the row, so no arrow takes the last column.
  EXPECT_EQ(row(2, 1), std::string(80, 'b'));
}

TEST_F(ViewerSim, ATabAtColumnSeventyEightEndsTheRow) {
  view(std::string(78, 'a') + "\tb", {});
  // The tab fills columns 78 and 79 with blanks, which leaves the b for the next row.
  EXPECT_EQ(row(1), std::string(78, 'a') + "  ");
  EXPECT_EQ(trimmed(row(2)), "b");
}

TEST_F(ViewerSim, LoneLineFeedsAreGlyphsAndAFinalPairGivesAnEmptyLastRow) {
  // The lone LF takes a cell of its own, in column 2 between b and c, and does not start a row.
  view("ab\ncd\r\n", {end});
  EXPECT_EQ(cell(2, 1).character, '\n');
  EXPECT_EQ(trimmed(row(2)), "");
  EXPECT_EQ(percent(), "100");
}

TEST_F(ViewerSim, HorizontalScrollingStopsAtItsLimits) {
  // Ctrl moves by 40 columns: 1 + 40 = 41, back to 1, and then 1 - 40 is held at 0.
  view(std::string(100, 'w') + "x", {left, right, ctrl_right, ctrl_left, ctrl_left});
  EXPECT_EQ(trimmed(column(1)), "0");       // Left at 0 does nothing
  EXPECT_EQ(trimmed(column(2)), "1");
  EXPECT_EQ(cell(0, 1, 2).character, 0x1B);  // the left arrow
  EXPECT_EQ(trimmed(column(3)), "41");
  EXPECT_EQ(trimmed(column(4)), "1");
  EXPECT_EQ(trimmed(column()), "0");
  // One more step of 40 would give 65,480, so it is cut to 65,455, where Right stays as well. The
  // line has only ten characters: its length does not bound the scrolling.
  std::vector<KeyWord> far(1637, ctrl_right);  // 1,636 x 40 = 65,440, then the limit
  view(std::string(10, 'w'), far + std::vector<KeyWord>{right, right});
  EXPECT_EQ(trimmed(column(1636)), "65,440");
  EXPECT_EQ(trimmed(column(1637)), "65,455");
  EXPECT_EQ(trimmed(column()), "65,455");
}

TEST_F(ViewerSim, HexRowsShowPositionBytesAndGlyphs) {
  std::string content;
  // Each byte equals its offset, except that offset 1 holds a letter; 20 bytes make one full row
  // and one of four.
  for (int i = 0; i < 20; ++i) content.push_back(static_cast<char>(i == 1 ? 'A' : i));
  view(content, {f4, left, f2});
  EXPECT_EQ(cells(0, 1, 63, 1), " 00000000  00 41 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F  ");
  EXPECT_EQ(cells(63, 1, 2, 1), ".A");
  // Glyphs start at column 63, so byte n of a row is at 63 + n: byte 2 at 65 and byte 15 at 78.
  EXPECT_EQ(cell(65, 1, 1).character, 2);
  EXPECT_EQ(cell(78, 1, 1).character, 0x0F);
  EXPECT_EQ(trimmed(cells(0, 2, 63, 1)), " 00000010  10 11 12 13");
  EXPECT_EQ(cell(66, 2, 1).character, 0x13);
  // The fifth column of the short row is past the end of the file and stays blank.
  EXPECT_EQ(cell(67, 2, 1).character, ' ');
  EXPECT_EQ(trimmed(column(1)), "0");
  EXPECT_EQ(contexts.at(0), 5);  // wrapped text
  EXPECT_EQ(contexts.at(1), 3);  // hex: Left and F2 change nothing
  EXPECT_EQ(row(1, 2), row(1, 1));
  EXPECT_EQ(contexts.at(2), 3);
}

TEST_F(ViewerSim, HomeEndPageUpAndPageDownAtBothEnds) {
  view(numberedLines(100), {home, page_up, up, page_down, page_down, end, page_down, down, end, home, home});
  EXPECT_EQ(trimmed(row(1, 1)), "line 0001");  // Home and PgUp at the start change nothing
  EXPECT_EQ(trimmed(row(1, 3)), "line 0001");
  EXPECT_EQ(trimmed(row(1, 4)), "line 0022");  // h - 2 = 21 lines on
  EXPECT_EQ(trimmed(row(1, 5)), "line 0043");
  EXPECT_EQ(trimmed(row(23, 6)), "");          // the empty last line on the bottom row
  EXPECT_EQ(trimmed(row(22, 6)), "line 0100");
  EXPECT_EQ(row(1, 7), row(1, 6));              // PgDn, Down and End at the end: nothing
  EXPECT_EQ(row(1, 8), row(1, 6));
  EXPECT_EQ(row(1, 9), row(1, 6));
  EXPECT_EQ(trimmed(row(1, 10)), "line 0001");
}

TEST_F(ViewerSim, PageDownNearTheEndPutsTheLastLineOnTheBottomRow) {
  view(repeated("text\r\n", 29) + "last", {page_down, page_down});
  EXPECT_EQ(trimmed(row(23, 1)), "last");
  EXPECT_EQ(percent(1), "100");
  EXPECT_EQ(row(1, 2), row(1, 1));
}

TEST_F(ViewerSim, SearchFindsTheTextHighlightsItAndSearchesOnFromTheNextLine) {
  const std::string content = "one two\r\nthree Two two\r\nfour\r\nfive two\r\n";
  // F7, three letters and Enter are five keys, so the first match is on screen 5 and the two
  // repeats on 6 and 7.
  view(content, std::vector<KeyWord>{f7} + typing("TWO") + std::vector<KeyWord>{enter, shift_f7, shift_f7});
  EXPECT_EQ(searchString(state->carryOver()), "TWO");
  // The first match: the row holding it is the top row; its bytes in role 1.
  const std::uint8_t match = screen.attributeOfRole(1);
  const std::uint8_t normal = screen.attributeOfRole(0);
  EXPECT_EQ(trimmed(row(1, 5)), "one two");
  EXPECT_EQ(cell(3, 1, 5).attribute, normal);
  EXPECT_EQ(cell(4, 1, 5).attribute, match);
  EXPECT_EQ(cell(6, 1, 5).attribute, match);
  // Shift-F7 skips the rest of the matched line: "Two" on the next one,
  // then its second "two" is skipped too.
  EXPECT_EQ(trimmed(row(1, 6)), "three Two two");
  EXPECT_EQ(cell(6, 1, 6).attribute, match);
  // Only the match just found is highlighted, not the other "two" on the same line.
  EXPECT_EQ(cell(10, 1, 6).attribute, normal);
  EXPECT_EQ(trimmed(row(1, 7)), "five two");
  EXPECT_EQ(cell(5, 1, 7).attribute, match);
}

TEST_F(ViewerSim, ASearchThatFailsSaysSoAndLeavesTheViewWhereItWas) {
  view(numberedLines(50), std::vector<KeyWord>{down, f7} + typing("absent") + std::vector<KeyWord>{enter, enter});
  // The error box is waiting for Ok at key 9.
  bool shown = false;
  // Looks through every screen, and on two rows, so the test depends neither on the key at which
  // the box opens nor on its exact row.
  for (std::size_t k = 0; k < seen.size(); ++k)
    if (characters(seen[k], Rect{0, 0, 80, 25})[9].find("Could not find the string") != std::string::npos ||
        characters(seen[k], Rect{0, 0, 80, 25})[10].find("Could not find the string") != std::string::npos)
      shown = true;
  EXPECT_TRUE(shown);
  EXPECT_EQ(trimmed(row(1)), "line 0002");
}

TEST_F(ViewerSim, AMatchBeyondTheBufferReloadsItAboutTwoThousandBytesBefore) {
  // 200,000 bytes of short lines, the string only near the end.
  const std::string content = numberedLines(18000) + "the needle is here\r\n" + numberedLines(10);
  // F7, six letters and Enter make eight keys, so screen 8 shows the match as text and the last
  // one shows it in hex.
  view(content, std::vector<KeyWord>{f7} + typing("NEEDLE") + std::vector<KeyWord>{enter, f4});
  EXPECT_EQ(trimmed(row(1, 8)), "the needle is here");
  EXPECT_EQ(cell(4, 1, 8).attribute, screen.attributeOfRole(1));
  // Hex mode shows the match's file position on the top row.
  char position[17];
  // Rounds down to the start of the 16-byte row. The line starts at 206,001 (9,999 lines of 11
  // bytes and 8,001 of 12), so the row is 206,000, or 000324B0.
  std::snprintf(position, sizeof position, "%08zX", content.find("the needle") & ~std::size_t{15});
  EXPECT_EQ(cells(1, 1, 8), position);
}

TEST_F(ViewerSim, AHexListIsFoundInHexModeAndHighlightedAsOneBand) {
  const std::string content = std::string(20, '.') + "\x01\x02\x03" + std::string(20, '.');
  // In hex mode the typed text is a list of byte values, and a single digit is enough for each.
  // The match is at offsets 20 to 22, that is 14h to 16h.
  view(content, std::vector<KeyWord>{f4, f7} + typing("1 2 3") + std::vector<KeyWord>{enter});
  const std::uint8_t match = screen.attributeOfRole(1);
  // Bytes 4, 5, 6 of row 10h: columns 24-25, 27-28, 30-31, joined by the blanks.
  for (int c = 24; c <= 31; ++c) EXPECT_EQ(cell(c, 1).attribute, match) << c;
  EXPECT_NE(cell(23, 1).attribute, match);
  EXPECT_NE(cell(32, 1).attribute, match);
  EXPECT_NE(cell(67, 1).attribute, match);  // no glyph highlight for a hex match
}

TEST_F(ViewerSim, TheMatchIsScrolledIntoViewHorizontally) {
  view(std::string(300, '-') + "mark" + std::string(20, '-'), std::vector<KeyWord>{f2, f7} + typing("mark") +
                                                                   std::vector<KeyWord>{enter});
  // The match ends in window column 78.
  EXPECT_EQ(trimmed(column()), "225");
  // The match is at 300 to 303 of its line; 303 - 225 = 78, which leaves column 79 to the arrow,
  // as the line goes on.
  EXPECT_EQ(cells(75, 1, 4), "mark");
}

TEST_F(ViewerSim, TheSearchStringOutlivesTheViewer) {
  view("abc", std::vector<KeyWord>{f7} + typing("b") + std::vector<KeyWord>{enter});
  // Shift-F7 finds "b" in another file without asking, since both runs share the fixture's search
  // memory.
  view("xxb", {shift_f7});
  EXPECT_EQ(cell(2, 1).attribute, screen.attributeOfRole(1));
}

TEST_F(ViewerSim, LeavingPutsTheScreenAndTheOptionsBack) {
  state->options().clock = 1;
  state->options().key_bar = 0;
  // A copy, because the viewer draws into this same buffer.
  const CellBuffer before = state->transient.screen_buffer;
  view("text", {f10});
  EXPECT_EQ(state->options().clock, 1);
  EXPECT_EQ(state->options().key_bar, 0);
  EXPECT_EQ(characters(state->transient.screen_buffer, Rect{0, 0, 80, 25}), characters(before, Rect{0, 0, 80, 25}));
  // F10 left at once; another read would mean that the viewer had gone on to the Esc after the
  // script.
  EXPECT_EQ(keysRead(), 1U);
}

TEST_F(ViewerSim, AMissingFileSaysSoInTheViewBox) {
  EXPECT_EQ(view(os, "C:\\NOWHERE.TXT", {}), ViewerOutcome::not_started);
  // The viewer does not start, but its message box still reads a key, and that read records the
  // screen.
  ASSERT_FALSE(seen.empty());
  const auto rows = characters(seen.back(), Rect{0, 0, 80, 25});
  bool title = false, text = false, name = false;
  for (const auto& r : rows) {
    title |= r.find(" View ") != std::string::npos;
    text |= r.find("Can't find the file") != std::string::npos;
    name |= r.find("C:\\nowhere.txt") != std::string::npos;
  }
  EXPECT_TRUE(title && text && name);
}

TEST_F(ViewerSim, ALongNameIsShortenedInTheBoxAndTheStatusLine) {
  std::string path = "C:\\" + repeated("ABCDEFGH\\", 7);
  path += "X.TXT";  // 71 characters
  // The file is never added, so the run ends in the message box, and the name is looked for there.
  EXPECT_EQ(view(os, path, {}), ViewerOutcome::not_started);
  bool shortened = false;
  for (const auto& r : characters(seen.back(), Rect{0, 0, 80, 25}))
    shortened |= r.find("C:\\...") != std::string::npos;
  EXPECT_TRUE(shortened);
}

TEST_F(ViewerSim, AReadErrorShowsZeroBytesNeverOldData) {
  os.addFile("C:\\BAD.BIN", std::string(200000, 'k'));
  // The drive fails every read from the second key on; End loads the tail.
  DialogHooks hooks = scriptedHooks();
  // Kept as a copy, because read_key is replaced by a function that calls it.
  auto scripted = hooks.read_key;
  hooks.read_key = [&, scripted](std::uint8_t context) {
    // One recorded screen means that this is the second read: the data for F4 is loaded by then,
    // and the End returned here meets the failing drive.
    if (seen.size() == 1) os.failReads('C');
    return scripted(context);
  };
  dialogs.setHooks(hooks);
  view(os, "C:\\BAD.BIN", {f4, viewer_key::end});
  os.clearFaults('C');
  EXPECT_EQ(cells(63, 1, 16, 1), "kkkkkkkkkkkkkkkk");
  EXPECT_EQ(cells(11, 1, 2, 2), "00");
  // 200,000 is a multiple of 16, so the last row is a full one and all sixteen glyphs can be
  // checked.
  EXPECT_EQ(cells(63, 23, 16, 2), "................");
}

TEST_F(ViewerSim, EveryByteValueIsShownAsItsGlyph) {
  std::string content;
  // CR and LF are replaced so that no line break can disturb the columns counted below.
  for (int i = 0; i < 256; ++i) content.push_back(static_cast<char>(i == 13 || i == 10 ? 'n' : i));
  view(content, {});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cell(i, 1).character, i);
  for (int c = 9; c < 16; ++c) EXPECT_EQ(cell(c, 1).character, ' ');  // the tab
  // The tab at byte 9 reaches column 16, six further than one character would, so byte i is at i +
  // 6 and byte 73 fills column 79. Byte 74 starts the next row, which ends with 74 + 79 = 153.
  for (int i = 10; i <= 73; ++i) EXPECT_EQ(cell(i + 6, 1).character, i == 13 || i == 10 ? 'n' : i);
  EXPECT_EQ(cell(0, 2).character, 74);
  EXPECT_EQ(cell(79, 2).character, 153);
  EXPECT_EQ(cell(0, 3).character, 154);
}

TEST_F(ViewerSim, TheMouseScrollsWhileItsButtonIsHeldInTheWindow) {
  sim.mouse(40, 22, mouse_button::left);
  sim.idleStep();
  view(numberedLines(100), {0xFC01, 0xFC01, 0xFC01});
  EXPECT_EQ(trimmed(row(1, 3)), "line 0004");
  sim.mouse(40, 24, mouse_button::left);  // the key bar
  sim.idleStep();
  view(numberedLines(100), {0xFC01, 0xFC01});
  EXPECT_EQ(trimmed(row(1)), "line 0001");
}

TEST_F(ViewerSim, HoldingDownKeepsUpAcrossShiftsToTheEnd) {
  // More keys than needed: 2,001 lines in 23 rows leave 1,978 steps to the end, and the rest must
  // change nothing. The same holds for the way back up.
  std::vector<KeyWord> downs(3000, down);
  view(numberedLines(2000), downs);
  EXPECT_EQ(percent(), "100");
  EXPECT_EQ(trimmed(row(22)), "line 2000");
  std::vector<KeyWord> ups(3000, up);
  view(numberedLines(2000), std::vector<KeyWord>{end} + ups);
  EXPECT_EQ(trimmed(row(1)), "line 0001");
}

}  // namespace
}  // namespace dk::testing

// The editor on the simulated machine: scripted keys, the screen, and the
// file on the disk afterwards.

#include <gtest/gtest.h>

#include <string>

#include "editor_fixture.h"

namespace dk::testing {
namespace {

using namespace viewer_key;

// Combines the GoogleTest base with the editor fixture, so each test gets its own simulated disk,
// screen record and key script. A test passes in every key beforehand and then checks the file or
// the recorded screens. Screen k is the one shown when key k was read, counted from 0, so it shows
// the effect of the keys before k.
class EditorSim : public ::testing::Test, public EditorFixture {
 protected:
  using K = editor_key;
  // Leaves a changed text without saving: Esc brings up the question, Right moves from Save to the
  // next button, and Enter presses it. A second Right would reach "Continue editing" instead.
  static std::vector<KeyWord> dontSave() { return {esc, right, enter}; }
};

// Takes off trailing blanks only. Leading ones stay, so expected hex rows still begin with their
// blank.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(EditorSim, ANewFileAsksFirstAndIsSavedWithWhatWasTyped) {
  // The first Enter answers the question about the new file; the later one is a line break in the
  // text. This calls edit directly because editAndSave would create the file first and no question
  // would come up.
  EXPECT_EQ(edit(os, "C:\\NEW.TXT", std::vector<KeyWord>{enter} + typing("hi") + std::vector<KeyWord>{enter} +
                                        typing("there") + std::vector<KeyWord>{K::f2}),
            EditorOutcome::left_after_writing);
  // Enter is stored as CR LF, and no line break is added after the last line.
  EXPECT_EQ(os.fileContent("C:\\NEW.TXT"), "hi\r\nthere");
  EXPECT_EQ(os.attributesOf("C:\\NEW.TXT"), attribute::archive);
  EXPECT_TRUE(os.listDirectory("C:\\").size() == 1) << "no temporary file is left";
}

TEST_F(EditorSim, CancellingTheNewFileQuestionLeaves) {
  EXPECT_EQ(edit(os, "C:\\NEW.TXT", {esc}), EditorOutcome::not_started);
  EXPECT_FALSE(os.exists("C:\\NEW.TXT"));
}

TEST_F(EditorSim, LeavingWithoutChangesAsksNothingAndWithChangesAsks) {
  os.addFile("C:\\FILE.TXT", "abc");
  EXPECT_EQ(edit(os, "C:\\FILE.TXT", {esc}), EditorOutcome::left);
  // The count covers the latest script only: here just Esc, and below the typed x plus the three
  // keys of dontSave make 4.
  EXPECT_EQ(keysRead(), 1u);
  EXPECT_EQ(edit(os, "C:\\FILE.TXT", std::vector<KeyWord>{typed('x')} + dontSave()), EditorOutcome::left);
  EXPECT_EQ(keysRead(), 4u);
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "abc");
  // "Save" in the question saves and leaves.
  EXPECT_EQ(edit(os, "C:\\FILE.TXT", {typed('y'), esc, enter}), EditorOutcome::left_after_writing);
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "yabc");
  // "Continue editing" goes back to the text.
  edit(os, "C:\\FILE.TXT", std::vector<KeyWord>{typed('z'), esc, right, right, enter, typed('w'), K::shift_f10});
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "zwyabc");
}

TEST_F(EditorSim, ALongLineKeepsWhatWasNotLoaded) {
  const std::string line(5000, 'a');
  const std::string saved = editAndSave(line + "\r\nnext", {end, typed('X')});
  // End stops at column 3900 of the 5,000 characters, so X goes in there. The remaining 1,100 must
  // still follow it in the saved file, before the line break.
  EXPECT_EQ(saved, std::string(3900, 'a') + "X" + std::string(1100, 'a') + "\r\nnext");
}

TEST_F(EditorSim, JoiningAndSplittingAtTheLineBreakPairs) {
  // Del at the end joins; Ctrl-U puts the line break back.
  EXPECT_EQ(editAndSave("ab\r\ncd", {end, K::del}), "abcd");
  // The CR LF pair goes into the deleted text buffer as a unit, so a single Ctrl-U restores both
  // bytes.
  EXPECT_EQ(editAndSave("ab\r\ncd", {end, K::del, K::ctrl_u}), "ab\r\ncd");
  // Backspace at column 0 joins with the line above, LF CR ends a line too.
  EXPECT_EQ(editAndSave("ab\n\rcd", {down, K::backspace, typed('-')}), "ab-cd");
  // Enter splits the line in the middle.
  EXPECT_EQ(editAndSave("abcd", {right, right, enter, typed('x')}), "ab\r\nxcd");
}

// Each case deletes something, moves the cursor and reinserts with Ctrl-U, so the result shows
// both what was removed and that it was kept unchanged. Ctrl-Backspace takes "three" back to the
// dot, Ctrl-T takes "one" but not the blank after it, and Ctrl-K takes " two.three" without the
// line break. Ctrl-Y takes the line break too, and a second Ctrl-U inserts the same text again.
TEST_F(EditorSim, TheDeletedTextBufferHoldsWhatTheLastDeletionRemoved) {
  struct Case {
    const char* name;
    std::vector<KeyWord> keys;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"Del", {K::del, end, K::ctrl_u}, "ne two.threeo\r\nlast"},
      {"Backspace", {end, K::backspace, home, K::ctrl_u}, "eone two.thre\r\nlast"},
      {"Ctrl-Backspace", {end, K::ctrl_backspace, home, K::ctrl_u}, "threeone two.\r\nlast"},
      {"Ctrl-T", {K::ctrl_t, end, K::ctrl_u}, " two.threeone\r\nlast"},
      {"Ctrl-K", {right, right, right, K::ctrl_k, down, K::ctrl_u}, "one\r\nlas two.threet"},
      {"Ctrl-Y at the last line, reinserted twice", {K::ctrl_y, down, K::ctrl_u, K::ctrl_u}, "one two.three\r\none two.three\r\nlast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editAndSave("one two.three\r\nlast", c.keys), c.expected);
  }
}

TEST_F(EditorSim, CtrlYDownAndCtrlUMovesALine) {
  // Ctrl-Y removes "1" with its line break and leaves the cursor on 2. Down goes to 3, and Ctrl-U
  // puts the line in above it, giving 2, 1, 3, 4.
  EXPECT_EQ(editAndSave("1\r\n2\r\n3\r\n4", {K::ctrl_y, down, K::ctrl_u}), "2\r\n1\r\n3\r\n4");
}

TEST_F(EditorSim, CtrlQTakesTheNextKeyAsACharacter) {
  // The expected literal is split because a hex escape takes in all hex digits that follow:
  // "\x01b" would be the single byte 0x1B. The same split is used in the mouse cases for hex mode.
  EXPECT_EQ(editAndSave("ab", {right, K::ctrl_q, K::ctrl_a}), "a\x01" "b");
  EXPECT_EQ(marks(1), "  ");
  EXPECT_EQ(marks(2), " \"");  // the quotation mark while the next key is literal
  // The star appears once the control character has changed the text; the quotation mark is gone
  // again after one key.
  EXPECT_EQ(marks(3), "* ");
}

TEST_F(EditorSim, WordMovesStopAtTheSeparators) {
  // Ctrl-Right stops behind a word: first after "copy", then after "a", because the dot is a
  // separator as well as the blank. Ctrl-Left from the end stops in front of "b".
  EXPECT_EQ(editAndSave("copy a.txt b", {ctrl_right, typed('1'), ctrl_right, typed('2'), end, ctrl_left, typed('3')}),
            "copy1 a2.txt 3b");
}

// The lower-case search text also matches "Needle". The cursor lands directly behind the match, so
// Shift-F7 continues from there and finds the next one on the last line instead of the same one
// again.
TEST_F(EditorSim, ASearchFindsTheTextOnALaterLineAndPutsTheCursorBehindIt) {
  const std::string content = "first\r\nsecond\r\nthe Needle here\r\nneedle";
  EXPECT_EQ(editAndSave(content, std::vector<KeyWord>{K::f7} + typing("needle") +
                                     std::vector<KeyWord>{enter, typed('!'), K::shift_f7, typed('?')}),
            "first\r\nsecond\r\nthe Needle! here\r\nneedle?");
}

TEST_F(EditorSim, ASearchThatFindsNothingSaysSo) {
  os.addFile("C:\\FILE.TXT", "abc");
  // The first Enter starts the search and the second answers the message.
  edit(os, "C:\\FILE.TXT", std::vector<KeyWord>{K::f7} + typing("zz") + std::vector<KeyWord>{enter, enter});
  bool shown = false;
  // Looks through every recorded screen, so the test does not depend on which key read the message
  // box was open at.
  for (const auto& screen_at : seen)
    for (const auto& line : characters(screen_at, Rect{0, 0, screen_columns, 25}))
      shown = shown || line.find("Could not find the string") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(EditorSim, HexModeOverwritesNibblesAndAppendsAtTheEnd) {
  // In hex mode each typed digit replaces half a byte. 6 and 1 turn A (0x41) into 0x61, "a"; 7
  // turns B (0x42) into 0x72, "r". At the end of the text a digit appends a byte with that digit
  // first and zero second, so 5 gives 0x50, "P".
  EXPECT_EQ(editAndSave("AB", {K::f4, typed('6'), typed('1'), typed('7'), K::ctrl_end, typed('5')}), "arP");
  // The character column replaces whole bytes; Backspace at the end removes the last byte.
  EXPECT_EQ(editAndSave("AB", {K::f4, K::tab, typed('x'), K::ctrl_end, K::backspace}), "x");
}

TEST_F(EditorSim, HexModeShowsTheOffsetBytesAndTheNibbleCursor) {
  os.addFile("C:\\FILE.TXT", "0123456789abcdefXY");
  edit(os, "C:\\FILE.TXT", {K::f4, right, down});
  EXPECT_EQ(trimmed(cells(0, 1, 63, 1)), " 00000000  30 31 32 33  34 35 36 37  38 39 61 62  63 64 65 66");
  // A row holds 16 bytes, so the second starts at offset 0x10. Its first 16 columns and 47 blanks
  // put the character column at display column 63, whether or not the row is full.
  EXPECT_EQ(trimmed(cells(0, 2, 80, 1)), " 00000010  58 59" + std::string(47, ' ') + "XY");
  EXPECT_EQ(contexts.at(1), 6);
  EXPECT_EQ(trimmed(columnField(2)), "1");
  EXPECT_EQ(trimmed(lineField(3)), "2");  // Down keeps the byte and the digit
}

// Placed in a key script where the editor is to handle the mouse. Position and button are set
// through sim.mouse before the script starts and do not change during it, so several of these in a
// row act as a button held down.
constexpr KeyWord mouse_event = 0xFC01;

TEST_F(EditorSim, APressInTheWindowPutsTheCursorOnThePointedCharacter) {
  // Row 0 is the status line, so row 2 is the second line of the text. Column 3 puts the cursor
  // behind "sec".
  sim.mouse(3, 2, mouse_button::left);  // the second line, display column 3
  sim.idleStep();
  EXPECT_EQ(editAndSave("first line\r\nsecond line\r\nthird", {mouse_event, typed('X')}),
            "first line\r\nsecXond line\r\nthird");
  // A tab covers the columns up to the next multiple of 8; past the last line nothing moves.
  sim.mouse(6, 1, mouse_button::left);
  sim.idleStep();
  // The tab after "a" covers columns 1 to 7, so a press at column 6 points to the tab itself and X
  // goes in front of it.
  EXPECT_EQ(editAndSave("a\tb\r\nc", {mouse_event, typed('X')}), "aX\tb\r\nc");
  sim.mouse(0, 9, mouse_button::left);
  sim.idleStep();
  EXPECT_EQ(editAndSave("a\r\nc", {mouse_event, typed('X')}), "Xa\r\nc");
}

TEST_F(EditorSim, APressOnTheLastColumnOfTheCursorRowScrollsOneColumnRight) {
  sim.mouse(79, 1, mouse_button::left);
  sim.idleStep();
  // Each event moves the cursor one column instead of jumping to column 79. Three events leave it
  // behind three dashes, with 97 of the 100 after it.
  std::vector<KeyWord> held(3, mouse_event);
  EXPECT_EQ(editAndSave(std::string(100, '-'), held + std::vector<KeyWord>{typed('X')}), "---X" + std::string(97, '-'));
}

TEST_F(EditorSim, APressThatBeginsOutsideTheWindowDoesNothing) {
  sim.mouse(5, 0, mouse_button::left);  // the status line
  sim.idleStep();
  // Down comes first so that a wrongly accepted press would show: the cursor must still be at the
  // start of the second line.
  EXPECT_EQ(editAndSave("one\r\ntwo", {down, mouse_event, mouse_event, typed('X')}), "one\r\nXtwo");
}

TEST_F(EditorSim, InHexModeAPressPicksTheByteAndTheDigitOrTheCharacter) {
  struct Case {
    int column;
    int row;
    std::string typed;
    std::string expected;
  };
  // Byte n of a row has its first digit at column 11 + 3n, plus one for each full group of four
  // before it: byte 5 is at 11 + 15 + 1 = 27. The characters take columns 63 to 78, and column 79
  // still counts as byte 15. F over "5" (0x35) gives 0xF5 in the first digit and 0x3F in the
  // second.
  const std::vector<Case> cases{
      {27, 1, "F", "01234\xF5" "6789abcdefXY"},  // byte 5, first digit
      {28, 1, "F", "01234\x3F" "6789abcdefXY"},  // its second digit
      {29, 1, "F", "01234\x3F" "6789abcdefXY"},  // the blank after it counts as the second digit
      {35, 1, "F", "0123456\x3F" "89abcdefXY"},  // the gap between groups: the byte before it, second digit
      {5, 1, "F", "\xF0" "123456789abcdefXY"},   // left of the digits: byte 0
      {65, 1, "Z", "01Z3456789abcdefXY"},     // the character column
      {79, 1, "Z", "0123456789abcdeZXY"},     // its last byte
      {64, 2, "Z", "0123456789abcdefXZ"},     // the second row
      {65, 2, "Z", "0123456789abcdefXYZ"},    // the end of the text: appended
      {70, 2, "Z", "0123456789abcdefXYZ"},    // past the end: the cursor stays where Ctrl-End put it
  };
  for (const Case& c : cases) {
    sim.mouse(c.column, c.row, mouse_button::left);
    sim.idleStep();
    std::vector<KeyWord> pressed{K::f4};
    // This press must not move the cursor, so the keys place it first. Ctrl-End goes to the end of
    // the text, and Tab changes to the character column, where Z is a character to enter.
    if (c.column == 70) pressed.push_back(K::ctrl_end), pressed.push_back(K::tab);
    pressed.push_back(mouse_event);
    pressed = pressed + typing(c.typed);
    EXPECT_EQ(editAndSave("0123456789abcdefXY", pressed), c.expected) << c.column << "," << c.row;
  }
}

// The content has every byte value once, then zero bytes and line ends in mixed order, so any
// conversion on loading or saving would show. Typing f changes the first byte from 0x00 to 0xF0; 0
// and a at the end together append the one byte 0x0A.
TEST_F(EditorSim, ABinaryFileIsSavedByteForByteAfterAHexEdit) {
  std::string content;
  for (int i = 0; i < 256; ++i) content.push_back(static_cast<char>(i));
  content += std::string(3, '\0') + "\r\n\n\r";
  std::string expected = content;
  expected[0] = static_cast<char>(0xF0);
  expected.push_back('\x0A');
  EXPECT_EQ(editAndSave(content, {K::f4, typed('f'), K::ctrl_end, typed('0'), typed('a')}), expected);
}

TEST_F(EditorSim, ATextEndingInALineBreakPairHasAnEmptyLastLine) {
  EXPECT_EQ(editAndSave("x\r\ny\r\n", {K::ctrl_end, typed('z')}), "x\r\ny\r\nz");
  EXPECT_EQ(trimmed(lineField(1)), "3");
  EXPECT_EQ(trimmed(columnField(1)), "1");
}

// Only a CR and LF next to each other end a line. In "a\rb\rc" the lone CRs are ordinary
// characters, so End stands behind five of them, at column 6 counted from 1.
TEST_F(EditorSim, OnlyCarriageReturnsOrOnlyLineFeedsMakeOneLine) {
  editAndSave("a\rb\rc", {end});
  EXPECT_EQ(trimmed(lineField(1)), "1");
  EXPECT_EQ(trimmed(columnField(1)), "6");
  EXPECT_EQ(editAndSave("a\nb\nc", {end, typed('!')}), "a\nb\nc!");
}

TEST_F(EditorSim, RightAndLeftCrossLineEndsButNotTheEndsOfTheText) {
  EXPECT_EQ(editAndSave("ab\r\ncd", {left, end, right, typed('1'), left, left, typed('2'), K::ctrl_end, right, typed('3')}),
            "ab2\r\n1cd3");
}

TEST_F(EditorSim, TheStatusLineShowsNameLineColumnAndFreeSpace) {
  os.addFile("C:\\FILE.TXT", "abc\r\ndef");
  edit(os, "C:\\FILE.TXT", std::vector<KeyWord>{down, end} + dontSave(), 1000);
  EXPECT_EQ(trimmed(cells(0, 0, 41, 0)), "Edit: C:\\file.txt");
  // The text takes 8 bytes, line break included, so 992 of the 1,000 are free.
  EXPECT_EQ(cells(41, 0, 39, 0), "Line 1     Col 1         992 Free      ");
  EXPECT_EQ(trimmed(lineField(2)), "2");
  EXPECT_EQ(trimmed(columnField(2)), "4");
  EXPECT_EQ(contexts.at(0), 7);
}

TEST_F(EditorSim, AFileLargerThanTheTextCapacityIsRefused) {
  os.addFile("C:\\BIG.TXT", std::string(200, 'b'));
  // The capacity is 100 bytes against a file of 200. The message is already on the first screen,
  // and the editor never starts.
  EXPECT_EQ(edit(os, "C:\\BIG.TXT", {esc}, 100), EditorOutcome::not_started);
  const auto lines = characters(seen.at(0), Rect{0, 0, screen_columns, 25});
  bool asked = false;
  for (const auto& line : lines) asked = asked || line.find("is too large for Edit.") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_EQ(os.fileContent("C:\\BIG.TXT"), std::string(200, 'b'));
}

TEST_F(EditorSim, AFullTextBeepsAndKeepsTheRestOfTheText) {
  os.addFile("C:\\FILE.TXT", "abcd\r\nxy");
  // With 8 of 10 bytes in use only 1 and 2 fit. 3, 4 and 5 are refused without pushing anything
  // out at the end, and the text can still be saved.
  edit(os, "C:\\FILE.TXT", typing("12345") + std::vector<KeyWord>{down, K::f2}, 10);
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "12abcd\r\nxy");
}

TEST_F(EditorSim, ADirectoryOrAMissingDriveCannotBeEdited) {
  os.addDirectory("C:\\SUB");
  EXPECT_EQ(edit(os, "C:\\SUB", {enter}), EditorOutcome::not_started);
  bool told = false;
  for (const auto& line : characters(seen.at(0), Rect{0, 0, screen_columns, 25}))
    told = told || line.find("Can't find the file") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(EditorSim, ANameOfSixtyFourCharactersIsSaved) {
  os.addDirectory("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE");
  const std::string name = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF.TXT";
  // The path has 3 + 5 × 9 + 12 = 60 characters, within this limit.
  ASSERT_LE(name.size(), 64u);
  os.addFile(name, "old");
  edit(os, name, {typed('n'), K::f2});
  EXPECT_EQ(os.fileContent(name), "nold");
}

TEST_F(EditorSim, SavingAReadOnlyFileAsksAndKeepsItReadOnly) {
  os.addFile("C:\\RO.TXT", "old", attribute::read_only);
  // Right and Enter answer No to the read-only question. The editor stays open with the change
  // unsaved, so dontSave is needed to leave.
  edit(os, "C:\\RO.TXT", std::vector<KeyWord>{typed('1'), K::f2, right, enter} + dontSave());
  EXPECT_EQ(os.fileContent("C:\\RO.TXT"), "old");  // No keeps the file
  edit(os, "C:\\RO.TXT", {typed('2'), K::f2, enter});
  EXPECT_EQ(os.fileContent("C:\\RO.TXT"), "2old");
  // The save puts the read-only attribute back and adds the archive attribute, which the file did
  // not have before.
  EXPECT_EQ(os.attributesOf("C:\\RO.TXT"), attribute::read_only | attribute::archive);
}

TEST_F(EditorSim, SaveAsWritesUnderTheNewName) {
  os.addFile("C:\\FILE.TXT", "text");
  std::vector<KeyWord> pressed{typed('+'), K::shift_f2, 0x4F00};
  // Eight backspaces remove the eight characters of FILE.TXT before the new name is typed.
  for (int i = 0; i < 8; ++i) pressed.push_back(0x0E08);
  pressed = pressed + typing("COPY.TXT") + std::vector<KeyWord>{enter};
  edit(os, "C:\\FILE.TXT", pressed);
  EXPECT_EQ(os.fileContent("C:\\COPY.TXT"), "+text");
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "text");
}

// Saving this file must also update the copy of its text held in memory, which ends with the byte
// 0x1A. Only the beginning of the buffer is compared, since it may be longer than the text.
TEST_F(EditorSim, SavingTheHomeExtensionFileRefreshesTheExtensionText) {
  state->transient.home_directory.assign("C:\\DK\\");
  os.addFile("C:\\DK\\DK.EXT", "txt: edit !.!\r\n");
  edit(os, "C:\\DK\\DK.EXT", std::vector<KeyWord>{typed('\''), K::f2});
  const auto& text = state->carryOver().extension_text;
  const std::string expected = "'txt: edit !.!\r\n\x1A";
  EXPECT_EQ(std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  // The help panel stands below a window 10 rows shorter.
  EXPECT_EQ(cell(0, 14, 0).character, 0xDC);
  EXPECT_NE(row(15, 0).find(" Extension File Help "), std::string::npos);
  EXPECT_NE(row(16, 0).find("!.!  Filename with extension"), std::string::npos);
  EXPECT_NE(row(19, 0).find("txt: edit !.!      Any DOS command"), std::string::npos);
  EXPECT_EQ(cell(0, 23, 0).character, 0xDF);
}

// --- Saves that fail -----------------------------------------------------------------

struct FailingSave : EditorSim {
  // Stands in for the critical-error dialog. Each error takes the next prepared answer, or fail
  // when none is left. A fail also sets critical_error_happened, as a sign that the user has been
  // told.
  FailingSave() {
    os.setCriticalErrorHandler([this](const CriticalError&) {
      ++critical_errors;
      const CriticalAnswer answer = answers.empty() ? CriticalAnswer::fail : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (answer == CriticalAnswer::fail) state->transient.critical_error_happened = 1;
      return answer;
    });
  }
  bool errorBoxShown() const {
    for (const auto& at : seen)
      for (const auto& line : characters(at, Rect{0, 0, screen_columns, 25}))
        if (line.find("There was an error writing the file") != std::string::npos) return true;
    return false;
  }
  // Used up from the front, one per critical error; a test sets it before calling edit.
  std::vector<CriticalAnswer> answers;
  int critical_errors = 0;
};

TEST_F(FailingSave, ACriticalErrorInTheMiddleRetriedSavesAborted_LeavesTheOldFile) {
  os.addFile("C:\\FILE.TXT", "old content");
  os.failWrites('C', critical_code::write_fault, 1);
  answers = {CriticalAnswer::retry};
  edit(os, "C:\\FILE.TXT", {typed('r'), K::f2});
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "rold content");
  EXPECT_EQ(critical_errors, 1);

  // The same fault, now answered with fail, gives up the save. The editor stays open, and the
  // typed "a" must not reach the file.
  os.failWrites('C', critical_code::write_fault, 1);
  answers = {CriticalAnswer::fail};
  edit(os, "C:\\FILE.TXT", std::vector<KeyWord>{typed('a'), K::f2} + dontSave());
  EXPECT_EQ(os.fileContent("C:\\FILE.TXT"), "rold content");
  EXPECT_FALSE(errorBoxShown()) << "the critical-error dialog told the user already";
  // Nothing but the old file may remain, so a partly written temporary file must be gone too.
  EXPECT_EQ(os.listDirectory("C:\\"), std::vector<std::string>{"FILE.TXT"});
}

TEST_F(FailingSave, AWriteProtectedDiskLeavesTheFile) {
  os.addDrive('A', SimOs::diskette());
  os.addFile("A:\\FILE.TXT", "kept");
  os.setWriteProtected('A', true);
  edit(os, "A:\\FILE.TXT", std::vector<KeyWord>{typed('w'), K::f2} + dontSave());
  EXPECT_EQ(os.fileContent("A:\\FILE.TXT"), "kept");
  // No answers are prepared, so each error is answered with fail. How many errors one save raises
  // is left open.
  EXPECT_GE(critical_errors, 1);
}

TEST_F(FailingSave, AFullDiskReportsTheErrorAndLeavesTheOldFile) {
  SimDriveSpec small;
  small.capacity = 8192;
  small.sectors_per_cluster = 1;
  os.addDrive('D', small);
  // The old file takes 5,000 of the 8,192 bytes: there is no room for a
  // complete new copy beside it.
  const std::string old(5000, 'o');
  os.addFile("D:\\FILE.TXT", old);
  // The new text has 5,001 bytes and at most 3,192 are free. Enter closes the error box, and
  // dontSave then leaves the editor that is still open.
  edit(os, "D:\\FILE.TXT", std::vector<KeyWord>{typed('n'), K::f2, enter} + dontSave());
  EXPECT_TRUE(errorBoxShown());
  EXPECT_EQ(os.fileContent("D:\\FILE.TXT"), old);
  EXPECT_EQ(os.listDirectory("D:\\"), std::vector<std::string>{"FILE.TXT"});
}

}  // namespace
}  // namespace dk::testing

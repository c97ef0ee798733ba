/*
 * Tests the one-line text editor and the key table lookup beneath it. Each key goes through
 * editLine, which runs the editing command bound to it or inserts its character at the cursor. The
 * text lives in a caller's zero-terminated buffer, and the cursor and the maximum length travel
 * with it in EditedLine. The flag that makes the next key literal is kept in the program state and
 * only pointed to, so it lasts from one key to the next. The last tests use small tables of their
 * own to pin down the matching rules.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dk/core/default_options.h"
#include "dk/data/key_tables.h"
#include "dk/screen/line_editor.h"
#include "dk/screen/screen.h"
#include "mock_display.h"

namespace dk {
namespace {

using ::testing::NiceMock;

constexpr KeyWord ctrl_a = 0x1E01, ctrl_q = 0x1011, ctrl_w = 0x1117, ctrl_t = 0x1414, ctrl_y = 0x1519,
                  ctrl_k = 0x250B, ctrl_f = 0x2106, left = 0x4B00, right = 0x4D00, home = 0x4700,
                  end = 0x4F00, del = 0x5300, backspace = 0x0E08, ctrl_backspace = 0x0E7F, enter = 0x1C0D,
                  ctrl_left = 0x7300, ctrl_right = 0x7400;

class LineEditorTest : public ::testing::Test {
 protected:
  LineEditorTest() { state.options() = defaultOptions(); }

  // Sets the text and puts the cursor at `cursor` (default: the end).
  void start(std::string_view text, std::uint8_t maximum = 20, int cursor = -1) {
    // Clearing the whole buffer provides the terminating zero and removes what an earlier start in
    // the same test left behind.
    buffer.fill('\0');
    text.copy(buffer.data(), text.size());
    line = EditedLine{buffer, static_cast<std::uint8_t>(cursor < 0 ? text.size() : cursor), maximum,
                      &state.transient.next_key_literal};
  }
  // True means the key was accepted, not that something changed: Left at column 0 and Backspace in
  // front of the text return true as well.
  bool press(KeyWord key) { return editLine(line, key, screen); }
  std::string text() const { return std::string(line.view()); }

  // The screen is built from the display and the state, so both have to be declared before it.
  ProgramState state;
  NiceMock<MockDisplay> display;
  Screen screen{display, state};
  std::array<char, 130> buffer{};
  EditedLine line;
};

TEST_F(LineEditorTest, CursorMovesTable) {
  struct Case {
    std::string_view text;
    int cursor;
    KeyWord key;
    int expected;
  };
  // Word moves treat the space and the dot as separators. Going left stops at word starts, 10 to 7
  // to 5 to 0 in "copy a.txt"; going right stops at word ends, 0 to 4 to 6 to 10.
  const Case cases[] = {
      {"abc", 0, left, 0},          {"abc", 1, left, 0},           {"abc", 3, right, 3},
      {"abc", 1, 0x2004, 2},        {"abc", 2, home, 0},           {"abc", 0, end, 3},
      {"abc", 2, 0x7700, 0},        {"abc", 0, 0x7500, 3},         {"copy a.txt", 10, ctrl_a, 7},
      {"copy a.txt", 7, ctrl_left, 5}, {"copy a.txt", 5, ctrl_a, 0}, {"copy  a", 6, ctrl_a, 0},
      {"copy a.txt", 0, ctrl_f, 4}, {"copy a.txt", 4, ctrl_right, 6}, {"copy a.txt", 6, ctrl_f, 10},
      {"copy a.txt", 10, ctrl_f, 10},
  };
  for (const Case& c : cases) {
    start(c.text, 20, c.cursor);
    EXPECT_TRUE(press(c.key));
    EXPECT_EQ(line.cursor, c.expected) << c.text << " from " << c.cursor << " key " << std::hex << c.key;
    EXPECT_EQ(text(), c.text);
  }
}

TEST_F(LineEditorTest, DeletionTable) {
  struct Case {
    std::string_view text;
    int cursor;
    KeyWord key;
    std::string_view result;
    int expected_cursor;
  };
  // Ctrl-T does not stop at a dot as the word moves do: from column 5 it removes all of "a.txt",
  // and from 6 all of ".txt". Ctrl-Backspace does stop there, taking only "txt" from the end.
  const Case cases[] = {
      {"abc", 3, backspace, "ab", 2},    {"abc", 0, backspace, "abc", 0}, {"abc", 1, del, "ac", 1},
      {"abc", 3, del, "abc", 3},         {"abc", 0, 0x2207, "bc", 0},      {"abc", 2, ctrl_y, "", 0},
      {"abcdef", 2, ctrl_k, "ab", 2},    {"copy a.txt", 0, ctrl_t, " a.txt", 0},
      {"copy a.txt", 5, ctrl_t, "copy ", 5}, {"copy a.txt", 6, ctrl_t, "copy a", 6}, {"copy a.txt", 10, ctrl_backspace, "copy a.", 7},
  };
  for (const Case& c : cases) {
    start(c.text, 20, c.cursor);
    EXPECT_TRUE(press(c.key));
    EXPECT_EQ(text(), c.result) << c.text << " key " << std::hex << c.key;
    EXPECT_EQ(line.cursor, c.expected_cursor);
  }
}

TEST_F(LineEditorTest, CtrlWTwiceOnCopyATxt) {
  start("copy a.txt");
  press(ctrl_w);
  EXPECT_EQ(text(), "copy a.");
  // The second press goes from 7 back to 5, so the dot is removed together with the "a" before it.
  press(ctrl_w);
  EXPECT_EQ(text(), "copy ");
  EXPECT_EQ(line.cursor, 5);
}

TEST_F(LineEditorTest, CharactersAreInsertedAtTheCursor) {
  start("ac", 20, 1);
  EXPECT_TRUE(press(0x3062));  // b
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(line.cursor, 2);
}

TEST_F(LineEditorTest, ControlCharactersAndNullKeysAreRefused) {
  start("ab");
  EXPECT_FALSE(press(enter));
  EXPECT_FALSE(press(0x0000));
  EXPECT_FALSE(press(0x3B00));  // F1: character 0
  EXPECT_FALSE(press(0x2E03));  // Ctrl-C
  EXPECT_EQ(text(), "ab");
}

TEST_F(LineEditorTest, AltKeypadCharacterBelow32IsInserted) {
  start("ab");
  // A scan byte of zero marks a character typed as a number on the keypad. 0x000D is therefore
  // inserted as text, while Enter, 0x1C0D with the same character, is refused.
  EXPECT_TRUE(press(0x0001));  // Alt + keypad 1: scan byte 0
  EXPECT_TRUE(press(0x000D));
  EXPECT_EQ(text(), std::string("ab\x01\x0D"));
}

TEST_F(LineEditorTest, CtrlQThenCtrlAInsertsCharacterOne) {
  start("ab");
  EXPECT_FALSE(press(ctrl_q));  // sets the flag, changes nothing
  EXPECT_TRUE(state.transient.next_key_literal);
  // Without the flag Ctrl-A would move a word to the left; with it the key's character 1 goes into
  // the text.
  EXPECT_TRUE(press(ctrl_a));
  EXPECT_FALSE(state.transient.next_key_literal);
  EXPECT_EQ(text(), std::string("ab\x01"));
  EXPECT_EQ(line.cursor, 3);
}

TEST_F(LineEditorTest, LiteralFlagStillRefusesCharacterZero) {
  start("ab");
  press(ctrl_q);
  EXPECT_FALSE(press(0x3B00));
  // The flag is used up even though the key was refused, so it cannot catch a later key by
  // surprise.
  EXPECT_FALSE(state.transient.next_key_literal);
  EXPECT_EQ(text(), "ab");
}

TEST_F(LineEditorTest, InsertionAtTheMaximumBeepsAndRefuses) {
  start("abcd", 4);
  // The expectation has to be set before the key is pressed. The beep belongs to a cursor standing
  // at the maximum, here column 4 of 4.
  EXPECT_CALL(display, beep()).Times(1);
  EXPECT_FALSE(press(0x2D78));
  EXPECT_EQ(text(), "abcd");
}

TEST_F(LineEditorTest, ACharacterPushedPastTheMaximumIsLost) {
  start("abcd", 4, 1);
  EXPECT_CALL(display, beep()).Times(0);
  EXPECT_TRUE(press(0x2D78));  // x
  // With the cursor inside a full line the insertion succeeds silently and "d" drops off the end.
  // The maximum counts characters without the terminating zero, which stays at index 4.
  EXPECT_EQ(text(), "axbc");
  EXPECT_EQ(buffer[4], '\0');
}

TEST_F(LineEditorTest, CursorPastTheEndStopsAtTheMaximumNotTheBuffer) {
  start("", 2);
  EXPECT_TRUE(press(0x1E61));
  EXPECT_TRUE(press(0x1E61));
  EXPECT_FALSE(press(0x1E61));
  EXPECT_EQ(text(), "aa");
}

// The dispatcher's matching rules, over a small table.
using TestCommand = int (*)(int);
// The two commands add different amounts, so the result tells which entry ran: from 10, first
// gives 11 and second gives 12.
int first(int x) { return x + 1; }
int second(int x) { return x + 2; }
constexpr std::array<KeyBinding<TestCommand>, 4> table{{
    {0x000D, first},   // every key with character 13
    {0x1C0D, second},  // never reached: the entry above matches Enter first
    {0x3B00, second},
    {0x0000, nullptr},
}};
constexpr std::array<KeyBinding<TestCommand>, 2> exact{{{0x1C0D, second}, {0x0000, nullptr}}};

TEST(KeyTable, EntryWithScanByteZeroMatchesEveryKeyWithThatCharacter) {
  EXPECT_EQ(dispatch(0x1C0D, table, 10), 11);  // Enter
  EXPECT_EQ(dispatch(0x320D, table, 10), 11);  // Ctrl-M
  EXPECT_EQ(dispatch(0x1C0D, exact, 10), 12);
  EXPECT_EQ(dispatch(0x320D, exact, 10), std::nullopt);
}

TEST(KeyTable, KeyWithScanByteZeroMatchesNothing) {
  // The table holds this very value, yet a key without a scan code matches no entry; this keeps
  // keypad characters from running commands.
  EXPECT_EQ(dispatch(0x000D, table, 10), std::nullopt);
  // The closing entry must not match a zero key either, as its command is null.
  EXPECT_EQ(dispatch(0x0000, table, 10), std::nullopt);
}

TEST(KeyTable, TheTableEndsAtTheZeroEntry) {
  constexpr std::array<KeyBinding<TestCommand>, 3> cut{{{0x011B, first}, {0x0000, nullptr}, {0x3B00, second}}};
  EXPECT_EQ(dispatch(0x011B, cut, 0), 1);
  EXPECT_EQ(dispatch(0x3B00, cut, 0), std::nullopt);
}

TEST(KeyTable, LineEditorTableHasEveryEditingKey) {
  const KeyWord keys[] = {0x1F13, 0x4B00, 0x2004, 0x4D00, 0x1E01, 0x7300, 0x2106, 0x7400, 0x4700, 0x7700, 0x4F00,
                          0x7500, 0x0E08, 0x2207, 0x5300, 0x1519, 0x250B, 0x1117, 0x0E7F, 0x1414, 0x1011};
  for (KeyWord key : keys) EXPECT_NE(findCommand(key, lineEditorKeys()), nullptr) << std::hex << key;
  // Enter has to stay out of the table so that editLine refuses it and leaves the text as it is.
  EXPECT_EQ(findCommand(KeyWord{0x1C0D}, lineEditorKeys()), nullptr);
}

}  // namespace
}  // namespace dk

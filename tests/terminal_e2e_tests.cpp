// The terminal display end to end: a program drawing through it runs in a
// tmux pane; the glyphs and colours on screen and the key words it decodes
// from what tmux sends are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dk/screen/display_services.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

using test::TmuxSession;

TEST(TerminalEndToEnd, FrameShowsGlyphsAndColours) {
  TmuxSession demo({FRAME_DEMO_BINARY});
  ASSERT_TRUE(demo.started());
  ASSERT_TRUE(demo.waitForText("Frame demo"));
  const test::Screen screen = demo.capture();
  EXPECT_EQ(screen.at(0, 0).glyph, "\u2554");
  EXPECT_EQ(screen.at(79, 0).glyph, "\u2557");
  EXPECT_EQ(screen.at(1, 0).glyph, "\u2550");
  EXPECT_EQ(screen.at(0, 1).glyph, "\u2551");
  EXPECT_EQ(screen.at(0, 23).glyph, "\u255A");
  EXPECT_EQ(screen.at(79, 23).glyph, "\u255D");
  EXPECT_EQ(screen.at(0, 0).pcAttribute(), 0x1F);
  EXPECT_EQ(screen.at(31, 0).glyph, "F");
  EXPECT_EQ(screen.at(31, 0).pcAttribute(), 0x30);
  EXPECT_EQ(screen.at(10, 2).pcAttribute(), 0x4E);  // yellow on red
  EXPECT_EQ(screen.at(24, 2).pcAttribute(), 0x9F);  // bright background
  const std::string glyphs = "\u2551 \u263A\u2665\u2191\u2192\u2591\u2592\u2593\u2588\u03C0\u2302 \u221A ";
  EXPECT_EQ(screen.rowText(3).substr(0, glyphs.size()), glyphs);
  EXPECT_EQ(screen.at(12, 3).glyph, " ");  // 00h is a blank
  EXPECT_EQ(screen.at(2, 24).glyph, "Q");
  EXPECT_EQ(screen.at(0, 24).pcAttribute(), 0x07);
  EXPECT_EQ(screen.at(2, 24).pcAttribute(), 0x30);
}

TEST(TerminalEndToEnd, KeysThroughTmuxDecodeToKeyWords) {
  TmuxSession demo({FRAME_DEMO_BINARY});
  ASSERT_TRUE(demo.waitForText("Frame demo"));
  const struct {
    const char* tmux_key;
    const char* shown;
  } cases[] = {
      {"F1", "Key: 3B00"},      {"F3", "Key: 3D00"},     {"S-F3", "Key: 5600"},    {"C-F5", "Key: 6200"},
      {"M-F7", "Key: 6E00"},    {"S-F10", "Key: 5D00"},  {"C-F1", "Key: 5E00"},    {"F12", "Key: 8600"},
      {"C-Left", "Key: 7300"},  {"C-PageUp", "Key: 8400"}, {"Home", "Key: 4700"},  {"BTab", "Key: 0F00"},
      {"Enter", "Key: 1C0D"},   {"Tab", "Key: 0F09"},    {"C-o", "Key: 180F"},     {"M-x", "Key: 2D00"},
      {"C-\\", "Key: 2B1C"},    {"BSpace", "Key: 0E08"}, {"Escape", "Key: 011B"},  {"DC", "Key: 5300"},
  };
  for (const auto& c : cases) {
    demo.sendKeys({c.tmux_key});
    EXPECT_TRUE(demo.waitForText(c.shown)) << c.tmux_key;
    demo.sendKeys({"Space"});  // a different key between two equal words
    EXPECT_TRUE(demo.waitForText("Key: 3920")) << c.tmux_key;
  }
  demo.sendText("a");
  EXPECT_TRUE(demo.waitForText("Key: 1E61"));
  demo.sendKeys({"F10"});
  const auto status = demo.waitForExit();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(demo.waitForTextGone("Frame demo")) << "the alternate screen was left";
}

// Every key of the panel table, the dialog keys and the editing table that
// tmux can name, as tmux sends it (its legacy forms: Ctrl-H, -I and -M are
// other keys' bytes there), through the real terminal input.
TEST(TerminalEndToEnd, EveryKeyTmuxCanNameDecodes) {
  std::vector<std::pair<std::string, KeyWord>> cases = {
      {"Up", 0x4800},       {"Down", 0x5000},       {"Left", 0x4B00},     {"Right", 0x4D00},
      {"PPage", 0x4900},    {"NPage", 0x5100},      {"Home", 0x4700},     {"End", 0x4F00},
      {"IC", 0x5200},       {"DC", 0x5300},         {"C-Left", 0x7300},   {"C-Right", 0x7400},
      {"C-Home", 0x7700},   {"C-End", 0x7500},      {"C-PPage", 0x8400},  {"C-NPage", 0x7600},
      {"KP+", 0x4E2B},      {"KP-", 0x4A2D},        {"KP*", 0x372A},      {"Tab", 0x0F09},
      {"BTab", 0x0F00},     {"Enter", 0x1C0D},      {"Escape", 0x011B},   {"BSpace", 0x0E08},
      {"C-j", 0x240A},      {"C-\\", 0x2B1C},       {"C-]", 0x1B1D},      {"Space", 0x3920},
  };
  const char* prefixes[] = {"", "S-", "C-", "M-"};
  const KeyWord f1_words[] = {0x3B00, 0x5400, 0x5E00, 0x6800};
  for (int m = 0; m < 4; ++m)
    for (int f = 0; f < 10; ++f)
      if (m != 0 || f != 9)  // F10 ends the program: the last key below
        cases.emplace_back(std::string(prefixes[m]) + "F" + std::to_string(f + 1),
                           static_cast<KeyWord>(f1_words[m] + (f << 8)));
  const std::string letters = "abcdefgklnopqrstuvwxyz";  // not h, i, j, m
  const std::uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (char c : letters) {
    const int i = c - 'a';
    cases.emplace_back(std::string("C-") + c, static_cast<KeyWord>(letter_scan[i] << 8 | (i + 1)));
  }
  for (int i = 0; i < 26; ++i)
    cases.emplace_back(std::string("M-") + static_cast<char>('a' + i), static_cast<KeyWord>(letter_scan[i] << 8));
  const std::string digits = "1234567890-=";
  for (std::size_t i = 0; i < digits.size(); ++i)
    cases.emplace_back(std::string("M-") + digits[i], static_cast<KeyWord>((0x78 + i) << 8));

  TmuxSession demo({FRAME_DEMO_BINARY});
  ASSERT_TRUE(demo.waitForText("Frame demo"));
  KeyWord last = 0;
  for (const auto& [name, word] : cases) {
    if (word == last) {  // the same word again: something else in between
      demo.sendText("z");
      ASSERT_TRUE(demo.waitForText("Key: 2C7A"));
    }
    demo.sendKeys({std::string_view(name)});
    char shown[16];
    std::snprintf(shown, sizeof shown, "Key: %04X", word);
    EXPECT_TRUE(demo.waitForText(shown)) << name << " should give " << shown;
    last = word;
  }
  demo.sendKeys({"F10"});
  EXPECT_EQ(demo.waitForExit(), 0);
}

TEST(TerminalEndToEnd, MouseReportsMoveThePointer) {
  TmuxSession demo({FRAME_DEMO_BINARY});
  ASSERT_TRUE(demo.waitForText("Frame demo"));
  demo.sendBytes("\x1b[<0;21;11M");
  EXPECT_TRUE(demo.waitForText("Mouse: 20,10 buttons 1"));
  const test::Screen screen = demo.capture();
  EXPECT_EQ(screen.at(20, 10).pcAttribute(), 0x1F ^ 0x77);  // the software pointer
  demo.sendBytes("\x1b[<0;31;6m");
  EXPECT_TRUE(demo.waitForText("Mouse: 30,5 buttons 0"));
  EXPECT_EQ(demo.capture().at(20, 10).pcAttribute(), 0x1F);
}

TEST(TerminalEndToEnd, LineSwitchAndResize) {
  TmuxSession demo({FRAME_DEMO_BINARY}, {.columns = 80, .rows = 50});
  ASSERT_TRUE(demo.waitForText("Rows: 25"));
  demo.sendKeys({"M-F9"});
  ASSERT_TRUE(demo.waitForText("Rows: 50"));
  EXPECT_EQ(demo.capture().at(0, 48).glyph, "\u255A");
  demo.resize(80, 30);
  EXPECT_TRUE(demo.waitForText("Rows: 25"));
  EXPECT_EQ(demo.capture().at(0, 23).glyph, "\u255A");
}

TEST(TerminalEndToEnd, TooSmallTerminalGivesAMessageAndExitCode1) {
  TmuxSession demo({FRAME_DEMO_BINARY}, {.columns = 79, .rows = 25});
  EXPECT_EQ(demo.waitForExit(), 1);
  const std::vector<std::string> rows = demo.screenText();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "DK needs a terminal of at least 80 columns and 25 lines.");
  EXPECT_EQ(rows[1], "") << "nothing else was written";
}

// DK itself on a fresh home in a pane of the given size.
class DkTerminal : public test::DkTerminalTest {
 protected:
  DkTerminal() { work.write("readme.txt", "hello"); }
};

TEST_F(DkTerminal, TooSmallATerminalGivesTheMessageAndExitCode1) {
  for (auto [columns, rows] : {std::pair{79, 25}, {80, 24}, {40, 12}}) {
    launchInShell(options({}, columns, rows), "", "before DK");
    ASSERT_TRUE(dk->waitForText("exit=")) << columns << "x" << rows;
    const std::vector<std::string> screen = dk->screenText();
    ASSERT_GE(screen.size(), 4u);
    EXPECT_EQ(screen[0], "before DK");
    // The message may wrap in a narrow pane.
    std::string message;
    std::size_t row = 1;
    for (; row < screen.size() && screen[row].find("exit=") == std::string::npos; ++row) message += screen[row];
    EXPECT_EQ(message, "DK needs a terminal of at least 80 columns and 25 lines.") << columns << "x" << rows;
    ASSERT_LT(row, screen.size());
    EXPECT_EQ(screen[row], "exit=1") << columns << "x" << rows;
  }
}

// DK's own frame as the terminal shows it: the right panel of a fresh home
// with its double frame, column separators, status separator, the colours
// of the Color set, the command line and the key bar.
TEST_F(DkTerminal, ThePanelFrameWithItsGlyphsAndColours) {
  work.makeDirectory("docs");
  launch(options());
  ASSERT_TRUE(dk->waitForText("10Quit"));
  ASSERT_TRUE(dk->waitForText("DOCS"));
  const test::Screen screen = dk->settledCapture();
  const struct {
    int column, row;
    const char* glyph;
    int attribute;
  } cells[] = {
      {40, 0, "\u2554", 0x1B},  {79, 0, "\u2557", 0x1B},  {41, 0, "\u2550", 0x1B},  {40, 22, "\u255A", 0x1B},
      {79, 22, "\u255D", 0x1B}, {40, 1, "\u2551", 0x1B},  {79, 12, "\u2551", 0x1B}, {53, 1, "\u2502", 0x1B},
      {66, 19, "\u2502", 0x1B}, {40, 20, "\u255F", 0x1B}, {79, 20, "\u2562", 0x1B}, {41, 20, "\u2500", 0x1B},
      {53, 20, "\u2534", 0x1B}, {66, 20, "\u2534", 0x1B}, {45, 1, "N", 0x1E},        {41, 2, ".", 0x30},
      {41, 3, "r", 0x1B},        {41, 4, "D", 0x1B},        {54, 3, " ", 0x1B},        {0, 24, "1", 0x07},
      {1, 24, "H", 0x30},        {8, 24, "2", 0x07},        {72, 24, "1", 0x07},       {74, 24, "Q", 0x30},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(screen.at(c.column, c.row).glyph, c.glyph) << c.column << "," << c.row;
    EXPECT_EQ(screen.at(c.column, c.row).pcAttribute(), c.attribute) << c.column << "," << c.row;
  }
  EXPECT_NE(screen.rowText(21).find("\u25BAUP--DIR\u25C4"), std::string::npos);
  // The left half shows the user screen: the terminal's own colours.
  EXPECT_EQ(screen.at(10, 5).glyph, " ");
  EXPECT_EQ(screen.rowText(23).substr(0, 3), "C:\\");
}

// Whether every row of an 80 x 25 screen shows the same characters in the same colours.
bool sameRows(const test::Screen& after, const test::Screen& before) {
  for (int row = 0; row < 25; ++row) {
    if (after.rowText(row) != before.rowText(row)) return false;
    for (int column = 0; column < 80; ++column)
      if (after.at(column, row).pcAttribute() != before.at(column, row).pcAttribute()) return false;
  }
  return true;
}

// Every row of an 80 x 25 screen but `skipped` shows the same characters in
// the same colours.
void expectSameRows(const test::Screen& after, const test::Screen& before, int skipped = -1) {
  for (int row = 0; row < 25; ++row) {
    if (row == skipped) continue;
    EXPECT_EQ(after.rowText(row), before.rowText(row)) << "row " << row;
    for (int column = 0; column < 80; ++column)
      EXPECT_EQ(after.at(column, row).pcAttribute(), before.at(column, row).pcAttribute())
          << column << "," << row;
  }
}

TEST_F(DkTerminal, MadeTooSmallWhileRunningShowsTheMessageThenTheScreenAgain) {
  launchInShell(options(), "", "before DK");
  ASSERT_TRUE(dk->waitForText("10Quit"));
  ASSERT_TRUE(dk->waitForText("readme"));
  const test::Screen before = dk->settledCapture();
  dk->resize(60, 20);
  ASSERT_TRUE(dk->waitForText("DK needs a terminal of at least"));
  EXPECT_TRUE(dk->waitForTextGone("10Quit"));
  dk->resize(80, 25);
  ASSERT_TRUE(dk->waitForText("10Quit"));
  ASSERT_TRUE(dk->waitForTextGone("DK needs a terminal"));
  const test::Screen after = dk->waitForScreen([&](const test::Screen& now) { return sameRows(now, before); });
  expectSameRows(after, before);
  quit();
}

// Bytes no terminal key sends (broken, unknown and overlong sequences,
// replies nobody asked for, bytes that are no UTF-8) change nothing on the
// screen and leave the keyboard working.
TEST_F(DkTerminal, GarbageInputLeavesTheScreenAsItWas) {
  launchInShell(options(), "", "before DK");
  ASSERT_TRUE(dk->waitForText("10Quit"));
  ASSERT_TRUE(dk->waitForText("readme"));
  const test::Screen before = dk->settledCapture();
  const std::string garbage = std::string("\x1b[1;5") + "\x1b[99;99;99;99y" + "\x1b[" + std::string(100, '7') + "m" +
                              "\x1b[?62;22c" + "\x1b[I" + "\xff\xfe\xc3" + "\x1b[[Z" + "\x1bO~" + "\x1b[27;5;0~" +
                              "\x1b[57999u" + "\x1b[1114112u" + "\x1b[0u" + "\x1b[;;;;;;;;;;~" + "\x1b[201~" +
                              "\x1b[12;40;1t" + "\x1b[>1;2;3M" + "\x80\xbf";
  dk->sendBytes(garbage);
  dk->sendText("x");
  const std::string prompt = before.rowText(23).substr(0, before.rowText(23).find_last_not_of(' ') + 1);
  ASSERT_TRUE(dk->waitForText(prompt + "x"));
  const test::Screen after = dk->capture();
  expectSameRows(after, before, 23);  // the command line holds the x
  std::string line = after.rowText(23);
  EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), prompt + "x") << "nothing else was typed";
  quit();
  EXPECT_EQ(dk->screenText()[0], "before DK") << "the terminal is as it was";
}

}  // namespace
}  // namespace dk

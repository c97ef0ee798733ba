// Terminal output: the 256 code page 437 glyphs, the 16 colours, and the
// renderer sending only what changed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dk/platform/host/terminal_colours.h"
#include "dk/platform/host/terminal_glyphs.h"
#include "dk/platform/host/terminal_renderer.h"

namespace dk {
namespace {

// Follows a cell from code page byte to terminal bytes: its glyph and the way back, the escape
// sequence for an attribute, then the stream the renderer builds from both. The renderer tests
// share a cycle: set size and cursor, put() cells, compare finish(), then clear() before the next
// frame. What the renderer has sent outlives clear(), so an expected string depends on the frames
// before it.
TEST(TerminalGlyphs, All256CharactersHaveTheirOwnGlyph) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    const char32_t u = cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "character " << c << " is drawn as a control character";
    seen.insert(u);
  }
  // Byte 0 is left out of the count because it is drawn as a space, the same glyph as byte 20h.
  // FFh stays distinct by mapping to U+00A0.
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(cp437ToUnicode(0x00), U' ');
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c)), char32_t(c)) << c;
  // Every glyph is one terminal cell wide: no combining marks, nothing East Asian wide.
  for (char32_t u : seen) EXPECT_TRUE(u < 0x0300 || (u >= 0x0370 && u < 0x1100) || (u >= 0x2000 && u < 0x2E80)) << int(u);
}

TEST(TerminalGlyphs, KnownGlyphsAndUtf8) {
  const struct {
    std::uint8_t character;
    const char* utf8;
  } cases[] = {
      {0x00, " "},           {0x01, "\u263A"}, {0x03, "\u2665"}, {0x07, "\u2022"}, {0x0D, "\u266A"},
      {0x10, "\u25BA"},      {0x18, "\u2191"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {'A', "A"},
      {0x7F, "\u2302"},      {0x80, "\u00C7"}, {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xBA, "\u2551"},
      {0xC9, "\u2554"},      {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE0, "\u03B1"}, {0xE1, "\u00DF"},
      {0xFA, "\u00B7"},      {0xFB, "\u221A"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(glyphUtf8(c.character), c.utf8) << int(c.character);
  // The UTF-8 form of every glyph is its code point.
  for (int c = 0; c < 256; ++c) {
    const std::string_view utf8 = glyphUtf8(static_cast<std::uint8_t>(c));
    ASSERT_FALSE(utf8.empty()) << c;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ASSERT_EQ(utf8.size(), length) << c;
    // 7Fh >> length strips the marker bits from the lead byte. C9h is E2 95 94: E2h & 0Fh = 2,
    // then 2 << 6 | 15h = 95h, then 95h << 6 | 14h = 2554h.
    char32_t u = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) u = u << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    EXPECT_EQ(u, cp437ToUnicode(static_cast<std::uint8_t>(c))) << c;
  }
}

TEST(TerminalGlyphs, TypedCharactersComeBackToTheirByte) {
  for (int c = 0x80; c < 256; ++c)
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(c))), c) << c;
  EXPECT_EQ(unicodeToCp437(U'a'), 'a');
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign: not in the code page
  EXPECT_EQ(unicodeToCp437(0), std::nullopt);
}

// The low four bits pick the foreground, the high four the background, and bit 7 means a bright
// background, not blinking. PC and ANSI numbers swap red and blue: 4Eh is yellow (14, so 93) on
// red (4, so 41), while blue 1 in 1Fh becomes 44.
TEST(TerminalColours, PcColoursAsAnsiColours) {
  const struct {
    std::uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[37;40m"},  {0x1F, "\x1b[97;44m"}, {0x30, "\x1b[30;46m"}, {0x4E, "\x1b[93;41m"},
      {0x9F, "\x1b[97;104m"}, {0xF0, "\x1b[30;107m"}, {0x62, "\x1b[32;43m"}, {0x8D, "\x1b[95;100m"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendAttribute(out, c.attribute);
    EXPECT_EQ(out, c.sgr) << int(c.attribute);
  }
}

CellBuffer frame() {
  CellBuffer b;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 80; ++c)
      b.at(c, r) = {static_cast<std::uint8_t>(0x20 + (r * 80 + c) % 200), static_cast<std::uint8_t>((r + c) % 7 + 0x10)};
  return b;
}

void renderAll(TerminalRenderer& renderer, const CellBuffer& b, int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 80; ++c) renderer.put(c, r, b.at(c, r));
}

TEST(TerminalRenderer, OneChangedCellAfterAFullFrameSendsOnlyThatCell) {
  TerminalRenderer renderer;
  renderer.setTerminalSize(80, 50);
  CellBuffer b = frame();
  // With the cursor hidden, finish() has no move back to append, so the later comparisons see cell
  // output alone.
  renderer.setCursor(0, 0, false, 0x2000);
  renderAll(renderer, b, 50);
  EXPECT_GT(renderer.finish().size(), 4000u);
  renderer.clear();

  renderAll(renderer, b, 50);
  EXPECT_EQ(renderer.finish(), "") << "nothing changed, nothing sent";
  renderer.clear();

  b.at(10, 4) = {0xC9, 0x4E};
  renderAll(renderer, b, 50);
  EXPECT_EQ(renderer.finish(), "\x1b[5;11H\x1b[93;41m\u2554");
  renderer.clear();
}

TEST(TerminalRenderer, CursorMovesOnlyWhereNeededAndComesBack) {
  TerminalRenderer renderer;
  renderer.setTerminalSize(100, 60);
  renderer.setCursor(5, 24, true, 0x0607);
  renderer.put(0, 0, {'a', 0x07});
  renderer.put(1, 0, {'b', 0x07});  // follows: no move, same colours
  renderer.put(3, 0, {'c', 0x17});
  // The skipped column 2 forces the second move. Drawing has displaced the cursor, so it is put
  // back last: position, shape, then visibility.
  EXPECT_EQ(renderer.finish(), "\x1b[1H\x1b[37;40mab\x1b[1;4H\x1b[37;44mc\x1b[25;6H\x1b[4 q\x1b[?25h");
  renderer.clear();
  renderer.setCursor(5, 24, true, 0x0007);  // Laptop: a block
  EXPECT_EQ(renderer.finish(), "\x1b[2 q");
  renderer.clear();
  renderer.setCursor(5, 24, true, 0x2000);
  // Shape 2000h hides the cursor even though the visible argument is true.
  EXPECT_EQ(renderer.finish(), "\x1b[?25l");
  renderer.clear();
}

TEST(TerminalRenderer, CellsOutsideTheTerminalAreNotSentAndInvalidateResends) {
  TerminalRenderer renderer;
  renderer.setTerminalSize(80, 25);
  renderer.setCursor(0, 0, false, 0x2000);
  renderer.put(0, 30, {'x', 0x07});
  // Row 30 lies beyond the 25 rows and yields no bytes; the hide sequence remains because a new
  // renderer has not sent the cursor's state yet.
  EXPECT_EQ(renderer.finish(), "\x1b[?25l");
  renderer.clear();
  renderer.put(0, 0, {'x', 0x07});
  renderer.invalidate();
  renderer.put(0, 0, {'x', 0x07});
  EXPECT_NE(renderer.finish().find('x'), std::string::npos);
}

}  // namespace
}  // namespace dk

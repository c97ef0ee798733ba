/*
 * Checks the drawing of boxes directly on a cell buffer, with no screen, display or program state.
 * boxGeometry turns a centre column, a top row, the widest line and the line count into positions;
 * drawBox and drawShadow then paint from them, and zoomStep derives the smaller rectangles of the
 * zoom. Results are compared as pictures of characters and of attributes, the latter through a
 * legend of letters.
 */
#include "dk/screen/box.h"

#include <gtest/gtest.h>

#include "screen_picture.h"

namespace dk {
namespace {

using testing::attributes;
using testing::characters;
using Picture = std::vector<std::string>;

constexpr RoleAttributes roles{0x70, 0x30, 0x4F, 0x00};
constexpr std::uint8_t background = 0x1E;  // yellow on blue
// Attributes missing from the box roles come from shadows: s is the darkened background, (1E AND
// 8F) XOR 08 = 06, and g is the 07 of the grey style.
const std::map<std::uint8_t, char> legend{
    {0x70, 'n'}, {0x30, 'r'}, {0x4F, 'b'}, {background, '.'}, {0x06, 's'}, {0x07, 'g'}};

CellBuffer backgroundScreen() {
  CellBuffer buffer;
  testing::fill(buffer, Cell{':', background});
  return buffer;
}

TEST(BoxGeometry, SizesAndCentring) {
  // 9 + 12 = 21 columns and 3 + 4 = 7 rows, shadow included. The frame starts 3 columns in and
  // holds the text plus a blank on each side: 33 + 9 + 3 = 45. Its bottom is at 5 + 1 + 3 = 9.
  const BoxGeometry g = boxGeometry(40, 5, 9, 3);
  EXPECT_EQ(g.width(), 21);
  EXPECT_EQ(g.height(), 7);
  EXPECT_EQ(g.left, 30);
  EXPECT_EQ(g.frameLeft(), 33);
  EXPECT_EQ(g.frameRight(), 45);
  EXPECT_EQ(g.frameBottom(), 9);
  EXPECT_EQ(boxGeometry(40, 0, 10, 2).left, 30);  // (10 + 11) div 2 = 10
  // Half the length is rounded up: 40 - (4 + 1) div 2 = 38 and 40 - (5 + 1) div 2 = 37.
  EXPECT_EQ(centredStart(40, 4), 38);
  EXPECT_EQ(centredStart(40, 5), 37);
}

TEST(BoxDrawing, MessageBoxCellByCell) {
  CellBuffer buffer = backgroundScreen();
  const BoxLine lines[] = {" Error ", "Disk ^rfull^r", " Ok "};
  // The ^r marks do not count towards the width: "Disk full" is 9 wide, hence 21 columns.
  const BoxGeometry g = boxGeometry(40, 5, widestLine(lines, {}), 3);
  drawBox(buffer, g, lines, roles, {}, ShadowStyle::darken, 25);
  const Rect around{g.left - 1, g.top - 1, g.width() + 2, g.height() + 2};
  EXPECT_EQ(characters(buffer, around), (Picture{
      ":::::::::::::::::::::::",
      ":                   :::",
      ":   ╔══ Error ══╗   :::",
      ":   ║ Disk full ║   :::",
      ":   ║     Ok    ║   :::",
      ":   ╚═══════════╝   :::",
      ":                   :::",
      ":::::::::::::::::::::::",
      ":::::::::::::::::::::::",
  }));
  EXPECT_EQ(attributes(buffer, around, legend), (Picture{
      ".......................",
      ".nnnnnnnnnnnnnnnnnnn...",
      ".nnnnnnnnnnnnnnnnnnnss.",
      ".nnnnnnnnnnrrrrnnnnnss.",
      ".nnnnnnnnnnnnnnnnnnnss.",
      ".nnnnnnnnnnnnnnnnnnnss.",
      ".nnnnnnnnnnnnnnnnnnnss.",
      "...sssssssssssssssssss.",
      ".......................",
  }));
}

TEST(BoxDrawing, SeparatorJoinsTheFrameAndShadowStyles) {
  const BoxLine lines[] = {" T ", "ab", separator_line, "cd"};
  // "ab" is one short of the width 3, and the odd blank goes to its left.
  const BoxGeometry g = boxGeometry(10, 0, 3, 4);
  for (auto [style, s] : {std::pair{ShadowStyle::none, '.'}, std::pair{ShadowStyle::grey, 'g'},
                          std::pair{ShadowStyle::darken, 's'}}) {
    // A fresh buffer for each style, as shadows act on what is there: darkening a grey 07 would
    // give 0F and not 06.
    CellBuffer buffer = backgroundScreen();
    drawBox(buffer, g, lines, roles, {}, style, 25);
    EXPECT_EQ(characters(buffer, g.area()), (Picture{
        "             ::",
        "   ╔═ T ═╗   ::",
        "   ║  ab ║   ::",
        "   ╟─────╢   ::",
        "   ║  cd ║   ::",
        "   ╚═════╝   ::",
        "             ::",
        ":::::::::::::::",
    }));
    // 15 columns less the 2 of the shadow.
    const std::string n(13, 'n');
    const std::string shade(2, s);
    EXPECT_EQ(attributes(buffer, g.area(), legend), (Picture{
        n + "..", n + shade, n + shade, n + shade, n + shade, n + shade, n + shade,
        ".." + std::string(13, s)}));
  }
}

TEST(BoxDrawing, ShadowDarkeningKeepsBlinkAndTogglesIntensity) {
  CellBuffer buffer;
  testing::fill(buffer, Cell{'x', 0xF9});
  // The shadow of this 4 x 2 body covers columns 4 and 5 of row 1 and columns 2 to 5 of row 2.
  drawShadow(buffer, Rect{0, 0, 4, 2}, ShadowStyle::darken, 25);
  EXPECT_EQ(buffer.at(4, 1), (Cell{'x', 0x81}));  // (F9 AND 8F) XOR 08
  EXPECT_EQ(buffer.at(3, 0), (Cell{'x', 0xF9}));
  EXPECT_EQ(buffer.at(4, 0), (Cell{'x', 0xF9}));  // shadow starts at the row under the top
  EXPECT_EQ(buffer.at(1, 2), (Cell{'x', 0xF9}));  // and at the third column below
  EXPECT_EQ(buffer.at(2, 2), (Cell{'x', 0x81}));
}

TEST(BoxDrawing, ZoomStepsShrinkTowardsTheCentre) {
  // w = 29, 5 lines: the box is 41 x 9 with its shadow, its body 39 x 8 at (20, 3).
  const BoxGeometry g = boxGeometry(40, 3, 29, 5);
  struct Step {
    int k, column, row, width, height;
  };
  // The body shrinks by 2 x (15k div 4) columns and 2 x (2k div 4) rows, where 15 and 2 are half
  // of 41 - 11 and 9 - 5. For k = 3 that is 39 - 22 = 17 by 8 - 2 = 6, at (20 + 11, 3 + 1).
  const Step steps[] = {
      {4, 35, 5, 9, 4},  // 11 x 5 with the shadow
      {3, 31, 4, 17, 6},
      {2, 27, 4, 25, 6},
      {1, 23, 3, 33, 8},
  };
  for (const auto& s : steps) {
    const Rect r = zoomStep(g, s.k);
    EXPECT_EQ(r.column, s.column) << s.k;
    EXPECT_EQ(r.row, s.row) << s.k;
    EXPECT_EQ(r.width, s.width) << s.k;
    EXPECT_EQ(r.height, s.height) << s.k;
  }
}

}  // namespace
}  // namespace dk

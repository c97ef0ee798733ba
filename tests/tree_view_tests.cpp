// The tree drawn into the screen buffer: lines, indentation, colours, the
// cursor in and out of the active panel and the highlighted path; and the
// view's cursor placement, moves and speed search.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_picture.h"

namespace dk {
namespace {

using Lines = std::vector<std::string>;

using testing::treeOf;

// The tests build small trees with treeOf, set the view's cursor and top line by hand or through
// its methods, and check the result. Drawing tests go through draw() and compare the area as text,
// once for the glyphs and, where colour matters, once for the attributes. The other tests look
// only at the cursor, the top line and the returned path or index. The root is always entry 0, so
// the n-th pair of a list is entry n.
Lines picture(const CellBuffer& buffer, Rect area) { return testing::treePicture(buffer, area); }

// In order: the colour of ordinary lines, of the current directory, and of the cursor in the
// active panel, then whether the panel is active.
const TreeDrawStyle style{0x1B, 0x1E, 0x30, true};
// One letter per colour of `style`, so that attributes can be compared as text rows too.
const std::map<std::uint8_t, char> legend{{0x1B, '.'}, {0x1E, 'c'}, {0x30, '#'}};

struct Drawn {
  CellBuffer buffer;
  std::string highlighted;
};

// The buffer is filled with "?" first, so any cell that drawTree leaves alone can be recognised
// afterwards. The drive is always C; `path` is the rectangle for the highlighted path.
Drawn draw(const TreeBuffer& tree, const TreeView& view, Rect area, std::string_view current,
           TreeDrawStyle s = style, Rect path = {}) {
  Drawn d;
  testing::fill(d.buffer, Cell{'?', 0x07});
  d.highlighted = drawTree(d.buffer, area, path, tree, view, 'C', current, s);
  return d;
}

TEST(TreeView, LinesBranchesAndCornersThreeCellsPerLevel) {
  const TreeBuffer tree = treeOf({{1, "DOS"}, {2, "UTIL"}, {2, "BIN"}, {3, "X"}, {1, "WINDOWS"}, {2, "SYSTEM"}});
  TreeView view;
  view.cursor = 3;
  const Rect area{2, 1, 20, 8};
  const Drawn d = draw(tree, view, area, "C:\\WINDOWS");
  // DOS has the later sibling WINDOWS, so its vertical line runs down past UTIL, BIN and X. BIN is
  // the last child of DOS, so the column below its corner stays blank beside X.
  EXPECT_EQ(picture(d.buffer, area), (Lines{
                                         " \\                  ",
                                         "├── DOS             ",
                                         "│  ├── UTIL         ",
                                         "│  └── BIN          ",
                                         "│     └── X         ",
                                         "└── WINDOWS         ",
                                         "   └── SYSTEM       ",
                                         "                    ",
                                     }));
  // A coloured bar covers the name and one space on each side. BIN at level 2 starts at cell 2 * 3
  // = 6 and takes 3 + 2 = 5 cells; WINDOWS at level 1 starts at 3 and takes 9.
  EXPECT_EQ(testing::attributes(d.buffer, area, legend), (Lines{
                                                             "....................",
                                                             "....................",
                                                             "....................",
                                                             "......#####.........",
                                                             "....................",
                                                             "...ccccccccc........",
                                                             "....................",
                                                             "....................",
                                                         }));
  EXPECT_EQ(d.highlighted, "C:\\DOS\\BIN");
  // The area covers columns 2 to 21, so columns 1 and 22 are its direct neighbours.
  EXPECT_EQ(d.buffer.at(1, 1).character, '?');  // nothing outside the area
  EXPECT_EQ(d.buffer.at(22, 1).character, '?');
}

TEST(TreeView, MoreThanSevenLevelsUseTwoCellsPerLevel) {
  std::vector<std::pair<int, std::string>> deep;
  // A chain of single children, A to H. At two cells per level H's bar starts at cell 16 and still
  // fits in the 20 columns; at three it would start at 24.
  for (int level = 1; level <= 8; ++level) deep.emplace_back(level, std::string(1, static_cast<char>('A' + level - 1)));
  TreeBuffer tree = treeOf(deep);
  EXPECT_EQ(treeCellsPerLevel(tree), 2);
  TreeView view;
  const Rect area{0, 0, 20, 9};
  EXPECT_EQ(picture(draw(tree, view, area, "").buffer, area), (Lines{
                                                                  " \\                  ",
                                                                  "└─ A                ",
                                                                  "  └─ B              ",
                                                                  "    └─ C            ",
                                                                  "      └─ D          ",
                                                                  "        └─ E        ",
                                                                  "          └─ F      ",
                                                                  "            └─ G    ",
                                                                  "              └─ H  ",
                                                              }));
  deep.pop_back();  // seven levels: three cells again
  EXPECT_EQ(treeCellsPerLevel(treeOf(deep)), 3);
}

TEST(TreeView, CursorOutsideTheActivePanelIsFramedByHalfBlocks) {
  const TreeBuffer tree = treeOf({{1, "DOS"}, {1, "GAMES"}});
  TreeView view;
  view.cursor = 1;
  const Rect area{0, 0, 12, 3};
  TreeDrawStyle passive = style;
  passive.active = false;
  const Drawn d = draw(tree, view, area, "C:\\DOS", passive);
  // The marks replace the spaces on either side of the name, so the line is no longer than without
  // them.
  EXPECT_EQ(picture(d.buffer, area), (Lines{" \\          ", "├──▌DOS▐    ", "└── GAMES   "}));
  // DOS is both the cursor line and the current directory. In a passive panel the current
  // directory's colour shows, and the cursor's colour does not appear.
  EXPECT_EQ(testing::attributes(d.buffer, area, legend), (Lines{"............", "...ccccc....", "............"}));
}

TEST(TreeView, ScrolledViewKeepsTheLinesOfAncestorsAboveTheTop) {
  const TreeBuffer tree = treeOf({{1, "A"}, {2, "B"}, {3, "C"}, {3, "D"}, {2, "E"}, {1, "F"}});
  TreeView view;
  // The first line shown is C, entry 3. Its ancestors A and B lie above the window, yet both have
  // later siblings (F and E), so their vertical lines must come from the entries and not from rows
  // already drawn.
  view.top = 3;
  view.cursor = 4;
  const Rect area{0, 0, 14, 3};
  EXPECT_EQ(picture(draw(tree, view, area, "").buffer, area),
            (Lines{"│  │  ├── C   ", "│  │  └── D   ", "│  └── E      "}));
}

TEST(TreeView, HighlightedPathOnTheBottomLineIsCutTo38Characters) {
  const TreeBuffer tree =
      treeOf({{1, "ABCDEFGH.IJK"}, {2, "ABCDEFGH.IJK"}, {3, "ABCDEFGH.IJK"}, {4, "ABCDEFGH.IJK"}});
  TreeView view;
  view.cursor = 4;
  const Rect path{1, 20, 40, 1};
  const Drawn d = draw(tree, view, Rect{0, 0, 40, 5}, "", style, path);
  // 2 + 4 * 13 = 54 characters. The returned path stays whole; only the drawn one is cut, which
  // leaves two blanks in the 40 columns.
  const std::string full = "C:\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK";
  EXPECT_EQ(d.highlighted, full);
  EXPECT_EQ(picture(d.buffer, path)[0], full.substr(0, 38) + "  ");
  EXPECT_EQ(d.buffer.at(0, 20).character, '?');
}

TEST(TreeView, CursorPlacementPrefersTheHighlightedPathThenTheCurrentDirectory) {
  std::vector<std::pair<int, std::string>> many;
  for (int i = 0; i < 40; ++i) many.emplace_back(1, "D" + std::to_string(i));
  const TreeBuffer tree = treeOf(many);
  TreeView view;
  EXPECT_EQ(view.placeCursor(tree, 'C', "C:\\D30", "C:\\D5", 20), "C:\\D30");
  // The root shifts the numbers by one, so D30 is entry 31, and the top line is 31 - 10 = 21.
  EXPECT_EQ(view.cursor, 31u);
  EXPECT_EQ(view.top, 21u);  // half of 20 lines
  // The highlighted path is on another drive, so the current directory D5, entry 6, is used. Six
  // is less than half the window, so the top line stops at 0.
  EXPECT_EQ(view.placeCursor(tree, 'C', "D:\\D30", "C:\\D5", 21), "C:\\D5");
  EXPECT_EQ(view.cursor, 6u);
  EXPECT_EQ(view.top, 0u);  // not before the root
  // Neither path is in the tree, so the cursor falls back to the root.
  EXPECT_EQ(view.placeCursor(tree, 'C', "C:\\NONE", "C:\\GONE", 19), "C:\\");
  EXPECT_EQ(view.cursor, 0u);
  view.placeCursor(tree, 'C', "C:\\D30", "", 23);  // 11 lines is odd: 10
  EXPECT_EQ(view.top, 21u);
}

TEST(TreeView, MovesStayInTheTreeAndKeepTheCursorVisible) {
  std::vector<std::pair<int, std::string>> many;
  for (int i = 0; i < 30; ++i) many.emplace_back(1, "D" + std::to_string(i));
  const TreeBuffer tree = treeOf(many);
  TreeView view;
  view.moveCursor(tree, -1, 10);
  EXPECT_EQ(view.cursor, 0u);
  view.moveCursor(tree, 12, 10);
  EXPECT_EQ(view.cursor, 12u);
  EXPECT_EQ(view.top, 3u);
  view.end(tree, 10);
  EXPECT_EQ(view.cursor, 30u);
  // The root and 30 directories end at entry 30, and 30 - 9 = 21.
  EXPECT_EQ(view.top, 21u);
  view.moveCursor(tree, -25, 10);
  EXPECT_EQ(view.cursor, 5u);
  EXPECT_EQ(view.top, 5u);
  view.home();
  EXPECT_EQ(view.cursor + view.top, 0u);
}

TEST(TreeView, ClampKeepsTheWindowOnTheTree) {
  const TreeBuffer tree = treeOf({{1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}});  // 6 lines
  TreeView view;
  view.cursor = 5;
  view.top = 5;
  // Six lines in a window of four allow a top line of at most 6 - 4 = 2.
  view.clamp(tree, 4);
  EXPECT_EQ(view.top, 2u);  // the window ends on the last line
  // The window is taller than the tree, so the top line must stop at 0 and not go below it.
  view.clamp(tree, 10);
  EXPECT_EQ(view.top, 0u);
  view.cursor = 40;
  view.clamp(tree, 4);
  EXPECT_EQ(view.cursor, 5u);
}

TEST(TreeView, SpeedSearchFindsNamesFromTheCursorOnCaseInsensitively) {
  const TreeBuffer tree = treeOf({{1, "DOS"}, {2, "DATA"}, {1, "GAMES"}, {1, "DRIVERS"}});
  TreeView view;
  EXPECT_EQ(view.findByName(tree, "d"), 1u);
  view.cursor = 2;
  // The search begins with the cursor's own line: DATA matches, so the result is entry 2 itself. A
  // further letter that still fits thus keeps the same entry.
  EXPECT_EQ(view.findByName(tree, "d"), 2u);
  EXPECT_EQ(view.findByName(tree, "dr"), 4u);
  view.cursor = 4;
  // From DRIVERS, the last entry, the search goes on at the top and reaches DOS.
  EXPECT_EQ(view.findByName(tree, "DO"), 1u);  // round again
  EXPECT_EQ(view.findByName(tree, "X"), std::nullopt);
}

}  // namespace
}  // namespace dk

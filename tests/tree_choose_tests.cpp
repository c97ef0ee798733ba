// The choose-directory box: where it stands, its frame, title, separator,
// tree lines, highlighted path and speed-search text, the loading text, and
// the speed search over the tree's names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/tools/choose_directory_view.h"
#include "tree_picture.h"

namespace dk {
namespace {

using Lines = std::vector<std::string>;

Lines picture(const CellBuffer& buffer, Rect area) { return testing::treePicture(buffer, area); }

// Each pair is a level and a name. The root is not in the list, yet it is the first line of the
// drawn tree.
TreeBuffer smallTree() { return testing::treeOf({{1, "DOS"}, {2, "DRIVERS"}, {1, "GAMES"}, {1, "DATA"}}); }

// The box is three rows shorter than the screen, 25 - 3 = 22, and starts on row 2, so it ends on
// row 2 + 22 - 1 = 23. Frame, separator and path take four rows, which leaves 18 for the tree.
TEST(ChooseDirectory, LayoutAtColumn16Or28AndScreenHeightMinus3) {
  const auto alt = chooseDirectoryLayout(25, choose_column_alt_f10);
  EXPECT_EQ(alt.box.column, 16);
  EXPECT_EQ(alt.box.row, 2);
  EXPECT_EQ(alt.box.width, 50);
  EXPECT_EQ(alt.box.height, 22);
  EXPECT_EQ(alt.bottomRow(), 23);
  EXPECT_EQ(alt.separator_row, 21);
  EXPECT_EQ(alt.visibleRows(), 18);
  const auto copy = chooseDirectoryLayout(50, choose_column_copy);
  EXPECT_EQ(copy.box.column, 28);
  EXPECT_EQ(copy.box.height, 47);
  EXPECT_EQ(copy.visibleRows(), 43);
}

TEST(ChooseDirectory, BoxWithTreePathAndSearchText) {
  const auto layout = chooseDirectoryLayout(12, choose_column_alt_f10);  // a small box to look at: 9 rows
  // The 9 rows of the box leave 5 for the tree, just enough for the root and these four entries.
  const TreeBuffer tree = smallTree();
  ChooseDirectoryState state;
  state.view.placeCursor(tree, 'C', "", "C:\\DOS", layout.visibleRows());
  // The letter d fits three names, dr only DRIVERS. The x is refused and must not be added to the
  // search text.
  ASSERT_TRUE(state.typeSearchCharacter(tree, 'd', layout.visibleRows()));
  ASSERT_TRUE(state.typeSearchCharacter(tree, 'r', layout.visibleRows()));
  EXPECT_FALSE(state.typeSearchCharacter(tree, 'x', layout.visibleRows()));
  EXPECT_EQ(state.search, "dr");
  CellBuffer buffer;
  testing::fill(buffer, Cell{':', 0x07});
  const ChooseDirectoryColours colours{0x30, TreeDrawStyle{0x30, 0x3E, 0x0F, true}};
  EXPECT_EQ(drawChooseDirectory(buffer, layout, tree, state, 'C', "C:\\DOS", colours), "C:\\DOS\\DRIVERS");
  // One cell more than the box on each side, so the colons of the fill prove that nothing is drawn
  // outside it.
  const Lines drawn = picture(buffer, Rect{15, 1, 52, 11});
  const Lines expected{
      "::::::::::::::::::::::::::::::::::::::::::::::::::::",
      ":╔═══════════════ Choose Directory ═══════════════╗:",
      ":║  \\                                             ║:",
      ":║ ├── DOS                                        ║:",
      ":║ │  └── DRIVERS                                 ║:",
      ":║ ├── GAMES                                      ║:",
      ":║ └── DATA                                       ║:",
      ":╟────────────────────────────────────────────────╢:",
      ":║ C:\\DOS\\DRIVERS                                 ║:",
      ":╚═ dr ═══════════════════════════════════════════╝:",
      "::::::::::::::::::::::::::::::::::::::::::::::::::::",
  };
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t r = 0; r < drawn.size(); ++r) EXPECT_EQ(drawn[r], expected[r]) << "row " << r;
  // Column 25 is the D of DRIVERS, and column 22 on row 4 the D of DOS. Column 22 on row 5 lies on
  // the branch before DRIVERS, which keeps the plain colour.
  EXPECT_EQ(buffer.at(25, 5).attribute, 0x0F);  // the cursor
  EXPECT_EQ(buffer.at(22, 4).attribute, 0x3E);  // the current directory
  EXPECT_EQ(buffer.at(22, 5).attribute, 0x30);
}

TEST(ChooseDirectory, ReadingTextWhileLoading) {
  const auto layout = chooseDirectoryLayout(25, choose_column_copy);
  CellBuffer buffer;
  drawChooseDirectoryFrame(buffer, layout, 0x30);
  drawReadingDirectoryTree(buffer, layout, 0x30);
  // 25 characters in 48 inner columns leave 23 blanks: 11 on the left, 12 on the right.
  const Lines rows = picture(buffer, Rect{28, 12, 50, 1});
  EXPECT_EQ(rows[0], "║           Reading directory tree...            ║");
}

}  // namespace
}  // namespace dk

/*
 * Lays out and draws the dialog box in a screen buffer and keeps the speed search in step with the
 * tree cursor. The layout is worked out from the screen height and passed to the drawing
 * functions, which only write into the buffer; showing the result is left to the caller. A full
 * drawing starts with the frame, which blanks the inside, and puts tree and search text on top, so
 * nothing of the previous state has to be erased.
 */
#include "dk/tools/choose_directory_view.h"

#include <algorithm>

#include "dk/data/tree_texts.h"
#include "dk/screen/box.h"  // drawSeparator

namespace dk {

namespace {

constexpr std::uint8_t double_top_left = 0xC9, double_top_right = 0xBB, double_bottom_left = 0xC8,
                       double_bottom_right = 0xBC, double_horizontal = 0xCD, double_vertical = 0xBA;
constexpr std::size_t search_limit = 12;

// Clips at the left and right edge only; the row must be inside the buffer.
void writeAt(CellBuffer& buffer, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char c : text) {
    if (column >= 0 && column < screen_columns) buffer.at(column, row) = Cell{static_cast<std::uint8_t>(c), attribute};
    ++column;
  }
}

}  // namespace

ChooseDirectoryLayout chooseDirectoryLayout(int screenRows, int column) {
  ChooseDirectoryLayout l;
  // With 25 rows the box takes rows 2 to 23, the list 3 to 20, the separator 21 and the path 22;
  // the minimum height of 6 still leaves two list lines.
  l.box = Rect{column, choose_top, choose_width, std::max(screenRows - 3, 6)};
  const int bottom = l.bottomRow();
  l.separator_row = bottom - 2;
  l.list = Rect{column + 2, choose_top + 1, choose_width - 4, l.separator_row - choose_top - 1};
  l.path = Rect{column + 2, bottom - 1, choose_width - 4, 1};
  l.search_column = column + 2;
  return l;
}

bool ChooseDirectoryState::typeSearchCharacter(const TreeBuffer& tree, char c, int visibleRows) {
  if (search.size() >= search_limit) return false;
  const std::string longer = search + c;
  // The search starts at the cursor, so an entry that matches can keep it while the text grows.
  const auto found = view.findByName(tree, longer);
  if (!found) return false;
  search = longer;
  view.moveTo(tree, *found, visibleRows);
  return true;
}

void drawChooseDirectoryFrame(CellBuffer& buffer, const ChooseDirectoryLayout& layout, std::uint8_t attribute) {
  const Rect& b = layout.box;
  const int right = b.column + b.width - 1;
  const int bottom = layout.bottomRow();
  for (int row = b.row; row <= bottom; ++row) {
    for (int column = b.column; column <= right; ++column) {
      std::uint8_t c = ' ';
      const bool edgeRow = row == b.row || row == bottom;
      if (edgeRow) c = double_horizontal;
      // The side tests come after the edge row so that the corners replace the horizontal line.
      if (column == b.column) c = row == b.row ? double_top_left : row == bottom ? double_bottom_left : double_vertical;
      if (column == right) c = row == b.row ? double_top_right : row == bottom ? double_bottom_right : double_vertical;
      buffer.at(column, row) = Cell{c, attribute};
    }
  }
  drawSeparator(buffer, b.column, right, layout.separator_row, attribute, max_screen_rows);
  const std::string_view title = tree_texts::choose_title;
  writeAt(buffer, b.column + (b.width - static_cast<int>(title.size())) / 2, b.row, title, attribute);
}

void drawReadingDirectoryTree(CellBuffer& buffer, const ChooseDirectoryLayout& layout, std::uint8_t attribute) {
  const std::string_view text = tree_texts::reading;
  const int row = layout.list.row + layout.list.height / 2;
  writeAt(buffer, layout.list.column + (layout.list.width - static_cast<int>(text.size())) / 2, row, text, attribute);
}

std::string drawChooseDirectory(CellBuffer& buffer, const ChooseDirectoryLayout& layout, const TreeBuffer& tree,
                                const ChooseDirectoryState& state, char drive, std::string_view currentDirectory,
                                const ChooseDirectoryColours& colours) {
  drawChooseDirectoryFrame(buffer, layout, colours.frame);
  std::string highlighted =
      drawTree(buffer, layout.list, layout.path, tree, state.view, drive, currentDirectory, colours.tree);
  // Drawn last because it lies over the bottom frame; an empty text leaves the frame unbroken.
  if (!state.search.empty())
    writeAt(buffer, layout.search_column, layout.bottomRow(), " " + state.search + " ", colours.frame);
  return highlighted;
}

}  // namespace dk

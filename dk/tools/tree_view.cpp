/*
 * Keeps a cursor and a top line on a tree buffer and draws the window they describe. The moves
 * defined here go through clamp, which fits both values to the current entry count, while
 * placeCursor sets them afresh after a load. Drawing changes neither; it derives the connectors
 * from levels and sibling flags and relies on parents standing before their children in the
 * buffer.
 */
#include "dk/tools/tree_view.h"

#include <algorithm>
#include <vector>

namespace dk {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool onDrive(std::string_view path, char drive) {
  return path.size() >= 2 && path[1] == ':' && upper(path[0]) == upper(drive);
}

// Gives 0 for an empty tree, where count - 1 would wrap round to a huge index.
std::size_t lastIndex(const TreeBuffer& tree) { return tree.count == 0 ? 0 : tree.count - 1u; }

}  // namespace

int treeCellsPerLevel(const TreeBuffer& tree) { return tree.deepestLevel() > tree_wide_levels ? 2 : 3; }

std::string TreeView::placeCursor(const TreeBuffer& tree, char drive, std::string_view highlighted,
                                  std::string_view currentDirectory, int visibleRows) {
  cursor = 0;
  std::size_t found = tree.count;
  if (onDrive(highlighted, drive)) found = tree.find(drive, highlighted);
  if (found >= tree.count && onDrive(currentDirectory, drive)) found = tree.find(drive, currentDirectory);
  if (found < tree.count) cursor = found;
  // 15 visible rows give 7, rounded down to 6, so a cursor on entry 10 puts entry 4 at the top.
  const std::size_t half = static_cast<std::size_t>(std::max(visibleRows, 0) / 2) & ~std::size_t{1};
  top = cursor > half ? cursor - half : 0;
  return tree.fullPath(drive, cursor);
}

// The order matters: the cursor is limited first, then top follows it, then top is pulled back to
// fill the window. With 20 entries, 10 rows, cursor 25 and top 0, the cursor becomes 19 and top
// 10. Assuming at least one row and one entry keeps the unsigned subtractions from wrapping.
void TreeView::clamp(const TreeBuffer& tree, int visibleRows) {
  const std::size_t rows = static_cast<std::size_t>(std::max(visibleRows, 1));
  const std::size_t count = std::max<std::size_t>(tree.count, 1);
  cursor = std::min(cursor, count - 1);
  if (cursor < top) top = cursor;
  if (cursor - top > rows - 1) top = cursor - (rows - 1);
  if (top + rows > count) top = count > rows ? count - rows : 0;
}

void TreeView::moveTo(const TreeBuffer& tree, std::size_t index, int visibleRows) {
  cursor = index;
  clamp(tree, visibleRows);
}

void TreeView::moveCursor(const TreeBuffer& tree, long delta, int visibleRows) {
  const long target = static_cast<long>(cursor) + delta;
  moveTo(tree, target < 0 ? 0 : static_cast<std::size_t>(target), visibleRows);
}

void TreeView::end(const TreeBuffer& tree, int visibleRows) { moveTo(tree, lastIndex(tree), visibleRows); }

std::optional<std::size_t> TreeView::findByName(const TreeBuffer& tree, std::string_view text) const {
  if (tree.count == 0) return std::nullopt;
  // Starts on the cursor entry itself, so a name that still matches a lengthened text is found
  // again. With the cursor on 5 of 8 entries the order is 5, 6, 7, then 0 to 4. An empty text
  // matches at once.
  for (std::size_t step = 0; step < tree.count; ++step) {
    const std::size_t i = (cursor + step) % tree.count;
    const std::string_view name = tree.entries[i].nameText();
    if (name.size() >= text.size() && std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
          return upper(a) == upper(b);
        }))
      return i;
  }
  return std::nullopt;
}

std::string drawTree(CellBuffer& buffer, Rect area, Rect pathAt, const TreeBuffer& tree, const TreeView& view,
                     char drive, std::string_view currentDirectory, const TreeDrawStyle& style) {
  const int cells = treeCellsPerLevel(tree);
  std::string highlighted = tree.fullPath(drive, std::min<std::size_t>(view.cursor, lastIndex(tree)));

  // Whether the ancestor at each level of the entry being drawn has a later
  // sibling.
  std::vector<std::uint8_t> continues(256, 0);
  // Entries above the window are read for their flags too, since the ancestors of a visible entry
  // may have scrolled off. As parents come first, the value last stored at a lower level belongs
  // to the entry's own ancestor.
  for (std::size_t i = 0; i < tree.count && i < view.top; ++i) {
    const TreeEntry& e = tree.entries[i];
    continues[e.level] = e.later_sibling;
  }

  for (int r = 0; r < area.height; ++r) {
    const int row = area.row + r;
    for (int c = 0; c < area.width; ++c) buffer.at(area.column + c, row) = Cell{' ', style.normal};
    const std::size_t index = view.top + static_cast<std::size_t>(r);
    if (index >= tree.count) continue;
    const TreeEntry& e = tree.entries[index];
    continues[e.level] = e.later_sibling;
    int column = 0;
    auto put = [&](std::uint8_t ch, std::uint8_t attribute) {
      if (column < area.width) buffer.at(area.column + column, row) = Cell{ch, attribute};
      ++column;
    };
    // At 3 cells a level, an entry of level 2 has its ancestor column in cells 0 to 2, its
    // connector in 3 to 5, the mark cell in 6 and its name from 7 on.
    for (int level = 1; level < e.level; ++level) {
      put(continues[level] ? tree_glyph::vertical : ' ', style.normal);
      for (int k = 1; k < cells; ++k) put(' ', style.normal);
    }
    if (e.level > 0) {
      put(e.later_sibling ? tree_glyph::branch : tree_glyph::corner, style.normal);
      for (int k = 1; k < cells; ++k) put(tree_glyph::horizontal, style.normal);
    }
    const bool isCursor = index == view.cursor;
    const bool isCurrent = sameTreePath(tree.fullPath(drive, index), currentDirectory);
    // The cursor colour wins over that of the current directory. In an inactive view the cursor
    // entry keeps its normal or current colour and is shown by the marks instead.
    std::uint8_t attribute = isCurrent ? style.current : style.normal;
    if (isCursor && style.active) attribute = style.cursor;
    const bool marks = isCursor && !style.active;
    put(marks ? tree_glyph::left_mark : ' ', attribute);
    for (char ch : e.nameText()) put(static_cast<std::uint8_t>(ch), attribute);
    put(marks ? tree_glyph::right_mark : ' ', attribute);
  }

  if (pathAt.width > 0) {
    for (int c = 0; c < pathAt.width; ++c) buffer.at(pathAt.column + c, pathAt.row) = Cell{' ', style.normal};
    const std::string_view shown = std::string_view(highlighted).substr(0, tree_shown_path);
    for (std::size_t c = 0; c < shown.size() && static_cast<int>(c) < pathAt.width; ++c)
      buffer.at(pathAt.column + static_cast<int>(c), pathAt.row) =
          Cell{static_cast<std::uint8_t>(shown[c]), style.normal};
  }
  return highlighted;
}

}  // namespace dk

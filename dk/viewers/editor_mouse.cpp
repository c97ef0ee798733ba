/*
 * Moves the editor's cursor to where a held mouse button points. Above or below the window each
 * event tries to step one line; inside it the position becomes a text line and column or a hex
 * offset. The first event of a press decides whether the whole press counts.
 */
#include "dk/viewers/editor_internal.h"

#include <algorithm>

namespace dk::editing {

bool Editor::mouse(const MouseReading& pointer) {
  if (!mouse_held_) {
    mouse_held_ = true;
    mouse_acts_ = pointInRectangle(pointer.column, pointer.row, window_);
  }
  if (!mouse_acts_) return false;
  const int row = pointer.row - window_.row;
  const int column = pointer.column - window_.column;
  if (row < 0 || row >= height()) {
    const EditorCommand move = row < 0 ? EditorCommand::up : EditorCommand::down;
    if (hex()) {
      hexCommand(move);
    } else if (row < 0 ? lineUp() : lineDown()) {
      cursor_ = std::min(indexAtColumn(desired_column_), text_.lineLength());
    }
    return true;
  }
  if (hex())
    pointAtHex(row, column);
  else
    pointAtText(row, column);
  return false;
}

void Editor::pointAtText(int row, int column) {
  const std::size_t wanted = top_line_ + static_cast<std::size_t>(row);
  // In the last column of the cursor's own row each event moves one character right, up to the
  // line's end or the column limit.
  if (wanted == line_number_ && column == window_.width - 1) {
    if (cursor_ < text_.lineLength() && this->column() < cursor_column_limit) ++cursor_;
    return;
  }
  std::size_t start = top_start_;
  for (int k = 0; k < row; ++k) {
    const auto next = text_.nextLine(start);
    if (!next) return;  // below the last line
    start = *next;
  }
  if (wanted != line_number_) {
    storeLine();
    goToLine(start, wanted);
  }
  cursor_ = std::min(indexAtColumn(column_offset_ + static_cast<std::size_t>(column)), text_.lineLength());
}

void Editor::pointAtHex(int row, int column) {
  int byte = 0;
  bool low = false;
  const bool characters = column >= 63;
  if (characters) {
    byte = std::min(column - 63, 15);
  } else {
    const int c = std::max(column, 11) - 11;
    // A group of four bytes takes 13 columns, three per byte and one blank that counts with the
    // byte before it. Column 25 gives c 14 and r 1: byte 4, low nibble.
    int r = c % 13;
    if (r == 12) r = 11;
    byte = 4 * (c / 13) + r / 3;
    low = r % 3 != 0;
  }
  const std::size_t offset = (hex_top_row_ + static_cast<std::size_t>(row)) * 16 + static_cast<std::size_t>(byte);
  if (offset > text_.length()) return;  // past the end of the text
  hex_offset_ = offset;
  hex_column_ = characters;
  // At the end of the text there is no byte yet, so no low nibble to stand on.
  low_nibble_ = low && offset < text_.length();
}

}  // namespace dk::editing

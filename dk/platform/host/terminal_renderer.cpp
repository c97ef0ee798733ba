/*
 * Keeps a copy of the cells last sent and queues the escape text that brings the terminal up to
 * date. The known bits say which copied cells can be believed, and -1 as the sent position, colour
 * or cursor state makes the next use send it again. Callers put cells, set the cursor, call
 * finish, write its string and then call clear; without clear the next finish hands over the old
 * text again.
 */
#include "dk/platform/host/terminal_renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "dk/platform/host/terminal_colours.h"
#include "dk/platform/host/terminal_glyphs.h"

namespace dk {
namespace {

void appendNumber(std::string& out, int value) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace

void TerminalRenderer::setTerminalSize(int columns, int rows) {
  terminal_columns_ = columns;
  terminal_rows_ = rows;
}

// front_ keeps its old cells, because a cell does not count as shown while its known bit is off.
void TerminalRenderer::invalidate() {
  known_.reset();
  unknown_in_row_.fill(screen_columns);
  at_column_ = at_row_ = -1;
  attribute_ = -1;
  sent_visible_ = sent_style_ = -1;
}

bool TerminalRenderer::shows(int column, int row, Cell cell) const {
  return known_.test(index(column, row)) && front_[index(column, row)] == cell;
}

// Terminal positions count from 1 and a left-out column means 1: column 0, row 4 gives "ESC [5H",
// column 9, row 4 gives "ESC [5;10H".
void TerminalRenderer::moveTo(int column, int row) {
  if (column == at_column_ && row == at_row_) return;
  out_ += "\x1b[";
  appendNumber(out_, row + 1);
  if (column > 0) {
    out_ += ';';
    appendNumber(out_, column + 1);
  }
  out_ += 'H';
  at_column_ = column;
  at_row_ = row;
}

void TerminalRenderer::put(int column, int row, Cell cell) {
  if (column < 0 || row < 0 || column >= terminal_columns_ || row >= terminal_rows_ ||
      column >= screen_columns || row >= max_screen_rows)
    return;
  const std::size_t i = index(column, row);
  if (known_.test(i) && front_[i] == cell) return;
  moveTo(column, row);
  if (attribute_ != cell.attribute) {
    appendAttribute(out_, cell.attribute);
    attribute_ = cell.attribute;
  }
  out_ += glyphUtf8(cell.character);
  front_[i] = cell;
  if (!known_.test(i)) {
    known_.set(i);
    --unknown_in_row_[static_cast<std::size_t>(row)];
  }
  // At the right margin the terminal cursor waits to wrap: its place is not
  // one to count on.
  if (column + 1 >= terminal_columns_)
    at_column_ = at_row_ = -1;
  else
    ++at_column_;
}

// The whole-row comparison counts only when no cell of the row is unknown, since front_ can hold
// stale cells after invalidate. Otherwise put decides cell by cell.
void TerminalRenderer::putRow(int row, int first, int last, std::span<const Cell, screen_columns> cells) {
  if (row < 0 || row >= max_screen_rows || first >= last) return;
  if (unknown_in_row_[static_cast<std::size_t>(row)] == 0 &&
      std::memcmp(cells.data() + first, front_.data() + index(first, row),
                  static_cast<std::size_t>(last - first) * sizeof(Cell)) == 0)
    return;
  for (int c = first; c < last; ++c) put(c, row, cells[static_cast<std::size_t>(c)]);
}

// The start line is in bits 8 to 12 of the shape: 0607h gives 6, an underline, and 000Dh gives 0,
// a block.
void TerminalRenderer::setCursor(int column, int row, bool visible, std::uint16_t shape) {
  cursor_column_ = column;
  cursor_row_ = row;
  cursor_visible_ = visible && (shape & 0x2000) == 0 && column >= 0 && column < terminal_columns_ &&
                    row >= 0 && row < terminal_rows_;
  // DECSCUSR 2 = steady block, 4 = steady underline.
  cursor_style_ = (shape >> 8 & 0x1F) == 0 ? 2 : 4;
}

const std::string& TerminalRenderer::finish() {
  if (cursor_visible_) {
    moveTo(cursor_column_, cursor_row_);
    if (use_cursor_styles_ && sent_style_ != cursor_style_) {
      out_ += "\x1b[";
      appendNumber(out_, cursor_style_);
      out_ += " q";
      sent_style_ = cursor_style_;
    }
  }
  // After invalidate the -1 differs from both 0 and 1, so the visibility is sent whichever it is.
  if (sent_visible_ != static_cast<int>(cursor_visible_)) {
    out_ += cursor_visible_ ? "\x1b[?25h" : "\x1b[?25l";
    sent_visible_ = cursor_visible_;
  }
  return out_;
}

}  // namespace dk

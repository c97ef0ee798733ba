/*
 * Draws the editor and keeps the cursor in sight. After a key, keepVisible() first settles the
 * scroll position, then has the window, the status fields and the cursor drawn from it. Drawing
 * goes into the screen's cell buffer, and showRectangle() is called for the finished area. In text
 * mode the current line comes from the line buffer, where its edits are, and the other lines from
 * the stored text. top_line_ and top_start_ name the same line by number and by position, so they
 * have to change together.
 */
#include "dk/viewers/editor_internal.h"

#include <algorithm>
#include <string>

#include "dk/data/editor_texts.h"
#include "dk/viewers/viewer.h"
#include "dk/viewers/file_start.h"
#include "dk/viewers/viewer_format.h"

namespace dk::editing {

namespace {

// The arrows at the ends of a line cut by the window.
constexpr std::uint8_t right_arrow = 0x1A;
constexpr std::uint8_t left_arrow = 0x1B;

}  // namespace

// Writes the fixed labels and the name. Clearing shown_status_ makes the next updateStatus() write
// its fields even when their values are unchanged, since the fill has wiped them.
void Editor::drawStatusFrame() {
  if (!has_status_) return;
  const std::uint8_t a = screen_.attributeOfRole(viewer_role::status);
  screen_.fill(Rect{0, 0, screen_columns, 1}, Cell{' ', a});
  screen_.writeText(0, 0, editor_texts::status_edit, a);
  screen_.writeText(4, 0, ":", a);
  screen_.writeText(6, 0, shownName(services_, path_, editor_texts::status_name_maximum), a);
  screen_.writeText(41, 0, editor_texts::status_line, a);
  screen_.writeText(52, 0, editor_texts::status_column, a);
  screen_.writeText(70, 0, editor_texts::status_free, a);
  shown_status_.clear();
}

// Fills ten rows below the window: an edge row, eight rows with the frame, and a closing edge row.
void Editor::drawHelpPanel() {
  if (help_kind_ == HelpKind::none) return;
  const auto& help = help_kind_ == HelpKind::user_menu ? editor_texts::user_menu_help : editor_texts::extension_help;
  const int top = window_.row + window_.height;
  const std::uint8_t edge = screen_.attributeOfRole(editor_texts::help_panel_edge_role);
  const std::uint8_t a = screen_.attributeOfRole(editor_texts::help_panel_role);
  screen_.fill(Rect{0, top, screen_columns, 1}, Cell{0xDC, edge});
  screen_.fill(Rect{0, top + 1, screen_columns, 8}, Cell{' ', a});
  screen_.fill(Rect{2, top + 1, 76, 1}, Cell{0xCD, a});
  screen_.fill(Rect{2, top + 8, 76, 1}, Cell{0xCD, a});
  CellBuffer& cells = screen_.buffer();
  cells.at(1, top + 1) = Cell{0xC9, a};
  cells.at(78, top + 1) = Cell{0xBB, a};
  cells.at(1, top + 8) = Cell{0xC8, a};
  cells.at(78, top + 8) = Cell{0xBC, a};
  // The six rows inside the frame take entries 0 to 5 of the format and legend texts.
  for (int r = 2; r <= 7; ++r) {
    cells.at(1, top + r) = Cell{0xBA, a};
    cells.at(78, top + r) = Cell{0xBA, a};
    screen_.writeText(3, top + r, help.format[static_cast<std::size_t>(r - 2)], a);
    screen_.writeText(46, top + r, editor_texts::help_legend[static_cast<std::size_t>(r - 2)], a);
  }
  // Centred on column 40: a title of 20 characters starts at column 30.
  screen_.writeText(40 - static_cast<int>(help.title.size()) / 2, top + 1, help.title, a);
  screen_.fill(Rect{0, top + 9, screen_columns, 1}, Cell{0xDF, edge});
  screen_.showRectangle(Rect{0, top, screen_columns, editor_texts::help_panel_rows});
}

// Builds the fields as one string and compares it with what was last shown, so an unchanged status
// costs no screen output.
void Editor::updateStatus() {
  if (!has_status_) return;
  const std::uint8_t a = screen_.attributeOfRole(viewer_role::status);
  const CountryInfo& country = services_.state.transient.country;
  // Gives exactly five characters, so a shorter number overwrites the remains of a longer one: 123
  // becomes "123" and two spaces.
  auto left5 = [](std::size_t value) {
    std::string s = std::to_string(value);
    s.resize(5, ' ');
    return s.substr(0, 5);
  };
  const std::size_t line = hex() ? hex_offset_ / 16 : line_number_;
  const std::size_t col = hex() ? hex_offset_ % 16 : column();
  // Signed arithmetic, because the difference can fall below zero; the next line shows that as 0.
  std::int64_t free = hex() ? static_cast<std::int64_t>(text_.capacity()) - static_cast<std::int64_t>(text_.length())
                            : text_.freeSpace();
  if (free < 0) free = 0;
  std::string status;
  status += text_.modified ? '*' : ' ';
  status += literal_ ? '"' : ' ';
  // Padded to 13 first, so there are seven characters to take from the end even for a small
  // number.
  const std::string free_text = rightAligned(groupedNumber(static_cast<std::uint64_t>(free), country), 13);
  const std::string fields = left5(line + 1) + "|" + left5(col + 1) + "|" + free_text.substr(free_text.size() - 7);
  status += fields;
  if (status == shown_status_) return;
  shown_status_ = status;
  screen_.writeText(38, 0, status.substr(0, 2), a);
  screen_.writeText(46, 0, left5(line + 1), a);
  screen_.writeText(56, 0, left5(col + 1), a);
  screen_.writeText(62, 0, free_text.substr(free_text.size() - 7), a);
  screen_.showRectangle(Rect{0, 0, screen_columns, 1});
}

// Lays out one line given in two parts. The column c runs on from first into rest, so a tab in the
// second part still stops at the right place.
void Editor::drawTextRow(int row, std::span<const std::uint8_t> first, std::span<const std::uint8_t> rest) {
  const std::uint8_t normal = screen_.attributeOfRole(viewer_role::text);
  const std::uint8_t arrow = screen_.attributeOfRole(viewer_role::arrow);
  CellBuffer& cells = screen_.buffer();
  const int width = window_.width;
  std::size_t c = 0;
  bool cut = false;
  auto lay = [&](std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
      // A tab fills up to the next multiple of eight: from column 3 to 8, and from 8 to 16.
      const std::size_t next = byte == '\t' ? (c | 7) + 1 : c + 1;
      for (; c < next; ++c) {
        if (c < column_offset_) continue;
        const std::size_t shown = c - column_offset_;
        // Reached when a character falls beyond the window, so the arrow replaces the last cell
        // only if something is really cut off. In a width of 80, a line of exactly 80 columns
        // shows no arrow.
        if (shown >= static_cast<std::size_t>(width)) {
          cells.at(window_.column + width - 1, row) = Cell{right_arrow, arrow};
          cut = true;
          return;
        }
        cells.at(window_.column + static_cast<int>(shown), row) = Cell{byte == '\t' ? std::uint8_t{' '} : byte, normal};
      }
    }
  };
  lay(first);
  if (!cut) lay(rest);
  // Covers the first visible column, which is why keepVisible() does not leave the cursor there
  // while scrolled.
  if (column_offset_ != 0) cells.at(window_.column, row) = Cell{left_arrow, arrow};
}

// Lays out the position, sixteen bytes as digit pairs, and the same bytes as characters from
// column 63. A row that starts at the text's end shows its position alone.
void Editor::drawHexRow(int row, std::size_t from) {
  const auto bytes = text_.bytes();
  if (from > bytes.size()) return;
  const std::uint8_t normal = screen_.attributeOfRole(viewer_role::text);
  CellBuffer& cells = screen_.buffer();
  const std::string position = hexPosition(from);
  const int x = window_.column;
  screen_.writeText(x + 9 - static_cast<int>(std::min<std::size_t>(position.size(), 9)), row, position, normal);
  static constexpr char digits[] = "0123456789ABCDEF";
  const std::size_t to = std::min(bytes.size(), from + 16);
  for (std::size_t i = from; i < to; ++i) {
    const int k = static_cast<int>(i - from);
    const std::uint8_t byte = bytes[i];
    // Three columns a byte and one more after each group of four: byte 5 stands at 11 + 15 + 1 =
    // 27. placeCursor() uses the same sum, so the two must change together.
    const int col = x + 11 + 3 * k + k / 4;
    cells.at(col, row) = Cell{static_cast<std::uint8_t>(digits[byte >> 4]), normal};
    cells.at(col + 1, row) = Cell{static_cast<std::uint8_t>(digits[byte & 15]), normal};
    cells.at(x + 63 + k, row) = Cell{byte == 0 ? std::uint8_t{'.'} : byte, normal};
  }
}

void Editor::drawWindow() {
  screen_.fill(window_, Cell{' ', screen_.attributeOfRole(viewer_role::text)});
  if (hex()) {
    for (int r = 0; r < height(); ++r) {
      const std::size_t row = hex_top_row_ + static_cast<std::size_t>(r);
      // When the length is a multiple of 16, the empty row behind the last byte is drawn only if
      // the cursor is on it, or if it is row 0. With 32 bytes, row 2 appears once the cursor
      // stands at offset 32 to append.
      if (row * 16 > text_.length() || (row * 16 == text_.length() && row != 0 && row * 16 != hex_offset_ - hex_offset_ % 16)) break;
      drawHexRow(window_.row + r, row * 16);
    }
  } else {
    std::size_t start = top_start_;
    for (int r = 0; r < height(); ++r) {
      const std::size_t number = top_line_ + static_cast<std::size_t>(r);
      if (number == line_number_) {
        std::span<const std::uint8_t> rest;
        // The line buffer may hold just the beginning of a long line. The rest is then taken from
        // the stored text, from where loading stopped to the line's end.
        if (!text_.lineComplete()) {
          const std::size_t end = text_.lineEnd(text_.loadedEnd());
          rest = text_.bytes().subspan(text_.loadedEnd(), end - text_.loadedEnd());
        }
        drawTextRow(window_.row + r, text_.line(), rest);
      } else {
        const std::size_t end = text_.lineEnd(start);
        drawTextRow(window_.row + r, text_.bytes().subspan(start, end - start), {});
      }
      std::optional<std::size_t> next;
      if (number == line_number_) {
        // The current line's start in the text may have moved with its edits.
        const std::size_t end = text_.lineComplete() ? text_.loadedEnd() : text_.lineEnd(text_.loadedEnd());
        // The 2 steps over the line break pair. A line that ends at the text's length has no
        // successor.
        if (end < text_.length()) next = end + 2;
        if (!text_.lineChanged()) next = text_.nextLine(text_.lineStart());
      } else {
        next = text_.nextLine(start);
      }
      // The rows below the last line stay blank from the fill at the top.
      if (!next) break;
      start = *next;
    }
  }
  screen_.showRectangle(window_);
}

// Subtracts the scroll position from the cursor's, so it gives a place inside the window only
// after keepVisible() has settled the scrolling.
void Editor::placeCursor() {
  if (hex()) {
    const int byte = static_cast<int>(hex_offset_ % 16);
    const int row = window_.row + static_cast<int>(hex_offset_ / 16 - hex_top_row_);
    // The second digit of a byte lies one column further on. Byte 6 has its digits at columns 30
    // and 31, and its character at 69.
    const int col = hex_column_ ? 63 + byte : 11 + 3 * byte + byte / 4 + (low_nibble_ ? 1 : 0);
    screen_.setCursorPosition(window_.column + col, row);
    return;
  }
  screen_.setCursorPosition(window_.column + static_cast<int>(column() - column_offset_),
                            window_.row + static_cast<int>(line_number_ - top_line_));
}

// With vertical set, the desired column is left as it was, so that moving up and down through
// short lines does not lose it.
void Editor::keepVisible(bool vertical) {
  const auto h = static_cast<std::size_t>(height());
  if (hex()) {
    const std::size_t row = hex_offset_ / 16;
    if (row < hex_top_row_) hex_top_row_ = row;
    // Puts the cursor's row at the bottom of the window: with 23 rows, row 30 makes row 8 the top.
    if (row >= hex_top_row_ + h) hex_top_row_ = row - (h - 1);
    desired_column_ = vertical ? desired_column_ : hex_offset_ % 16;
  } else {
    const std::size_t c = column();
    if (!vertical) desired_column_ = c;
    // The first column counts as out of sight while scrolled, because the left arrow lies on it.
    // At offset 20 a cursor in column 20 moves the offset to 19.
    if (c < column_offset_ || (c == column_offset_ && column_offset_ > 0)) column_offset_ = c == 0 ? 0 : c - 1;
    // Keeps the last column free for the right arrow. With a width of 80 and no offset, column 79
    // gives offset 1 and the cursor lands in the window's column 78.
    if (c >= column_offset_ + static_cast<std::size_t>(window_.width) - 1)
      column_offset_ = c - static_cast<std::size_t>(window_.width) + 2;
    if (line_number_ < top_line_) {
      top_line_ = line_number_;
      top_start_ = text_.lineStart();
    } else if (line_number_ >= top_line_ + h) {
      // Step back from the cursor line, which is nearer than the old top.
      std::size_t start = text_.lineStart();
      const std::size_t wanted = line_number_ - (h - 1);
      for (std::size_t n = line_number_; n > wanted; --n) start = text_.previousLine(start);
      top_line_ = wanted;
      top_start_ = start;
    }
  }
  drawWindow();
  updateStatus();
  placeCursor();
}

}  // namespace dk::editing

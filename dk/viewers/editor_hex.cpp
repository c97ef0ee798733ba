/*
 * Switches between text and hex mode and carries out the moves and typing of hex mode. hex_offset_
 * runs from 0 to the text's length, and the place at the length is where typing appends.
 * low_nibble_ tells which digit of a byte the cursor is on, and hex_column_ selects the character
 * column, where a key stands for a whole byte. hexType() changes the text at once and then moves
 * on through hexCommand().
 */
#include "dk/viewers/editor_internal.h"

#include <algorithm>

namespace dk::editing {

namespace {

int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void Editor::toggleHex() {
  if (window_.width < screen_columns || small_) return;
  // Stored while text mode still holds, since storeLine() does nothing in hex mode and the offset
  // below counts in the stored text.
  storeLine();
  column_offset_ = 0;
  if (!hex()) {
    services_.search.hex_mode = true;
    hex_offset_ = std::min(text_.lineStart() + cursor_, text_.length());
    hex_column_ = false;
    low_nibble_ = false;
    hex_top_row_ = hex_offset_ / 16;
  } else {
    services_.search.hex_mode = false;
    const auto place = text_.lineHolding(hex_offset_);
    text_.loadLine(place.start);
    line_number_ = place.number;
    // An offset on the line break itself lies past the line's length and is brought back to its
    // end.
    cursor_ = std::min(hex_offset_ - place.start, text_.lineLength());
    top_line_ = place.number;
    top_start_ = place.start;
  }
}

void Editor::hexCommand(EditorCommand command) {
  const std::size_t length = text_.length();
  const auto h = static_cast<std::size_t>(height());
  switch (command) {
    case EditorCommand::tab:
      hex_column_ = !hex_column_;
      low_nibble_ = false;
      break;
    case EditorCommand::left:
      if (!hex_column_ && low_nibble_) {
        low_nibble_ = false;
      } else if (hex_offset_ > 0) {
        --hex_offset_;
        // Goes to the second digit of the byte before; in the character column it stays false.
        low_nibble_ = !hex_column_;
      }
      break;
    case EditorCommand::right:
      if (!hex_column_ && !low_nibble_ && hex_offset_ < length) {
        low_nibble_ = true;
      } else if (hex_offset_ < length) {
        ++hex_offset_;
        low_nibble_ = false;
      }
      break;
    case EditorCommand::up:
      if (hex_offset_ >= 16) hex_offset_ -= 16;
      break;
    case EditorCommand::down:
      // The last row may be shorter: with 37 bytes, offset 30 goes to 37 and not 46.
      if (hex_offset_ / 16 < length / 16) hex_offset_ = std::min(hex_offset_ + 16, length);
      break;
    case EditorCommand::page_up: {
      const std::size_t row = hex_offset_ / 16;
      // Goes to the window's top row first, and from there back by the height less one, stopping
      // at row 0.
      const std::size_t target = row != hex_top_row_ ? hex_top_row_ : (row > h - 1 ? row - (h - 1) : 0);
      if (target != row) hex_offset_ = target * 16, low_nibble_ = false;
      break;
    }
    case EditorCommand::page_down: {
      const std::size_t row = hex_offset_ / 16;
      const std::size_t last = length / 16;
      const std::size_t bottom = hex_top_row_ + h - 1;
      const std::size_t target = std::min(row != bottom ? bottom : row + (h - 1), last);
      if (target != row) hex_offset_ = target * 16, low_nibble_ = false;
      break;
    }
    case EditorCommand::line_home:
      hex_offset_ -= hex_offset_ % 16;
      low_nibble_ = false;
      break;
    case EditorCommand::line_end: {
      const std::size_t row_start = hex_offset_ - hex_offset_ % 16;
      // A row before the last one ends on its sixteenth byte; the last row ends at the place for
      // appending. With 37 bytes, row 1 gives 31 and row 2 gives 37.
      if (row_start + 16 <= length && row_start / 16 != length / 16) {
        hex_offset_ = row_start + 15;
        low_nibble_ = !hex_column_;
      } else {
        hex_offset_ = length;
        low_nibble_ = false;
      }
      break;
    }
    case EditorCommand::text_start:
      hex_offset_ = 0;
      low_nibble_ = false;
      break;
    case EditorCommand::text_end:
      hex_offset_ = length;
      low_nibble_ = false;
      break;
    case EditorCommand::backspace:
      // Removes a byte only at the text's end, so no other byte changes its offset. Elsewhere it
      // is a move to the left.
      if (hex_offset_ == length && length > 0) {
        text_.removeLastByte();
        hex_offset_ = text_.length();
        low_nibble_ = false;
      } else {
        hexCommand(EditorCommand::left);
      }
      break;
    default: break;
  }
}

void Editor::hexType(std::uint8_t c) {
  const std::size_t length = text_.length();
  std::uint8_t value = c;
  if (!hex_column_) {
    const int digit = hexValue(c);
    if (digit < 0) return;
    // At the end there is no old byte and 0 stands in. Typing A appends A0, and a following 5
    // makes it A5.
    const std::uint8_t old = hex_offset_ < length ? text_.bytes()[hex_offset_] : 0;
    // Replaces one digit and keeps the other: typing 7 on the first digit of 3C gives 7C.
    value = low_nibble_ ? static_cast<std::uint8_t>((old & 0xF0) | digit)
                        : static_cast<std::uint8_t>((digit << 4) | (old & 0x0F));
  }
  if (hex_offset_ >= length) {
    if (!text_.appendByte(value)) {
      screen_.beep();
      return;
    }
  } else {
    text_.putByte(hex_offset_, value);
    text_.modified = true;
  }
  // Reads the length anew, so after an append the cursor can go on to the second digit of the new
  // byte.
  hexCommand(EditorCommand::right);
}

}  // namespace dk::editing

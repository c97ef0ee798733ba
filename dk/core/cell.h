#pragma once
// A text-mode cell and the 80 x R cell buffers the display works with.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace dk {

inline constexpr int screen_columns = 80;
inline constexpr int max_screen_rows = 50;

// One cell as the display adapter keeps it: character byte (code page 437),
// then attribute byte (low nibble foreground, high nibble background; bit 7
// is a bright background, never blinking).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2);

struct Rect {
  int column = 0;
  int row = 0;
  int width = 0;
  int height = 0;
};

// 80 columns by up to 50 rows; cell (c, r) is at byte 160r + 2c.
class CellBuffer {
 public:
  [[nodiscard]] Cell& at(int column, int row) { return cells_[index(column, row)]; }
  [[nodiscard]] const Cell& at(int column, int row) const { return cells_[index(column, row)]; }
  [[nodiscard]] std::span<Cell, screen_columns> row(int r) {
    return std::span<Cell, screen_columns>(cells_.data() + index(0, r), screen_columns);
  }
  [[nodiscard]] std::span<const Cell, screen_columns> row(int r) const {
    return std::span<const Cell, screen_columns>(cells_.data() + index(0, r), screen_columns);
  }
  [[nodiscard]] std::span<Cell> cells() { return cells_; }
  [[nodiscard]] std::span<const Cell> cells() const { return cells_; }

 private:
  static constexpr std::size_t index(int column, int row) {
    return static_cast<std::size_t>(row) * screen_columns + static_cast<std::size_t>(column);
  }
  std::array<Cell, screen_columns * max_screen_rows> cells_{};
};
static_assert(sizeof(CellBuffer) == 8000);

// Writes `text` into `buffer` as the BIOS teletype service writes to the
// screen: CR goes to column 0, LF one row down (at the last of `rows` rows the
// rows scroll up and the new row is blank), BS one column left, BEL is not
// drawn; other characters take the attribute already in the cell and advance,
// wrapping at column 80.
// A cursor outside the screen (hidden on row 127) writes on the last row.
inline void teletypeInto(CellBuffer& buffer, int rows, int& column, int& row, std::string_view text) {
  rows = rows < 1 ? 1 : rows > max_screen_rows ? max_screen_rows : rows;
  row = row < 0 ? 0 : row >= rows ? rows - 1 : row;
  column = column < 0 ? 0 : column >= screen_columns ? screen_columns - 1 : column;
  auto line_feed = [&] {
    if (row + 1 < rows) {
      ++row;
      return;
    }
    for (int r = 1; r < rows; ++r)
      for (int c = 0; c < screen_columns; ++c) buffer.at(c, r - 1) = buffer.at(c, r);
    for (int c = 0; c < screen_columns; ++c) buffer.at(c, rows - 1).character = ' ';
  };
  for (char ch : text) {
    switch (ch) {
      case '\r': column = 0; break;
      case '\n': line_feed(); break;
      case '\b': if (column > 0) --column; break;
      case '\a': break;
      default:
        buffer.at(column, row).character = static_cast<std::uint8_t>(ch);
        if (++column == screen_columns) {
          column = 0;
          line_feed();
        }
    }
  }
}

}  // namespace dk

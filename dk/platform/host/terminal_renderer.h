#pragma once
// Turns cells into terminal output, sending only cells that differ from what
// the terminal is known to show: cursor moves only where the next cell is not
// where the terminal cursor already stands, colours only when they change.

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>

#include "dk/core/cell.h"

namespace dk {

class TerminalRenderer {
 public:
  TerminalRenderer() { unknown_in_row_.fill(screen_columns); }
  // The terminal's size; cells outside it are not sent.
  void setTerminalSize(int columns, int rows);
  // Forgets what the terminal shows (after entering the screen, a resize or
  // a clear): every cell put afterwards is sent.
  void invalidate();
  // Queues `cell` for (column, row) when the terminal does not already show it.
  void put(int column, int row, Cell cell);
  // Queues the cells [first, last) of one row: a row the terminal already
  // shows is recognised with one comparison.
  void putRow(int row, int first, int last, std::span<const Cell, screen_columns> cells);
  // Where the hardware cursor should be and how it should look (the BIOS
  // shape word: 2000h bit = hidden, start line 0 = a block).
  void setCursor(int column, int row, bool visible, std::uint16_t shape);
  // Whether the terminal takes DECSCUSR cursor styles (the Linux console
  // does not).
  void useCursorStyles(bool on) { use_cursor_styles_ = on; }
  // Appends the cursor's final place and look and hands over the output;
  // the caller writes it and calls clear.
  [[nodiscard]] const std::string& finish();
  void clear() { out_.clear(); }
  [[nodiscard]] bool shows(int column, int row, Cell cell) const;

 private:
  static constexpr std::size_t index(int column, int row) {
    return static_cast<std::size_t>(row) * screen_columns + static_cast<std::size_t>(column);
  }
  void moveTo(int column, int row);

  std::array<Cell, screen_columns * max_screen_rows> front_{};
  std::bitset<screen_columns * max_screen_rows> known_;
  std::array<int, max_screen_rows> unknown_in_row_{};  // cells of each row not known
  int terminal_columns_ = screen_columns;
  int terminal_rows_ = 25;
  int at_column_ = -1;  // terminal cursor; -1: not known
  int at_row_ = -1;
  int attribute_ = -1;  // colours in effect; -1: not known
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;      // DECSCUSR style wanted
  int sent_visible_ = -1;     // -1: not known
  int sent_style_ = -1;
  bool use_cursor_styles_ = true;
  std::string out_;
};

}  // namespace dk

#pragma once
// The off-screen screen buffer every part draws into, the user screen buffer
// (the screen as the operating system and the programs left it), copying
// rectangles to the display, colour roles, the text cursor and the beep.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dk/core/program_state.h"
#include "dk/core/cell.h"
#include "dk/data/colour_roles.h"
#include "dk/screen/display_services.h"

namespace dk {

// Colour roles named by this layer and the ones around it.
// Cursor shapes: start line in the high byte, end line in the low byte.
namespace cursor_shape {
inline constexpr std::uint16_t colour_underline = 0x0607;
inline constexpr std::uint16_t mono_underline = 0x0B0C;
inline constexpr std::uint16_t hidden = 0x2000;
}  // namespace cursor_shape
inline constexpr int hidden_cursor_row = 127;
inline constexpr std::uint8_t monochrome_mode = 7;

[[nodiscard]] constexpr std::size_t cellCount(Rect area) {
  return static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
}

class Screen {
 public:
  Screen(DisplayServices& display, ProgramState& state) : display_(display), state_(state) {}

  [[nodiscard]] CellBuffer& buffer() { return state_.transient.screen_buffer; }
  [[nodiscard]] const CellBuffer& buffer() const { return state_.transient.screen_buffer; }
  [[nodiscard]] CellBuffer& userBuffer() { return state_.transient.user_screen_buffer; }
  [[nodiscard]] const CellBuffer& userBuffer() const { return state_.transient.user_screen_buffer; }
  [[nodiscard]] int rows() const { return state_.transient.screen_rows; }
  [[nodiscard]] DisplayServices& display() { return display_; }
  [[nodiscard]] ProgramState& state() { return state_; }

  // Copies a rectangle of the screen buffer to the display: height 1 copies
  // exactly its width, a taller one whole rows. The mouse pointer is hidden
  // during the copy.
  void showRectangle(Rect area);
  void showScreen();

  // Cells of `area` row by row; `destination`/`source` hold cellCount(area) cells.
  void saveRectangle(Rect area, std::span<Cell> destination) const;
  void restoreRectangle(std::span<const Cell> source, Rect area);

  // Copies a rectangle of the user screen buffer into the screen buffer.
  void showUserScreenInRectangle(Rect area);
  // Rows 0 to R-2 of the user screen into the screen buffer; with the key
  // bar on, the last row is first cleared in the DOS text attribute.
  void restoreUserScreen();

  // Byte 6r + 2s + m of the colour table: s the colour set (above 2 counts
  // as 1), m 1 in video mode 7.
  [[nodiscard]] std::uint8_t attributeOfRole(int role) const;

  void setCursorPosition(int column, int row);
  void hideCursor();  // puts it on row 127
  // The normal shape: lines 6-7, 11-12 in mode 7, starting at line 0 (a
  // block) with the Laptop colour set.
  [[nodiscard]] std::uint16_t normalCursorShape() const;
  void setCursorShape();

  // The BIOS bell, when the sound option (254) is on.
  void beep();

  // Writes text into the screen buffer at (column, row) in one attribute,
  // clipped at the right edge; returns the column behind it.
  int writeText(int column, int row, std::string_view text, std::uint8_t attribute);
  void fill(Rect area, Cell cell);

 private:
  [[nodiscard]] bool monochrome() const { return (state_.carryOver().video_mode & 0x7F) == monochrome_mode; }

  DisplayServices& display_;
  ProgramState& state_;
};

}  // namespace dk

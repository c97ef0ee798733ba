/*
 * Holds the drawing primitives that work on the cell buffer and the calls that bring it to the
 * display. Text, fills and restored rectangles stay invisible until showRectangle sends their
 * area. Colours come from the option table by role, and cursor and sound settings are applied here
 * as well.
 */
#include "dk/screen/screen.h"

#include <algorithm>

namespace dk {

namespace {

// Hides the mouse pointer for the life of the object and shows it again on every way out of the
// scope. A copy would show it a second time, so copying is ruled out.
class PointerHidden {
 public:
  PointerHidden(DisplayServices& display, bool present) : display_(display), present_(present) {
    if (present_) display_.hidePointer();
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
  ~PointerHidden() {
    if (present_) display_.showPointer();
  }

 private:
  DisplayServices& display_;
  bool present_;
};

}  // namespace

void Screen::showRectangle(Rect area) {
  const PointerHidden pointer(display_, state_.carryOver().mouse_present != 0);
  display_.showCells(buffer(), area);
}

void Screen::showScreen() { showRectangle(Rect{0, 0, screen_columns, rows()}); }

// Cells go out row by row without clipping, so the area must lie on the screen and the destination
// must hold width times height cells. restoreRectangle reads in the same order and needs the same
// area.
void Screen::saveRectangle(Rect area, std::span<Cell> destination) const {
  std::size_t next = 0;
  for (int r = area.row; r < area.row + area.height; ++r)
    for (int c = area.column; c < area.column + area.width; ++c) destination[next++] = buffer().at(c, r);
}

void Screen::restoreRectangle(std::span<const Cell> source, Rect area) {
  std::size_t next = 0;
  for (int r = area.row; r < area.row + area.height; ++r)
    for (int c = area.column; c < area.column + area.width; ++c) buffer().at(c, r) = source[next++];
}

void Screen::showUserScreenInRectangle(Rect area) {
  for (int r = area.row; r < area.row + area.height; ++r)
    for (int c = area.column; c < area.column + area.width; ++c) buffer().at(c, r) = userBuffer().at(c, r);
}

// The last row is not taken from the user screen: it is blanked if the key bar is on and otherwise
// left alone. With 25 rows, rows 0 to 23 are copied.
void Screen::restoreUserScreen() {
  const int last = rows() - 1;
  if (state_.options().key_bar != 0)
    std::ranges::fill(buffer().row(last), Cell{' ', state_.transient.dos_text_attribute});
  showUserScreenInRectangle(Rect{0, 0, screen_columns, last});
}

// Each role has six bytes: three colour sets, each with a colour and a monochrome attribute. Role
// 7 in set 1 on a monochrome screen is byte 42 + 2 + 1 = 45. A set above 2 is read as 1.
std::uint8_t Screen::attributeOfRole(int role) const {
  const int set = state_.options().colour_set > 2 ? 1 : state_.options().colour_set;
  const int index = 6 * role + 2 * set + (monochrome() ? 1 : 0);
  return state_.options().colour_table[static_cast<std::size_t>(index)];
}

void Screen::setCursorPosition(int column, int row) { display_.setCursorPosition(column, row); }

// Moves the cursor to a hidden row; its shape is unchanged.
void Screen::hideCursor() { display_.setCursorPosition(0, hidden_cursor_row); }

std::uint16_t Screen::normalCursorShape() const {
  const std::uint16_t underline = monochrome() ? cursor_shape::mono_underline : cursor_shape::colour_underline;
  // The high byte is the cursor's first scan line, so clearing it stretches the underline into a
  // block: 0607h would become 0007h.
  if (state_.options().colour_set == colour_set::laptop) return underline & 0x00FF;
  return underline;
}

void Screen::setCursorShape() { display_.setCursorShape(normalCursorShape()); }

void Screen::beep() {
  if (state_.options().sound != 0) display_.beep();
}

// Bytes are written as they are, with no markup. The result is the column after the last cell:
// three characters at column 78 write two and return 80.
int Screen::writeText(int column, int row, std::string_view text, std::uint8_t attribute) {
  for (const char ch : text) {
    if (column >= screen_columns) break;
    buffer().at(column++, row) = Cell{static_cast<std::uint8_t>(ch), attribute};
  }
  return column;
}

// Does not clip, so the area must lie inside the buffer; a width or height of 0 writes nothing.
void Screen::fill(Rect area, Cell cell) {
  for (int r = area.row; r < area.row + area.height; ++r)
    for (int c = area.column; c < area.column + area.width; ++c) buffer().at(c, r) = cell;
}

}  // namespace dk

/*
 * Translates the display's mouse calls into cells and logical buttons, and recognises double
 * clicks. Without a mouse the pointer calls do nothing and state() returns an empty reading.
 * state() also rearms the double-click test when it sees all buttons up, so it must be polled
 * between presses for doubleClick to notice a new one.
 */
#include "dk/screen/mouse.h"

#include <algorithm>

namespace dk {

void Mouse::initialise() {
  DisplayServices& display = screen_.display();
  CarryOverBlock& carry = screen_.state().carryOver();
  bool present = false;
  if (screen_.state().options().fast_mouse_reset != 0) present = display.resetMouse(true);
  if (!present) present = display.resetMouse(false);
  carry.mouse_present = present ? 1 : 0;
  // The kept position is dropped, so a later initialise does not restore a stale one.
  if (!present) {
    carry.last_mouse_x = no_mouse_position;
    carry.last_mouse_y = no_mouse_position;
    return;
  }
  setPointer(0);
  const int rows = screen_.rows();
  // The driver counts 8 units per text row, so 50 rows need the range 0 to 399.
  if (rows != 25) display.setVerticalRange(0, 8 * rows - 1);
  if (carry.last_mouse_x != no_mouse_position) {
    // A position from a taller screen is brought onto this one: y 390 becomes 199 with 25 rows.
    const int last_y = std::min<int>(carry.last_mouse_y, 8 * rows - 1);
    display.setMousePosition(carry.last_mouse_x, last_y);
  }
  display.showPointer();
}

void Mouse::showPointer() {
  if (present()) screen_.display().showPointer();
}

void Mouse::hidePointer() {
  if (present()) screen_.display().hidePointer();
}

void Mouse::setPointer(std::uint8_t character) {
  if (!present()) return;
  // The first mask is ANDed with the cell and the second XORed. FF00h clears the character, so the
  // low byte of the second mask replaces it.
  if (character == 0)
    screen_.display().setPointerMasks(0xFFFF, 0x7700);
  else
    screen_.display().setPointerMasks(0xFF00, static_cast<std::uint16_t>(0x7700 + character));
}

MouseReading Mouse::state() {
  if (!present()) return {};
  const MouseState raw = screen_.display().mouseState();
  std::uint8_t buttons = raw.buttons & 0x07;
  if (buttons == 0) tested_since_press_ = false;
  if (screen_.state().options().left_handed_mouse != 0) {
    const std::uint8_t left = buttons & mouse_button::left;
    const std::uint8_t right = buttons & mouse_button::right;
    // Left moves up one bit and right down one, while middle stays: 5 becomes 6.
    buttons = static_cast<std::uint8_t>((buttons & mouse_button::middle) | (left << 1) | (right >> 1));
  }
  return {buttons, raw.x / 8, raw.y / 8};
}

void Mouse::rememberPosition() {
  if (!present()) return;
  const MouseState raw = screen_.display().mouseState();
  screen_.state().carryOver().last_mouse_x = static_cast<std::uint16_t>(raw.x);
  screen_.state().carryOver().last_mouse_y = static_cast<std::uint16_t>(raw.y);
}

std::uint32_t Mouse::hundredthsNow() {
  const TimeOfDay t = os_.timeOfDay();
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

// The first press on an object opens a window of 40 hundredths: at 1000 it lasts up to and
// including 1040. A later press, or one on another object, starts a new window and answers single.
ClickKind Mouse::doubleClick(std::uint16_t object, Rect area) {
  if (tested_since_press_) return ClickKind::single;
  tested_since_press_ = true;
  const std::uint32_t now = hundredthsNow();
  if (!click_remembered_ || object != clicked_object_ || now > double_click_until_) {
    click_remembered_ = true;
    clicked_object_ = object;
    double_click_until_ = now + 40;
    return ClickKind::single;
  }
  // The second click: follow the pointer until every button is released.
  DisplayServices& display = screen_.display();
  bool inside = true;
  for (;;) {
    const MouseReading m = state();
    // Updated before the release test, so the place of release decides between double_click and
    // none.
    inside = pointInRectangle(m.column, m.row, area);
    if (m.buttons == 0) break;
    setPointer(inside ? check_mark : 0);
    display.idleStep();
  }
  setPointer(0);
  return inside ? ClickKind::double_click : ClickKind::none;
}

void Mouse::clearDoubleClick() {
  tested_since_press_ = false;
  click_remembered_ = false;
}

}  // namespace dk

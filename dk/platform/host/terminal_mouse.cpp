#include "dk/platform/host/terminal_mouse.h"

#include <algorithm>

namespace dk {
namespace {

// The terminal numbers buttons left 0, middle 1, right 2; the driver's bits
// are left 1, right 2, middle 4.
constexpr std::uint8_t button_bits[3] = {mouse_button::left, mouse_button::middle, mouse_button::right};

}  // namespace

bool TerminalMouse::sgrReport(int code, int column, int row, bool press) {
  if (code & (64 | 128)) return false;  // wheel and buttons 8-11: the mouse driver has none
  state_.x = std::clamp(column - 1, 0, 4095) * 8;
  state_.y = std::clamp(row - 1, 0, 4095) * 8;
  const int button = code & 3;
  if ((code & 32) == 0 && button < 3) {
    if (press)
      state_.buttons = static_cast<std::uint8_t>(state_.buttons | button_bits[button]);
    else
      state_.buttons = static_cast<std::uint8_t>(state_.buttons & ~button_bits[button]);
  } else if (button == 3 && (code & 32)) {
    state_.buttons = 0;  // motion with nothing held: a lost release is over
  }
  return true;
}

bool TerminalMouse::x10Report(std::uint8_t code, std::uint8_t column, std::uint8_t row) {
  const int c = code - 32;
  if (c & 64) return false;
  state_.x = std::max(column - 33, 0) * 8;
  state_.y = std::max(row - 33, 0) * 8;
  const int button = c & 3;
  if (c & 32) {
    if (button == 3) state_.buttons = 0;
  } else if (button == 3) {
    state_.buttons = 0;  // X10 releases do not say which button
  } else {
    state_.buttons = static_cast<std::uint8_t>(state_.buttons | button_bits[button]);
  }
  return true;
}

}  // namespace dk

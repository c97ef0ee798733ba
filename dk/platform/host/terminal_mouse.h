#pragma once
// Mouse reports of the terminal (SGR mode 1006, with the X10 form as the
// fallback of terminals without it) turned into the mouse driver's state:
// pixels, 8 per cell, and the buttons held.

#include <cstdint>

#include "dk/screen/display_services.h"

namespace dk {

class TerminalMouse {
 public:
  // One SGR report: `code` is the button code (low two bits the button,
  // +4 Shift, +8 Alt, +16 Ctrl, +32 motion, +64 wheel), column and row
  // 1-based cells, `press` true for the final byte 'M', false for 'm'.
  // Returns false for reports that change nothing the driver knows (wheel).
  bool sgrReport(int code, int column, int row, bool press);
  // One X10 report: the three bytes after "ESC [ M", each offset by 32.
  bool x10Report(std::uint8_t code, std::uint8_t column, std::uint8_t row);
  [[nodiscard]] MouseState state() const { return state_; }
  // The hold ended without a release report (a key came, the focus left).
  void releaseButtons() { state_.buttons = 0; }

 private:
  MouseState state_{};
};

}  // namespace dk

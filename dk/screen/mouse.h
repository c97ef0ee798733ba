#pragma once
// The mouse: initialisation, the software text pointer, the button state
// (swapped for a left-handed mouse), the remembered position and the double
// click.

#include <cstdint>

#include "dk/core/os_services.h"
#include "dk/screen/screen.h"

namespace dk {

// Buttons as DK sees them: bit 0 left, bit 1 right, bit 2 middle, already
// swapped for a left-handed mouse; position in cells.
struct MouseReading {
  std::uint8_t buttons = 0;
  int column = 0;
  int row = 0;
};

enum class ClickKind : std::uint8_t { single, double_click, none };

inline constexpr std::uint8_t check_mark = 0xFB;

[[nodiscard]] constexpr bool pointInRectangle(int column, int row, Rect area) {
  return column >= area.column && column < area.column + area.width && row >= area.row &&
         row < area.row + area.height;
}

class Mouse {
 public:
  Mouse(Screen& screen, OsServices& os) : screen_(screen), os_(os) {}

  // Resets the driver (the software reset with the fast mouse reset option,
  // falling back to the full reset), sets the normal pointer, the vertical
  // range for R rows, puts the pointer back where it was and shows it.
  void initialise();
  [[nodiscard]] bool present() const { return screen_.state().carryOver().mouse_present != 0; }
  void showPointer();
  void hidePointer();
  // 0 = the normal pointer (the attribute XOR 77h), otherwise the character
  // shown in place of the one under the pointer.
  void setPointer(std::uint8_t character);
  MouseReading state();
  // Keeps the pointer position in the carry-over block (it survives commands).
  void rememberPosition();

  // The double-click test for `object` (for example the clicked entry) with
  // the pointer in `area`. It runs once per press of the button (a button
  // held down is tested once: further calls answer single until the mouse
  // is seen with every button released) and forgets the remembered click
  // when the main loop clears the memory.
  ClickKind doubleClick(std::uint16_t object, Rect area);
  void clearDoubleClick();

 private:
  [[nodiscard]] std::uint32_t hundredthsNow();

  Screen& screen_;
  OsServices& os_;
  bool tested_since_press_ = false;
  bool click_remembered_ = false;
  std::uint16_t clicked_object_ = 0;
  std::uint32_t double_click_until_ = 0;  // hundredths since midnight, may pass 24 hours
};

}  // namespace dk

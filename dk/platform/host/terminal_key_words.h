#pragma once
// BIOS key words of the keys a terminal names (function, cursor, edit and
// keypad keys) and of typed characters with Shift, Ctrl and Alt, in the form
// of INT 16h function 00h. Where several modifiers are held, Alt beats Ctrl
// and Ctrl beats Shift, as in the BIOS; a combination the BIOS has no word
// for gives 0 (no key).

#include <cstdint>

#include "dk/screen/display_services.h"

namespace dk {

enum class NamedKey : std::uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, page_up, left, right, end, down, page_down, insert, del,
  keypad_5, keypad_plus, keypad_minus, keypad_star, keypad_slash, keypad_enter,
  enter, tab, backspace, escape, space,
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  // The xterm/kitty modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | ...).
  static constexpr Modifiers fromParameter(int parameter) {
    const int bits = parameter > 0 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
  }
  friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return {a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl};
  }
};

[[nodiscard]] KeyWord namedKeyWord(NamedKey key, Modifiers modifiers);

// A typed character (code page 437) with modifiers. `scan` is the physical
// key's scan code when the terminal names it (0: take it from the US layout
// for ASCII characters). With Ctrl or Alt the word comes from the key, not the
// character (Alt-Shift-1 is Alt-1).
[[nodiscard]] KeyWord characterKeyWord(std::uint8_t character, Modifiers modifiers,
                                       std::uint8_t scan = 0);

}  // namespace dk

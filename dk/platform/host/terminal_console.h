#pragma once
// The Linux console's keyboard state. Its key sequences carry no modifiers;
// the kernel's shift state (TIOCLINUX subcode 6) and the keyboard lights
// (KDGKBLED) give the held keys and the lock states instead. Both work only
// on a virtual console that is the caller's controlling terminal.

#include <cstdint>
#include <optional>

namespace dk {

// The shift flags byte (shift:: bits), or nothing where the terminal is not
// a Linux virtual console.
[[nodiscard]] std::optional<std::uint8_t> consoleShiftState(int fd);

// The kernel's shift_state bits (1 Shift, 2 AltGr, 4 Ctrl, 8 Alt, 10h ShiftL,
// 20h ShiftR) and light flags (1 Scroll, 2 Num, 4 Caps) as the BIOS byte.
// AltGr is not Alt: on most layouts it types characters.
[[nodiscard]] std::uint8_t biosShiftFromConsole(std::uint8_t kernel_shift, std::uint8_t lights);

}  // namespace dk

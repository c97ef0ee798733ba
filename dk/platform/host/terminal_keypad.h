#pragma once
// Scan codes of the keypad keys with Num Lock on: 0-9 and ".".

#include <cstdint>

namespace dk {

inline constexpr std::uint8_t keypad_digit_scan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
inline constexpr std::uint8_t keypad_point_scan = 0x53;

}  // namespace dk

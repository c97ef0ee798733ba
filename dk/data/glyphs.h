#pragma once
// The code page 437 characters DK draws with: box frames, the panel frames
// and separators, the marks of entries.

#include <cstdint>

namespace dk::glyph {

inline constexpr std::uint8_t double_horizontal = 0xCD;    // ═
inline constexpr std::uint8_t double_vertical = 0xBA;      // ║
inline constexpr std::uint8_t double_top_left = 0xC9;      // ╔
inline constexpr std::uint8_t double_top_right = 0xBB;     // ╗
inline constexpr std::uint8_t double_bottom_left = 0xC8;   // ╚
inline constexpr std::uint8_t double_bottom_right = 0xBC;  // ╝
inline constexpr std::uint8_t single_vertical = 0xB3;      // │
inline constexpr std::uint8_t single_horizontal = 0xC4;    // ─
inline constexpr std::uint8_t single_meets_double_top = 0xD1;     // ╤
inline constexpr std::uint8_t single_meets_double_bottom = 0xCF;  // ╧
inline constexpr std::uint8_t single_meets_single_bottom = 0xC1;  // ┴
inline constexpr std::uint8_t separator_left = 0xC7;   // ╟: a double vertical joined by a single line
inline constexpr std::uint8_t separator_right = 0xB6;  // ╢
inline constexpr std::uint8_t light_shade = 0xB0;       // ░
inline constexpr std::uint8_t right_half_block = 0xDE;  // ▐
inline constexpr std::uint8_t full_block = 0xDB;        // █
inline constexpr char right_triangle = 0x10;            // ►
inline constexpr char left_triangle = 0x11;             // ◄

}  // namespace dk::glyph

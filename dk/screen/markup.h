#pragma once
// The in-text markup of boxes, menus and headers, and the argument strings
// that "^V" and "^W" insert.
//
// A text is a byte string in the display's code page, ended by byte 0 or by
// the end of the view:
//   FFh n        n & 7Fh blanks; with bit 7 of n set, the next byte is a
//                character written n & 7Fh times (FFh 90h C4h: 16 lines)
//   ^^           one caret
//   ^V ^W        the first / second argument string
//   ^I           the inserted string the caller passes with the box
//   ^N           back to the normal attribute (role 0 of the four)
//   ^r ^b ^u     switch to role 1, 2 or 3; the same letter again goes back
//                to the normal attribute
//   ^A hh        the character with the hexadecimal code hh
//   ^C hh        from here on the raw attribute hh
//   ^ other      ignored, both bytes
// The letter after the caret is not case-sensitive.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dk/core/cell.h"
#include "dk/data/box_descriptor.h"

namespace dk {

inline constexpr std::uint8_t repeat_byte = 0xFF;
inline constexpr std::size_t argument_string_length = 80;

// The four attributes a text is drawn with: normal, "^r", "^b", "^u".
using RoleAttributes = std::array<std::uint8_t, 4>;

// The strings the markup inserts. Views: the caller keeps the text alive.
struct MarkupStrings {
  std::string_view first;     // ^V
  std::string_view second;    // ^W
  std::string_view inserted;  // ^I
};

// Cells the text occupies: each character once, a repeat its count, ^^ and
// ^A hh one, ^V ^W ^I the length of their string, other markup nothing.
[[nodiscard]] int textWidth(std::string_view text, const MarkupStrings& strings = {});

// Draws the text into row `row` from `column` on, at most `limit` cells and
// never past column 79. Returns the number of cells written.
int drawText(CellBuffer& buffer, int column, int row, std::string_view text,
             const RoleAttributes& roles, const MarkupStrings& strings = {},
             int limit = screen_columns);

// The text as it appears on screen, markup resolved (for measuring and for
// finding hot letters in button lines).
[[nodiscard]] std::string plainText(std::string_view text, const MarkupStrings& strings = {});

// Country case mapping for the characters 128-255 (index c - 128). Empty
// spans leave those characters as they are.
struct CaseTables {
  std::span<const std::uint8_t> upper;
  std::span<const std::uint8_t> lower;
};

// Prepares an argument string from its source variable: at most 81 bytes of
// the source (up to its zero), the flags applied, then, when longer than
// `maximum`, shortened to exactly `maximum`: a leading drive "X:" and a
// backslash after it are kept, then "...", then the end of the text.
// A maximum of 0 or above 80 counts as 80.
[[nodiscard]] std::string prepareArgument(std::string_view source, std::uint8_t flags,
                                          std::uint8_t maximum, const CaseTables& cases = {});

// The "..." shortening alone.
[[nodiscard]] std::string shortenPath(std::string_view text, std::size_t maximum);

}  // namespace dk

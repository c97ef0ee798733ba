#pragma once
// The layout of the help file DK.HLP (all numbers low byte first):
//
//   offset 8     13 bytes  "DK 4.01 Help" and a zero byte, stored plain
//   offset 404    4 bytes  scrambled: file offset of the index page
//   anywhere     26 + n    a page: scrambled header, scrambled text block
//
// Every byte of the index pointer, of each page header and of each text
// block is stored exclusive-or'ed with `help_scramble_byte`. The other bytes
// of the first 408 are not read.
//
// Index page text block: `count` entries of 6 bytes {16 bits unused, 32-bit
// file offset of the topic's text page}, then `count` zero-terminated titles.
// Text page text block: zero-terminated strings, the page title first, then
// (count - kind) lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dk/core/byte_layout.h"

namespace dk {

inline constexpr std::size_t help_signature_offset = 8;
inline constexpr std::string_view help_signature{"DK 4.01 Help\0", 13};
inline constexpr std::size_t help_index_pointer_offset = 404;
inline constexpr std::size_t help_head_size = 408;
inline constexpr std::uint8_t help_scramble_byte = 0xD6;
// A text block must be shorter than this.
inline constexpr std::size_t help_text_limit = 2968;
inline constexpr std::uint32_t help_no_index = 0xFFFFFFFF;
inline constexpr std::size_t help_index_entry_size = 6;

// A 32-bit number in DOS byte order.
struct Word32 {
  std::array<std::uint8_t, 4> bytes{};

  constexpr Word32() = default;
  constexpr Word32(std::uint32_t value)  // NOLINT(google-explicit-constructor)
      : bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)} {}
  constexpr operator std::uint32_t() const {  // NOLINT(google-explicit-constructor)
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }
};
static_assert(sizeof(Word32) == 4 && alignof(Word32) == 1);

// The page header as it is after unscrambling.
struct HelpPageHeader {
  Word16 kind;               // 0: the index page; otherwise a text page
  Word16 text_length;        // n, below help_text_limit
  Word16 count;              // items shown: count - kind
  Word16 unused_6;
  Word16 entry;              // text pages: this page's entry in the index, from 0
  Word32 index_offset;       // text pages: the index page; the index page: help_no_index
  Word16 first_shown;        // set when loaded
  Word16 current;            // set when loaded
  std::array<std::uint8_t, 8> unused_18{};
};
static_assert(sizeof(HelpPageHeader) == 26);
static_assert(offsetof(HelpPageHeader, text_length) == 2);
static_assert(offsetof(HelpPageHeader, count) == 4);
static_assert(offsetof(HelpPageHeader, entry) == 8);
static_assert(offsetof(HelpPageHeader, index_offset) == 10);
static_assert(offsetof(HelpPageHeader, first_shown) == 14);
static_assert(offsetof(HelpPageHeader, current) == 16);
static_assert(offsetof(HelpPageHeader, unused_18) == 18);

// One entry of the index page's text block.
struct HelpIndexEntry {
  Word16 unused;
  Word32 page_offset;
};
static_assert(sizeof(HelpIndexEntry) == help_index_entry_size);

}  // namespace dk

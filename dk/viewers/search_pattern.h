#pragma once
// The search text and the matcher that the viewer, the editor and find file
// share: the search string upper-cased with the country mapping (the text
// pattern) and, in hex mode, the byte values it lists (the hex pattern).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dk/core/program_state.h"
#include "dk/panels/match_pattern.h"

namespace dk {

inline constexpr std::size_t search_string_maximum = 64;

// The search string lives in the carry-over block: 64 bytes, zero-terminated
// when shorter than 64 characters.
[[nodiscard]] std::string_view searchString(const CarryOverBlock& carryOver);
void storeSearchString(CarryOverBlock& carryOver, std::string_view text);

enum class MatchKind : std::uint8_t { hex = 0, text = 1 };

struct SearchPatterns {
  std::vector<std::uint8_t> text;  // upper case, as long as the search string
  std::vector<std::uint8_t> hex;   // empty: no byte list
  // Byte c upper-cased with the country mapping, for every c.
  std::array<std::uint8_t, 256> upper{};
};

// The search memory kept for as long as the program runs: the compiled
// patterns and the viewer's last hex mode, which decides whether a search
// from the editor or find file also looks for a byte list.
struct SearchMemory {
  bool hex_mode = false;
  SearchPatterns patterns;
};

// The byte list written in `text` ("41 42", "41,42", "4142", "1 2 3"), or
// nothing when it holds any other character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> parseHexList(std::string_view text);

// Builds the text pattern and, with `hexMode`, the hex pattern.
[[nodiscard]] SearchPatterns compileSearchPattern(std::string_view searchString, bool hexMode,
                                                  const CaseTable& upper);
void compileSearchPattern(SearchMemory& memory, std::string_view searchString, const CaseTable& upper);

struct PatternMatch {
  std::size_t end = 0;  // position just behind the matched bytes
  MatchKind kind = MatchKind::text;
  [[nodiscard]] std::size_t length(const SearchPatterns& patterns) const {
    return kind == MatchKind::text ? patterns.text.size() : patterns.hex.size();
  }
};

// The first position of `range` where the text pattern (preferred) or the
// hex pattern matches. Positions are relative to the range.
[[nodiscard]] std::optional<PatternMatch> findPattern(const SearchPatterns& patterns,
                                                      std::span<const std::uint8_t> range);

}  // namespace dk

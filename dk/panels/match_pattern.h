#pragma once
// Match patterns: the 11-character name/extension form of a file mask, used by
// the filter, group selection and every file mask.

#include <array>
#include <cstdint>
#include <string_view>

namespace dk {

// Country mapping for the characters 128-255 (index c - 128).
using CaseTable = std::array<std::uint8_t, 128>;
[[nodiscard]] const CaseTable& identityCaseTable();

[[nodiscard]] std::uint8_t upperCase(std::uint8_t c, const CaseTable& upper);
[[nodiscard]] std::uint8_t lowerCase(std::uint8_t c, const CaseTable& lower);

// Name part in 0-7, extension in 8-10, blank-padded, upper case, "?" = any character.
using MatchPattern = std::array<char, 11>;

[[nodiscard]] MatchPattern buildMatchPattern(std::string_view mask, const CaseTable& upper = identityCaseTable());
[[nodiscard]] bool matches(std::string_view name, const MatchPattern& pattern,
                           const CaseTable& upper = identityCaseTable());

}  // namespace dk

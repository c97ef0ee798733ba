#pragma once
// The date and time fields of the attribute command: typed text to the DOS
// packed date and time, by the country's date order and separators.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dk/core/dos_types.h"

namespace dk {

// A packed date or time; `unchanged` (FFFFh) when the field was empty.
inline constexpr std::uint16_t stamp_unchanged = 0xFFFF;

// Three numbers separated by the date separator in the country's order
// (blanks around them allowed); the year 80 to 199 (100 and up are 2000 to
// 2099), the month 1 to 12, the day within the month. Nothing when invalid.
[[nodiscard]] std::optional<std::uint16_t> parseDateField(std::string_view text, const CountryInfo& country);

// Hours, optionally minutes and seconds, separated by the time separator,
// optionally followed by "a" or "p". Without the letter the hours are 0 to 24
// (24 is 0); with it 1 to 12 (12 is 0, "p" adds 12). Nothing when invalid.
[[nodiscard]] std::optional<std::uint16_t> parseTimeField(std::string_view text, const CountryInfo& country);

// A packed date and time as the fields show them: "02-29-96", "12-31-126"
// for 2026 (the year as the field takes it), "12:30:00" (the country's order
// and separators, 24-hour clock).
[[nodiscard]] std::string formatDateField(std::uint16_t date, const CountryInfo& country);
[[nodiscard]] std::string formatTimeField(std::uint16_t time, const CountryInfo& country);

}  // namespace dk

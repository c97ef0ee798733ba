#pragma once
// Number, date and time formats shared by the panels and the messages.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dk/core/dos_types.h"

namespace dk {

struct NumberFormat {
  bool separators = true;   // the country's thousands separator between groups of three
  bool fixed_width = false;  // 10 characters, 13 with separators
};

[[nodiscard]] std::string formatNumber(std::uint32_t value, NumberFormat format, const CountryInfo& country);

// A byte count of a host disk, which can pass 4 GiB, with separators. When
// the number and the `rest` of its line would be wider than `width`, the
// number loses its last three digits (and the separator before them) and
// gets the letter "K".
[[nodiscard]] std::string formatByteCount(std::uint64_t value, std::size_t rest, std::size_t width,
                                          const CountryInfo& country);
// The same for a row that must fit: while the number is still too wide it
// loses three more digits each time and the letter becomes "M", "G", "T".
[[nodiscard]] std::string formatByteCountToFit(std::uint64_t value, std::size_t rest, std::size_t width,
                                               const CountryInfo& country);

// "3 files and 1 directory", "1 file", "0 directories".
[[nodiscard]] std::string countText(std::uint32_t files, std::uint32_t directories, const CountryInfo& country);

// 8 characters: three two-digit fields in the country's order.
[[nodiscard]] std::string formatDate(std::uint16_t date, const CountryInfo& country);
// 6 characters: " 9:05p" with the 12-hour clock, " 21:05" with the 24-hour one.
[[nodiscard]] std::string formatTime(std::uint16_t time, const CountryInfo& country);

}  // namespace dk

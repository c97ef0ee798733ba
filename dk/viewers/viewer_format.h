#pragma once
// Numbers as the viewer's status line and hex rows show them.

#include <cstdint>
#include <string>

#include "dk/core/dos_types.h"

namespace dk {

// Decimal, digits grouped by three with the country's thousands separator
// (none when the country has no separator character).
[[nodiscard]] std::string groupedNumber(std::uint64_t value, const CountryInfo& country);
// `text` right-aligned in `width` columns (longer texts are kept whole).
[[nodiscard]] std::string rightAligned(std::string text, std::size_t width);
// A file position in upper-case hex: 8 digits, more beyond 4 GiB.
[[nodiscard]] std::string hexPosition(std::uint64_t position);

}  // namespace dk

#pragma once
// The country information of the host.

#include <locale.h>

#include <string_view>

#include "dk/core/dos_types.h"

namespace dk {

// The country settings of the C library locale (LC_TIME, LC_NUMERIC of the
// environment); the C/POSIX locale gives the US defaults.
CountryInfo countryFromLocale();
// The same for a given locale.
CountryInfo countryOfLocale(locale_t locale);

// The moment the locale's date and time formats are expanded for: Tuesday,
// 22 November 2033, 13:45:56. Every field differs from the others, so each
// can be told in the result.
inline constexpr int known_year = 2033, known_month = 11, known_day = 22;
inline constexpr int known_hour = 13, known_minute = 45, known_second = 56;

// The settings read from the locale's expanded formats: the date as the
// locale writes the known moment ("22.11.2033", "11/22/33"), the time
// likewise ("13:45:56", "01:45:56 PM"), the thousands separator and the
// decimal point.
CountryInfo countryFromExpansions(std::string_view date, std::string_view time, std::string_view thousands,
                                  std::string_view decimal);

}  // namespace dk

#pragma once
// The country information of the host.

#include <string_view>

#include "dk/core/dos_types.h"

namespace dk {

// The country settings of the C library locale (LC_TIME, LC_NUMERIC of the
// environment); the C/POSIX locale gives the US defaults.
CountryInfo countryFromLocale();
// The same from the locale's formats: date format ("%d.%m.%Y"), time format
// ("%H:%M:%S", "%r" or "%I" for a 12-hour clock), thousands separator and
// decimal point.
CountryInfo countryFromFormats(std::string_view dateFormat, std::string_view timeFormat, std::string_view thousands,
                               std::string_view decimal);

}  // namespace dk

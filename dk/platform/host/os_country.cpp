#include "dk/platform/host/os_country.h"

#include <langinfo.h>
#include <locale.h>

#include <string>

namespace dk {

CountryInfo countryFromLocale() {
  locale_t locale = ::newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return CountryInfo{};
  CountryInfo info = countryFromFormats(::nl_langinfo_l(D_FMT, locale), ::nl_langinfo_l(T_FMT, locale),
                                        ::nl_langinfo_l(THOUSEP, locale), ::nl_langinfo_l(RADIXCHAR, locale));
  ::freelocale(locale);
  return info;
}

CountryInfo countryFromFormats(std::string_view date_format, std::string_view time_format, std::string_view thousands,
                               std::string_view decimal) {
  CountryInfo info;
  // The C locale's "%m/%d/%y" stands for the US defaults ("-" for dates).
  if (date_format == "%m/%d/%y" && time_format == "%H:%M:%S" && thousands.empty()) return info;
  auto first = [&](std::string_view letters) {
    std::size_t best = std::string::npos;
    for (char letter : letters) {
      auto at = date_format.find(std::string{'%', letter});
      if (at == std::string_view::npos) at = date_format.find(std::string{'%', '-', letter});
      if (at < best) best = at;
    }
    return best;
  };
  std::size_t day = first("de"), month = first("mbB"), year = first("yY");
  if (year < month && year < day) info.date_format = 2;
  else if (day < month) info.date_format = 1;
  else info.date_format = 0;
  for (std::size_t i = 0; i + 1 < date_format.size(); ++i) {
    if (date_format[i] != '%') continue;
    char separator = date_format[i + 2 < date_format.size() ? i + 2 : i + 1];
    if (separator != '%' && separator != 0) info.date_separator = {separator, 0};
    break;
  }
  bool twelve = time_format.find("%I") != std::string::npos || time_format.find("%r") != std::string::npos ||
                time_format.find("%p") != std::string::npos;
  info.time_format = twelve ? 0 : 1;
  auto colon = time_format.find_first_not_of("%HIMSklpr ");
  if (colon != std::string::npos && time_format[colon] != '%') info.time_separator = {time_format[colon], 0};
  // A thousands separator without a code page 437 form (a narrow no-break
  // space) shows as a blank.
  if (thousands.size() == 1) info.thousands_separator = {thousands[0], 0};
  else if (!thousands.empty()) info.thousands_separator = {' ', 0};
  else info.thousands_separator = {decimal == "," ? '.' : ',', 0};
  if (decimal.size() == 1) info.decimal_separator = {decimal[0], 0};
  return info;
}

}  // namespace dk

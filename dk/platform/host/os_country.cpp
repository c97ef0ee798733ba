/*
 * Finds out a locale's country settings by printing one known moment and seeing where its numbers
 * land. countryFromLocale opens the environment's locale, countryOfLocale expands its date and
 * time formats, and countryFromExpansions interprets the resulting text without needing a locale
 * itself. Whatever cannot be recognised keeps the default value of CountryInfo.
 */
#include "dk/platform/host/os_country.h"

#include <langinfo.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace dk {

namespace {

std::string expand(const char* format, locale_t locale) {
  std::tm moment{};
  moment.tm_year = known_year - 1900;
  moment.tm_mon = known_month - 1;
  moment.tm_mday = known_day;
  moment.tm_hour = known_hour;
  moment.tm_min = known_minute;
  moment.tm_sec = known_second;
  // The weekday (Sunday is 0) and the day of the year (1 January is 0) are not computed by
  // strftime_l, so they must change together with the known date.
  moment.tm_wday = 2;
  moment.tm_yday = 325;
  moment.tm_isdst = 0;
  char text[256];
  const std::size_t length = ::strftime_l(text, sizeof text, format, &moment, locale);
  // A result that does not fit gives length 0 and so an empty string, in which no fields are
  // found.
  return {text, length};
}

// A run of digits in an expanded format and the character after it.
struct Field {
  std::size_t at = 0;
  int value = 0;
  int digits = 0;
  std::optional<char> separator;  // a plain ASCII mark between two fields
};

// Splits the text into its digit runs: "22.11.2033" gives 22 at 0, 11 at 3 and 2033 at 6, the
// first two with separator ".".
std::vector<Field> fieldsOf(std::string_view text) {
  std::vector<Field> fields;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    Field field{.at = i, .separator = std::nullopt};
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      field.value = field.value * 10 + (text[i] - '0');
      ++field.digits;
    }
    // Only a single mark directly between two digits counts, so "22. 11" yields no separator.
    if (i + 1 < text.size() && text[i] > ' ' && text[i] < 0x7F && text[i + 1] >= '0' && text[i + 1] <= '9')
      field.separator = text[i];
    fields.push_back(field);
  }
  return fields;
}

// The result points into the vector, which must outlive it and stay unchanged.
const Field* findField(const std::vector<Field>& fields, auto matches) {
  for (const Field& field : fields)
    if (matches(field)) return &field;
  return nullptr;
}

}  // namespace

CountryInfo countryFromLocale() {
  // The empty name selects the environment's settings for these two categories.
  locale_t locale = ::newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return CountryInfo{};
  CountryInfo info = countryOfLocale(locale);
  ::freelocale(locale);
  return info;
}

CountryInfo countryOfLocale(locale_t locale) {
  // The last two strings belong to the locale, so they must be read before countryFromLocale frees
  // it.
  return countryFromExpansions(expand("%x", locale), expand("%X", locale), ::nl_langinfo_l(THOUSEP, locale),
                               ::nl_langinfo_l(RADIXCHAR, locale));
}

CountryInfo countryFromExpansions(std::string_view date, std::string_view time, std::string_view thousands,
                                  std::string_view decimal) {
  CountryInfo info;
  // The C locale ("11/22/33", "13:45:56", no thousands separator) stands for
  // the US defaults: month-day-year with "-", a 12-hour clock.
  if (date == "11/22/33" && time == "13:45:56" && thousands.empty()) return info;

  const std::vector<Field> date_fields = fieldsOf(date);
  const Field* day = findField(date_fields, [](const Field& f) { return f.value == known_day; });
  const Field* year = findField(date_fields, [](const Field& f) {
    return f.value == known_year || (f.digits == 2 && f.value == known_year % 100);
  });
  const Field* month = findField(date_fields, [](const Field& f) { return f.value == known_month; });
  if (day != nullptr && year != nullptr) {
    // A month written as a word stands where the digits are not.
    const std::size_t month_at = month != nullptr ? month->at : date.find_first_not_of("0123456789 ./-,");
    // "2033-11-22" gives 2, "22.11.2033" gives 1 and "11/22/33" gives 0.
    if (year->at < day->at && year->at < month_at) info.date_format = 2;
    else if (day->at < month_at) info.date_format = 1;
    else info.date_format = 0;
  }
  if (!date_fields.empty() && date_fields.front().separator) info.date_separator = {*date_fields.front().separator, 0};

  const std::vector<Field> time_fields = fieldsOf(time);
  const Field* minute = findField(time_fields, [](const Field& f) { return f.value == known_minute; });
  // The hour is taken as the field before the minute, so a minute that comes first has none and is
  // skipped.
  if (minute != nullptr && minute != time_fields.data()) {
    const Field& hour = *(minute - 1);
    // An hour printed as 13 means a 24-hour clock; "01:45:56 PM" gives 1 and so the 12-hour form.
    info.time_format = hour.value == known_hour ? 1 : 0;
    if (hour.separator) info.time_separator = {*hour.separator, 0};
  }

  // A thousands separator without a code page 437 form (a narrow no-break
  // space) shows as a blank.
  if (thousands.size() == 1) info.thousands_separator = {thousands[0], 0};
  else if (!thousands.empty()) info.thousands_separator = {' ', 0};
  else info.thousands_separator = {decimal == "," ? '.' : ',', 0};
  // A decimal mark of several bytes does not fit the single character here, and the default stays.
  if (decimal.size() == 1) info.decimal_separator = {decimal[0], 0};
  return info;
}

}  // namespace dk

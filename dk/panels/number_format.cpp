/*
 * Turns counts, byte totals and packed DOS date and time words into the short texts that panels
 * and messages print, with separators and field order taken from the CountryInfo passed in. The
 * functions keep no state, so they can be called in any order. Both byte-count functions go
 * through one helper that cuts a number down by thousands until its line fits; they differ only in
 * how many unit letters they let it use.
 */
#include "dk/panels/number_format.h"

#include <array>
#include <string_view>

namespace dk {

// Ten digits hold the largest 32-bit value, 4294967295. With fixed width and a "," separator, 1234
// becomes eight blanks and "1,234", 13 characters in all.
std::string formatNumber(std::uint32_t value, NumberFormat format, const CountryInfo& country) {
  const char separator = country.thousands_separator[0];
  bool separators = format.separators && separator != 0;
  std::array<char, 10> digits{};
  for (int i = 9; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  std::string text;
  // A country without a separator still gets 13 characters when separators were asked for: three
  // blanks stand in for the three missing ones.
  if (format.fixed_width && format.separators && !separators) text = "   ";
  bool started = false;
  for (int i = 0; i < 10; ++i) {
    char digit = digits[static_cast<std::size_t>(i)];
    // The last digit counts as started even when it is zero, so 0 prints as "0" and not as an
    // empty text.
    if (digit != '0' || i == 9) started = true;
    if (started)
      text += digit;
    else if (format.fixed_width)
      text += ' ';
    // Groups of three from the right: after the 1st, 4th and 7th digit.
    if (separators && (i == 0 || i == 3 || i == 6)) {
      if (started)
        text += separator;
      else if (format.fixed_width)
        text += ' ';
    }
  }
  return text;
}

namespace {

// With `rest` 30 and `width` 36, 1234567890 is tried as "1,234,567,890", then "1,234,567K", then
// "1,234M", which fits. Digits are cut off, not rounded, and when the letters run out the text is
// returned even if it is still too wide.
std::string byteCount(std::uint64_t value, std::size_t rest, std::size_t width, const CountryInfo& country,
                      std::string_view units) {
  auto withSeparators = [&country](std::uint64_t number) {
    const std::string digits = std::to_string(number);
    const char separator = country.thousands_separator[0];
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i != 0 && separator != 0 && (digits.size() - i) % 3 == 0) text += separator;
      text += digits[i];
    }
    return text;
  };
  std::string text = withSeparators(value);
  for (char unit : units) {
    if (text.size() + rest <= width) break;
    value /= 1000;
    text = withSeparators(value) + unit;
  }
  return text;
}

}  // namespace

std::string formatByteCount(std::uint64_t value, std::size_t rest, std::size_t width, const CountryInfo& country) {
  return byteCount(value, rest, width, country, "K");
}

std::string formatByteCountToFit(std::uint64_t value, std::size_t rest, std::size_t width,
                                 const CountryInfo& country) {
  return byteCount(value, rest, width, country, "KMGT");
}

std::string countText(std::uint32_t files, std::uint32_t directories, const CountryInfo& country) {
  std::string text;
  if (files != 0) text = formatNumber(files, {}, country) + (files == 1 ? " file" : " files");
  if (files != 0 && directories != 0) text += " and ";
  // The directory part is also written when both counts are zero, so the text is never empty.
  if (directories != 0 || files == 0)
    text += formatNumber(directories, {}, country) + (directories == 1 ? " directory" : " directories");
  return text;
}

namespace {

void twoDigits(std::string& text, unsigned value) {
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

// Bits 0-4 hold the day, 5-8 the month and 9-15 the years since 1980: 23087 is day 15, month 1,
// year 45, shown as " 1-15-25" in month order with "-".
std::string formatDate(std::uint16_t date, const CountryInfo& country) {
  const unsigned day = date & 31u;
  const unsigned month = (date >> 5) & 15u;
  const unsigned year = (1980u + (date >> 9)) % 100;
  std::array<unsigned, 3> fields{month, day, year};
  if (country.date_format == 1) fields = {day, month, year};
  if (country.date_format == 2) fields = {year, month, day};
  const char separator = country.date_separator[0];
  std::string text;
  twoDigits(text, fields[0]);
  text += separator;
  twoDigits(text, fields[1]);
  text += separator;
  twoDigits(text, fields[2]);
  if (text[0] == '0') text[0] = ' ';
  return text;
}

std::string formatTime(std::uint16_t time, const CountryInfo& country) {
  unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 63u;
  const char separator = country.time_separator[0];
  const bool clock24 = (country.time_format & 1) != 0;
  std::string text;
  if (clock24) {
    text += ' ';
    twoDigits(text, hour);
    if (text[1] == '0') text[1] = ' ';
  } else {
    // Hours 0 and 12 both show as 12; the letter added at the end tells midnight "12:00a" from
    // noon "12:00p".
    unsigned shown = hour % 12 == 0 ? 12 : hour % 12;
    twoDigits(text, shown);
    if (text[0] == '0') text[0] = ' ';
  }
  text += separator;
  twoDigits(text, minute);
  if (!clock24) text += hour < 12 ? 'a' : 'p';
  return text;
}

}  // namespace dk

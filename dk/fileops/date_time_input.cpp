/*
 * Turns typed date and time text into 16-bit packed DOS stamps and back. Parsing splits the field
 * at the country's separator, reads each part as a short decimal number, checks the ranges and
 * packs the parts; an empty field gives stamp_unchanged and a bad one gives nothing. Formatting
 * unpacks the bits and prints them with the same separator and, for dates, in the same country
 * order.
 */
#include "dk/fileops/date_time_input.h"

#include <array>
#include <cstdio>
#include <vector>

namespace dk {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

char separatorOf(const std::array<char, 2>& separator, char fallback) {
  return separator[0] != 0 ? separator[0] : fallback;
}

// One number of at most `digits` digits, blanks around it allowed.
std::optional<int> numberOf(std::string_view part, std::size_t digits) {
  // The blanks go before the length check, so " 07 " still counts as two digits. Signs are refused
  // like any other non-digit, and the digit limit keeps the value far from overflow.
  part = trimmed(part);
  if (part.empty() || part.size() > digits) return std::nullopt;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    // Two separators in a row, or one at either end, give an empty part, which numberOf() then
    // refuses.
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

int daysIn(int month, int year) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years count from 1900, so 100 is 2000, a leap year. The plain rule of four holds because
  // parseDateField() stops at 199, before 2100.
  if (month == 2 && (year - 80) % 4 == 0) return 29;
  return days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::optional<std::uint16_t> parseDateField(std::string_view text, const CountryInfo& country) {
  if (trimmed(text).empty()) return stamp_unchanged;
  const std::vector<std::string_view> parts = split(text, separatorOf(country.date_separator, '-'));
  if (parts.size() != 3) return std::nullopt;
  // Where the day, the month and the year stand in the field.
  std::size_t day = 1, month = 0, year = 2;
  if (country.date_format == 1) day = 0, month = 1;
  if (country.date_format == 2) year = 0, month = 1, day = 2;
  const auto d = numberOf(parts[day], 2);
  const auto m = numberOf(parts[month], 2);
  const auto y = numberOf(parts[year], 3);
  if (!d || !m || !y) return std::nullopt;
  // The month is checked before daysIn() is called, which uses it as an array index.
  if (*y < 80 || *y > 199 || *m < 1 || *m > 12 || *d < 1 || *d > daysIn(*m, *y)) return std::nullopt;
  // 02-29-96 gives 16 * 512 + 2 * 32 + 29 = 8285. The highest date accepted gives 61343, so no
  // real date equals stamp_unchanged.
  return static_cast<std::uint16_t>((*y - 80) * 512 + *m * 32 + *d);
}

std::optional<std::uint16_t> parseTimeField(std::string_view text, const CountryInfo& country) {
  text = trimmed(text);
  if (text.empty()) return stamp_unchanged;
  int add = -1;  // -1: no letter
  const char last = text.back();
  if (last == 'a' || last == 'A' || last == 'p' || last == 'P') {
    add = last == 'p' || last == 'P' ? 12 : 0;
    text.remove_suffix(1);
  }
  const std::vector<std::string_view> parts = split(text, separatorOf(country.time_separator, ':'));
  if (parts.size() > 3) return std::nullopt;
  // Minutes and seconds left out stay zero: "9" is 9:00:00.
  std::array<int, 3> value{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto n = numberOf(parts[i], 2);
    if (!n) return std::nullopt;
    value[i] = *n;
  }
  int hours = value[0];
  if (add < 0) {
    if (hours > 24) return std::nullopt;
    if (hours == 24) hours = 0;
  } else {
    if (hours > 12) return std::nullopt;
    // 12 becomes 0 before the letter's hours are added, so "12a" is 0 and "12p" is 12.
    if (hours == 12) hours = 0;
    hours += add;
  }
  if (value[1] > 59 || value[2] > 59) return std::nullopt;
  // Seconds are stored in steps of two: 59 is packed as 29 and shows again as 58.
  return static_cast<std::uint16_t>(hours * 2048 + value[1] * 32 + value[2] / 2);
}

std::string formatDateField(std::uint16_t date, const CountryInfo& country) {
  const int day = date & 31, month = (date >> 5) & 15, year = 80 + (date >> 9);
  const char s = separatorOf(country.date_separator, '-');
  char out[16];
  if (country.date_format == 1)
    std::snprintf(out, sizeof out, "%02d%c%02d%c%02d", day, s, month, s, year);
  else if (country.date_format == 2)
    std::snprintf(out, sizeof out, "%02d%c%02d%c%02d", year, s, month, s, day);
  else
    std::snprintf(out, sizeof out, "%02d%c%02d%c%02d", month, s, day, s, year);
  return out;
}

std::string formatTimeField(std::uint16_t time, const CountryInfo& country) {
  const char s = separatorOf(country.time_separator, ':');
  char out[16];
  std::snprintf(out, sizeof out, "%02d%c%02d%c%02d", time >> 11, s, (time >> 5) & 63, s, (time & 31) * 2);
  return out;
}

}  // namespace dk

/*
 * Builds the number texts digit by digit, without using the C++ locale.
 */
#include "dk/viewers/viewer_format.h"

namespace dk {

std::string groupedNumber(std::uint64_t value, const CountryInfo& country) {
  const std::string digits = std::to_string(value);
  const char separator = country.thousands_separator[0];
  if (separator == '\0') return digits;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where a multiple of three digits remains: 1234567 gets one at i = 1 and
    // i = 4, giving 1,234,567.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(separator);
    out.push_back(digits[i]);
  }
  return out;
}

std::string rightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string hexPosition(std::uint64_t position) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Testing at the end gives zero a digit too, before padding to 00000000.
  do {
    out.insert(out.begin(), digits[position & 15]);
    position >>= 4;
  } while (position != 0);
  if (out.size() < 8) out.insert(0, 8 - out.size(), '0');
  return out;
}

}  // namespace dk

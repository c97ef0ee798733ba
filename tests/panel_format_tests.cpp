/*
 * Checks the text built for numbers, counts, dates and times under different country settings.
 * Each test makes its settings with country() and compares whole strings, so leading blanks are
 * part of what must match.
 */
#include <gtest/gtest.h>

#include "dk/panels/number_format.h"

namespace dk {
namespace {

CountryInfo country(std::uint16_t dateFormat, char dateSeparator = '-', char thousands = ',', bool clock24 = false) {
  CountryInfo c;
  c.date_format = dateFormat;
  // The second character ends the string. A thousands value of 0 therefore gives an empty
  // separator, which turns digit grouping off.
  c.date_separator = {dateSeparator, 0};
  c.thousands_separator = {thousands, 0};
  c.time_format = clock24 ? 1 : 0;
  return c;
}

TEST(NumberFormatTest, SeparatorsAndFixedWidth) {
  CountryInfo us = country(0);
  CountryInfo none = country(0, '-', 0);
  // With the second flag set the text is 13 wide if the first flag is on, enough for
  // 4,294,967,295, and 10 wide if it is off. A country without a separator still gets 13.
  struct Case {
    std::uint32_t value;
    NumberFormat format;
    const CountryInfo* c;
    const char* text;
  } cases[] = {
      {0, {true, false}, &us, "0"},
      {999, {true, false}, &us, "999"},
      {1000, {true, false}, &us, "1,000"},
      {4294967295u, {true, false}, &us, "4,294,967,295"},
      {1234, {true, true}, &us, "        1,234"},
      {1234, {false, true}, &us, "      1234"},
      {1234, {true, false}, &none, "1234"},
      {1234, {true, true}, &none, "         1234"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value, c.format, *c.c), c.text) << c.value;
}

TEST(NumberFormatTest, CountText) {
  CountryInfo us = country(0);
  EXPECT_EQ(countText(1, 0, us), "1 file");
  EXPECT_EQ(countText(1234, 1, us), "1,234 files and 1 directory");
  EXPECT_EQ(countText(0, 2, us), "2 directories");
  EXPECT_EQ(countText(0, 0, us), "0 directories");
}

TEST(DateTimeFormatTest, CountryOrderAndSeparators) {
  // 6191 is 12 << 9 | 1 << 5 | 15, that is year 1980 + 12, month 1, day 15.
  const std::uint16_t jan15_1992 = 6191;
  EXPECT_EQ(formatDate(jan15_1992, country(1)), "15-01-92");
  EXPECT_EQ(formatDate(jan15_1992, country(0)), " 1-15-92");
  EXPECT_EQ(formatDate(jan15_1992, country(2, '.')), "92.01.15");
  const std::uint16_t t2105 = (21 << 11) | (5 << 5);
  const std::uint16_t t0007 = (0 << 11) | (7 << 5);
  const std::uint16_t t0930 = (9 << 11) | (30 << 5);
  EXPECT_EQ(formatTime(t2105, country(0)), " 9:05p");
  EXPECT_EQ(formatTime(t0007, country(0)), "12:07a");
  EXPECT_EQ(formatTime(t2105, country(0, '-', ',', true)), " 21:05");
  EXPECT_EQ(formatTime(t0930, country(0, '-', ',', true)), "  9:30");
}

}  // namespace
}  // namespace dk

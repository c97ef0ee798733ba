// The country settings taken from the locale: date order, separators, the
// clock, from expanded formats and from real locales.
#include <gtest/gtest.h>

#include <locale.h>

#include "dk/platform/host/os_country.h"
#include "child_check.h"
#include "private_locales.h"

namespace dk {
namespace {

TEST(CountryTest, ExpandedFormatsGiveTheCountrySettings) {
  struct Case {
    const char* date;
    const char* time;
    const char* thousands;
    const char* decimal;
    int order;
    char date_separator, time_separator, thousands_separator;
    int clock24;
  };
  const Case cases[] = {
      {"11/22/33", "13:45:56", "", ".", 0, '-', ':', ',', 0},  // the C locale: US defaults
      {"22.11.2033", "13:45:56", ".", ",", 1, '.', ':', '.', 1},
      {"22/11/33", "13:45:56", ",", ".", 1, '/', ':', ',', 1},
      {"11/22/2033", "01:45:56 PM", ",", ".", 0, '/', ':', ',', 0},
      {"2033-11-22", "13.45.56", "\xE2\x80\xAF", ",", 2, '-', '.', ' ', 1},
      {"2033\xE5\xB9\xB4" "11\xE6\x9C\x88" "22\xE6\x97\xA5", "13\xE6\x99\x82" "45\xE5\x88\x86" "56", ",", ".", 2, '-',
       ':', ',', 1},  // marks without a plain form keep the defaults
      {"22 Nov 2033", " 1:45:56 pm", ",", ".", 1, '-', ':', ',', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    const CountryInfo info = countryFromExpansions(c.date, c.time, c.thousands, c.decimal);
    EXPECT_EQ(info.date_format, c.order);
    EXPECT_EQ(info.date_separator[0], c.date_separator);
    EXPECT_EQ(info.time_separator[0], c.time_separator);
    EXPECT_EQ(info.thousands_separator[0], c.thousands_separator);
    EXPECT_EQ(info.time_format & 1, c.clock24);
  }
}

TEST(CountryTest, TheLocalesGiveTheirSeparatorsOrderAndClock) {
  testing::PrivateLocales locales({"de_DE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8"});
  ASSERT_TRUE(locales.ready()) << locales.problem();
  struct Case {
    const char* locale;
    int order;
    char date_separator, time_separator, thousands_separator, decimal;
    int clock24;
  };
  const Case cases[] = {
      {"C", 0, '-', ':', ',', '.', 0},
      {"de_DE.UTF-8", 1, '.', ':', '.', ',', 1},
      {"en_GB.UTF-8", 1, '/', ':', ',', '.', 1},
      {"en_US.UTF-8", 0, '/', ':', ',', '.', 0},
  };
  // The C library keeps a little memory for each locale loaded from LOCPATH
  // for good: the locales are loaded in a child that ends without the leak
  // check.
  const std::string failed = testing::failedCheckInChild([&] {
    std::string wrong;
    for (const Case& c : cases) {
      locale_t locale = locales.open(c.locale);
      if (locale == static_cast<locale_t>(nullptr)) return std::string(c.locale) + " cannot be loaded";
      const CountryInfo info = countryOfLocale(locale);
      ::freelocale(locale);
      auto check = [&](const char* what, int got, int wanted) {
        if (got != wanted)
          wrong += std::string(c.locale) + ": " + what + " is " + std::to_string(got) + ", not " +
                   std::to_string(wanted) + "\n";
      };
      check("the date order", info.date_format, c.order);
      check("the date separator", info.date_separator[0], c.date_separator);
      check("the time separator", info.time_separator[0], c.time_separator);
      check("the thousands separator", info.thousands_separator[0], c.thousands_separator);
      check("the decimal point", info.decimal_separator[0], c.decimal);
      check("the 24-hour clock", info.time_format & 1, c.clock24);
    }
    return wrong;
  });
  EXPECT_EQ(failed, "");
}

}  // namespace
}  // namespace dk

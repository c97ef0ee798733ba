/*
 * Formats the time and draws it over the top right cells, which are kept so that they can be put
 * back. The cells are saved before the first update, update may then be called as often as wanted,
 * and restoreCells ends the drawing.
 */
#include "dk/screen/clock.h"

namespace dk {

std::string clockText(TimeOfDay time, const CountryInfo& country) {
  const bool twelve_hour = (country.time_format & 1) == 0;
  int hour = time.hours;
  if (twelve_hour) {
    // Hour 0 becomes 12 and hour 13 becomes 1, so 00:05 reads "12 05a" and 13:05 reads " 1 05p"
    // while the separator is blank.
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  const char separator = time.hundredths < 50 ? ' ' : country.time_separator[0];
  std::string text;
  if (!twelve_hour) text.push_back(' ');  // column 74 stays as it is: see Clock::update
  text.push_back(hour >= 10 ? static_cast<char>('0' + hour / 10) : ' ');
  text.push_back(static_cast<char>('0' + hour % 10));
  text.push_back(separator);
  text.push_back(static_cast<char>('0' + time.minutes / 10));
  text.push_back(static_cast<char>('0' + time.minutes % 10));
  if (twelve_hour) text.push_back(time.hours < 12 ? 'a' : 'p');
  return text;
}

void Clock::saveCells() {
  // Saving again while the clock is drawn would keep the clock's own cells as the background.
  if (drawn_) return;
  for (int i = 0; i < clock_width; ++i) saved_[static_cast<std::size_t>(i)] = screen_.buffer().at(clock_column + i, 0);
  separator_shown_ = -1;
}

void Clock::restoreCells() {
  if (!drawn_) return;
  for (int i = 0; i < clock_width; ++i) screen_.buffer().at(clock_column + i, 0) = saved_[static_cast<std::size_t>(i)];
  screen_.showRectangle(Rect{clock_column, 0, clock_width, 1});
  drawn_ = false;
  separator_shown_ = -1;
}

void Clock::update(TimeOfDay now) {
  const int separator = now.hundredths < 50 ? 0 : 1;
  // Redraws happen only when the half second changes. A new minute starts with the hundredths back
  // at 0, so regular calls pick it up as well.
  if (separator == separator_shown_) return;
  const CountryInfo& country = screen_.state().transient.country;
  const std::string text = clockText(now, country);
  // The 24-hour form occupies only columns 75-79.
  const int first = (country.time_format & 1) == 0 ? 0 : 1;
  const std::uint8_t attribute = screen_.attributeOfRole(colour_role::clock);
  for (int i = first; i < clock_width; ++i)
    screen_.buffer().at(clock_column + i, 0) = Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attribute};
  screen_.showRectangle(Rect{clock_column + first, 0, clock_width - first, 1});
  drawn_ = true;
  separator_shown_ = separator;
}

}  // namespace dk

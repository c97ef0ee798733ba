#pragma once
// The clock in the top right corner (option 247): hours and minutes with a
// separator that blinks once a second.

#include <array>
#include <cstdint>
#include <string>

#include "dk/core/dos_types.h"
#include "dk/screen/screen.h"

namespace dk {

inline constexpr int clock_column = 74;
inline constexpr int clock_width = 6;

// The six cells' text for `time`: in the 12-hour form "hh:mma"/"hh:mmp"
// (hour 0 becomes 12), in the 24-hour form a blank and "hh:mm"; a leading
// zero of the hour is a blank; the separator is a blank while the
// hundredths are below 50.
[[nodiscard]] std::string clockText(TimeOfDay time, const CountryInfo& country);

class Clock {
 public:
  explicit Clock(Screen& screen) : screen_(screen) {}

  // Keeps the six cells under the clock (unless the clock is drawn over them).
  void saveCells();
  // Puts the kept cells back and shows them, when the clock was drawn.
  void restoreCells();
  // Draws the clock when the separator's state differs from the one shown.
  void update(TimeOfDay now);

 private:
  Screen& screen_;
  std::array<Cell, clock_width> saved_{};
  bool drawn_ = false;
  int separator_shown_ = -1;  // -1 nothing drawn, 0 blank, 1 separator
};

}  // namespace dk

#pragma once
// The simulated machine's clock: milliseconds that only move when a test (or
// the sim display's idle step) advances them. The BIOS tick count and the
// DOS time of day are both read from it, so they always agree.

#include <cstdint>

#include "dk/core/dos_types.h"
#include "dk/screen/display_services.h"

namespace dk {

class SimClock {
 public:
  static constexpr std::uint64_t ms_per_day = 86'400'000;

  // Starts at the given time of day (default 08:00:00.00).
  explicit SimClock(TimeOfDay start = {8, 0, 0, 0}) { setTimeOfDay(start); }

  // Milliseconds since the clock was created (never wraps at midnight).
  [[nodiscard]] std::uint64_t now() const { return now_; }
  void advance(std::uint64_t milliseconds) { now_ += milliseconds; }
  void advanceTo(std::uint64_t moment) {
    if (moment > now_) now_ = moment;
  }

  void setTimeOfDay(TimeOfDay time) {
    const std::uint64_t wanted = ((time.hours * 60ULL + time.minutes) * 60ULL + time.seconds) * 1000ULL +
                                 time.hundredths * 10ULL;
    midnight_offset_ = (wanted + ms_per_day - now_ % ms_per_day) % ms_per_day;
  }
  [[nodiscard]] std::uint64_t msOfDay() const { return (now_ + midnight_offset_) % ms_per_day; }
  [[nodiscard]] TimeOfDay timeOfDay() const {
    const std::uint64_t ms = msOfDay();
    return {static_cast<std::uint8_t>(ms / 3'600'000), static_cast<std::uint8_t>(ms / 60'000 % 60),
            static_cast<std::uint8_t>(ms / 1000 % 60), static_cast<std::uint8_t>(ms / 10 % 100)};
  }
  [[nodiscard]] std::uint32_t tickCount() const {
    return static_cast<std::uint32_t>(msOfDay() * ticks_per_day / ms_per_day);
  }
  // The moment (in now() terms) at which the tick count next changes.
  [[nodiscard]] std::uint64_t nextTick() const {
    const std::uint64_t next = tickCount() + 1ULL;
    const std::uint64_t at_ms_of_day = (next * ms_per_day + ticks_per_day - 1) / ticks_per_day;
    return now_ + (at_ms_of_day - msOfDay());
  }

 private:
  std::uint64_t now_ = 0;
  std::uint64_t midnight_offset_ = 0;
};

}  // namespace dk

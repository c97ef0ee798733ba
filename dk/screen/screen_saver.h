#pragma once
// The screen saver: a blank screen with twinkling stars, until the user does
// something.

#include <array>
#include <cstdint>

#include "dk/screen/display_services.h"
#include "dk/screen/screen.h"

namespace dk {

// The random generator: new = 3 x (older + newer) + 5BA1h in 16 bits; the
// older word takes the newer one's value, the newer word the new value. The
// key reader advances it once per idle pass, so its state depends on how
// long the user took.
struct SaverGenerator {
  std::uint16_t older = 0;
  std::uint16_t newer = 0;

  std::uint16_t next() {
    const auto value = static_cast<std::uint16_t>(3u * static_cast<unsigned>(older + newer) + 0x5BA1u);
    older = newer;
    newer = value;
    return value;
  }
};

struct StarSlot {
  std::uint8_t countdown = 0;
  std::uint8_t kind = 0;  // 0 or 1; a slot with countdown and kind zero is free
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  [[nodiscard]] bool free() const { return countdown == 0 && kind == 0; }
};
inline constexpr std::size_t star_slot_count = 32;

class ScreenSaver {
 public:
  explicit ScreenSaver(Screen& screen) : screen_(screen) {}

  // Blanks the display and shows stars once per BIOS tick until a key is
  // waiting (it is read and discarded), a Shift, Ctrl or Alt key is held or
  // a lock state changes, a mouse button is down, or the pointer moves
  // (moves within columns 76-79 of rows 0-1 do not count). The caller shows
  // the whole screen again afterwards.
  void run();

  // One BIOS tick of the stars: maybe a new star, then every star one step
  // on. Writes go straight to the display.
  void tick();
  // Clears the display in role 36 and frees every slot.
  void start();

  [[nodiscard]] SaverGenerator& generator() { return generator_; }
  [[nodiscard]] const std::array<StarSlot, star_slot_count>& slots() const { return slots_; }

 private:
  [[nodiscard]] bool activity(std::uint8_t noted_shift, MouseState noted_mouse);
  void write(const StarSlot& star, std::uint8_t character, int role);

  Screen& screen_;
  SaverGenerator generator_;
  std::array<StarSlot, star_slot_count> slots_{};
};

}  // namespace dk

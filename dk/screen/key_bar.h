#pragma once
// The function-key bar on the last row: ten labelled cells for F1..F10.

#include <cstdint>

#include "dk/data/key_bar_labels.h"
#include "dk/screen/screen.h"

namespace dk {

// The modifier whose labels are shown: Alt, else Ctrl, else either Shift.
[[nodiscard]] KeyBarModifier heldModifier(std::uint8_t shift_state);

class KeyBar {
 public:
  explicit KeyBar(Screen& screen) : screen_(screen) {}

  // Draws label set `set` on the last row and shows it, only when the key
  // bar option (242) is on and the set differs from the one drawn;
  // otherwise marks the bar as not drawn.
  void show(int set);
  // Forgets what is drawn, so that the next show draws again.
  void forceRedraw();
  [[nodiscard]] int drawnSet() const;
  // Whether the label of function key `key` (0 = F1) in `set` is blank.
  [[nodiscard]] static bool labelBlank(int set, int key);

 private:
  void draw(int set);
  Screen& screen_;
};

}  // namespace dk

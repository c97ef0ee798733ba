/*
 * Paints the function-key labels on the last screen row and keeps in the shared transient state
 * which set stands there, so that asking again for the same set draws nothing. The modifier comes
 * from the shift state, the caller turns it into a set, and show compares that set with the
 * remembered one before drawing. Code that overwrites the row has to forget the remembered set
 * first, or the next show leaves the row as it is.
 */
#include "dk/screen/key_bar.h"

namespace dk {

KeyBarModifier heldModifier(std::uint8_t shift_state) {
  if (shift_state & shift::alt) return KeyBarModifier::alt;
  if (shift_state & shift::ctrl) return KeyBarModifier::ctrl;
  if (shift_state & (shift::left_shift | shift::right_shift)) return KeyBarModifier::shift;
  return KeyBarModifier::none;
}

void KeyBar::show(int set) {
  std::uint8_t& drawn = screen_.state().transient.key_bar_drawn_set;
  if (screen_.state().options().key_bar == 0) {
    // Forgetting the set here makes the bar come back on the first show after the option is turned
    // on again.
    drawn = key_bar_not_drawn;
    return;
  }
  if (drawn == set) return;
  draw(set);
  drawn = static_cast<std::uint8_t>(set);
}

void KeyBar::forceRedraw() { screen_.state().transient.key_bar_drawn_set = key_bar_not_drawn; }

int KeyBar::drawnSet() const { return screen_.state().transient.key_bar_drawn_set; }

bool KeyBar::labelBlank(int set, int key) {
  return keyBarLabel(keyBarLabelIndex(set, key)).find_first_not_of(' ') == std::string_view::npos;
}

// For F1..F9 the digit, the label and a blank; for F10 "10" and the label:
// 80 columns in all.
void KeyBar::draw(int set) {
  // Key k starts at column 8 * k (F10 at 72), and the key reader divides a click's column by 8 on
  // that basis.
  const int row = screen_.rows() - 1;
  const std::uint8_t digits = screen_.attributeOfRole(colour_role::key_bar_digits);
  const std::uint8_t label = screen_.attributeOfRole(colour_role::key_bar_labels);
  int column = 0;
  for (int key = 0; key < 10; ++key) {
    if (key < 9) {
      const char digit[1] = {static_cast<char>('1' + key)};
      column = screen_.writeText(column, row, std::string_view(digit, 1), digits);
    } else {
      column = screen_.writeText(column, row, "10", digits);
    }
    column = screen_.writeText(column, row, keyBarLabel(keyBarLabelIndex(set, key)), label);
    if (key < 9) column = screen_.writeText(column, row, " ", digits);
  }
  screen_.showRectangle(Rect{0, row, screen_columns, 1});
}

}  // namespace dk

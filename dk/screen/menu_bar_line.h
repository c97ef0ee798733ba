#pragma once
// The menu bar line on row 0: the five menu titles.

#include "dk/screen/screen.h"

namespace dk {

// Draws the line into the screen buffer, with title `highlighted` (1..5,
// 0 = none) selected: colour role 7, the selected title and two blanks on
// each side of it in role 8.
void drawMenuBarLine(Screen& screen, int highlighted);

// The form the main loop uses: draws only when the menu bar is always
// visible (option 241).
void drawMenuBarLineWhenVisible(Screen& screen);

// Column of the first letter of title `menu` (1..5) and its length.
struct MenuTitle {
  int column;
  int length;
};
[[nodiscard]] MenuTitle menuTitle(int menu);

}  // namespace dk

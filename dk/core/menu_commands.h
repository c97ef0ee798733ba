#pragma once
// The menu bar in the program: opening it (F9, Alt alone, a click on row 0,
// Shift-F10), the state of each menu's items, running the chosen item's
// command, and the commands only the menus reach (the panel of one side,
// the option toggles).

#include "dk/core/continuation.h"
#include "dk/screen/menu_bar.h"

namespace dk {

struct Program;

// What the items of `menu` (1..5) show for the program's state now.
[[nodiscard]] MenuStates menuStates(Program& program, int menu);

// Opens the menu bar on `menu` and `item` (0: bar mode) and runs the choice.
Continuation openMenuBar(Program& program, int menu, int item);

// Adds the menu bar's commands to the program's registry.
void registerMenuCommands(Program& program);

}  // namespace dk

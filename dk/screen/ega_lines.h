#pragma once
// "EGA lines" (Alt-F9): switches between 25 lines and 43 or 50 lines.

#include "dk/screen/key_bar.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"

namespace dk {

// Does nothing (false) without EGA or better. Otherwise switches the font,
// takes the new number of rows, moves the command line row and the user
// screen up when the screen got shorter (blank rows in the DOS text
// attribute when it got taller), stores the result as the user screen and
// initialises the mouse again. The caller redraws the command line and the
// panels.
bool toggleEgaLines(Screen& screen, Mouse& mouse, KeyBar& key_bar);

}  // namespace dk

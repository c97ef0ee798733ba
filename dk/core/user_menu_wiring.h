#pragma once
// The user menu, the extension files and the external viewers and editors
// as commands of the program: F2, Shift-F2, Enter on a file, F3/F4 with
// their Shift and Alt forms, and the four edit commands of the menu bar.

namespace dk {

struct Program;

void registerUserMenuCommands(Program& program);

}  // namespace dk

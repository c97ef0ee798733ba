#pragma once
// The file operations as commands of the program: copy (F5, Ctrl-F5,
// Shift-F5), rename or move (F6, Ctrl-F6, Shift-F6), make directory (F7,
// Shift-F7) and delete (F8, Ctrl-F8, Shift-F8), each on the program's one
// disk-call wrapper with its diskette prompts, the key reader's interrupt
// keys and the tree-file invalidation; the panels are re-read afterwards.

namespace dk {

struct Program;

void registerFileCommands(Program& program);

}  // namespace dk

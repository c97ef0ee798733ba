#pragma once
// Find file (Alt-F7) as a command of the program: the search on the
// program's one disk-call wrapper with its diskette prompts, the key
// reader's interrupt keys, the search memory the viewer shares and the
// program's walk guard; Go to puts a file-list panel on the found file.

namespace dk {

struct Program;

void registerFindFileCommand(Program& program);

}  // namespace dk

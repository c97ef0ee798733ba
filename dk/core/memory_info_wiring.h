#pragma once
// Memory information (Alt-F5, "memory Info") in the command registry.

namespace dk {

struct Program;

void registerMemoryInfoCommand(Program& program);

}  // namespace dk

#pragma once
// Memory information (Alt-F5, "memory Info") in the command registry.

#include <vector>

#include "dk/tools/memory_info.h"

namespace dk {

struct Program;

void registerMemoryInfoCommand(Program& program);
// The lines of the map as the command shows them now.
[[nodiscard]] std::vector<MemoryLine> memoryInfoLines(Program& program);

}  // namespace dk

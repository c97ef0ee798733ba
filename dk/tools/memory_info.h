#pragma once
// Memory information (Alt-F5): the memory map in its box, the marks, and the
// release of marked resident programs. The lines come from the DOS memory
// map or, where programs are processes, from the host's process groups.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dk/core/resident_part.h"
#include "dk/screen/dialog.h"
#include "dk/tools/memory_map.h"

namespace dk {

// One line of the map as the box shows it.
struct MemoryLine {
  std::uint8_t flags = 0;       // memory_flag bits
  std::string address;          // four hexadecimal digits, or a process id
  std::uint32_t blocks = 0;     // memory blocks, or processes
  std::uint64_t bytes = 0;
  std::string name;
  std::uint32_t vector_count = 0;
  std::array<std::uint8_t, memory_vectors_kept> vectors{};
  int id = 0;                   // what release is given: a TSR record's segment or a process group
  friend bool operator==(const MemoryLine&, const MemoryLine&) = default;
};

// The DOS map as lines; `tracked` gives the record segments of releasable programs.
[[nodiscard]] std::vector<MemoryLine> dosMemoryLines(const std::vector<MemoryDisplayRecord>& records,
                                                     const std::vector<TrackedRecord>& tracked);
// The host map: DK, the persistent interpreter (0: none), the tracked
// process groups still running, and the memory available as "free memory".
[[nodiscard]] std::vector<MemoryLine> hostMemoryLines(ResidentProcesses& processes,
                                                      const std::vector<TrackedGroup>& tracked, int interpreter);

// A record line from its mark cell on (39 cells, then " XX" per vector).
[[nodiscard]] std::string memoryLineText(const MemoryLine& line, const CountryInfo& country);

struct MemoryInfoServices {
  Dialogs& dialogs;
  CountryInfo country;
  std::vector<MemoryLine> lines;
  // Releases the marked lines (the box is closed afterwards).
  std::function<void(const std::vector<MemoryLine>&)> release;
};

void memoryInfoCommand(MemoryInfoServices& services);

}  // namespace dk

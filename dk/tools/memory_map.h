#pragma once
// The memory map of memory information: one display record per program or
// free area of DOS memory (conventional and upper), built from the memory-
// control-block chain, with names and the interrupt vectors each has hooked.
// Programs with a TSR record are releasable.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dk/core/memory_arena.h"
#include "dk/core/resident_part.h"

namespace dk {

namespace memory_flag {
inline constexpr std::uint8_t releasable = 0x01;  // a program with a TSR record
inline constexpr std::uint8_t marked = 0x02;      // marked for release
}  // namespace memory_flag

inline constexpr std::size_t memory_record_limit = 144;
inline constexpr std::size_t memory_vectors_kept = 8;
inline constexpr std::uint16_t dos_pseudo_segment = 0x0070;

struct [[gnu::packed]] MemoryDisplayRecord {
  std::uint8_t flags = 0;
  std::uint16_t segment = 0;
  std::uint16_t blocks = 0;
  std::uint16_t size = 0;  // paragraphs
  std::array<char, 12> name{};
  std::uint8_t vector_count = 0;
  std::array<std::uint8_t, memory_vectors_kept> vectors{};

  [[nodiscard]] std::string nameText() const;  // without the padding blanks
};
static_assert(sizeof(MemoryDisplayRecord) == 28);
static_assert(offsetof(MemoryDisplayRecord, segment) == 1);
static_assert(offsetof(MemoryDisplayRecord, size) == 5);
static_assert(offsetof(MemoryDisplayRecord, name) == 7);
static_assert(offsetof(MemoryDisplayRecord, vector_count) == 19);
static_assert(offsetof(MemoryDisplayRecord, vectors) == 20);

struct DosMemoryFacts {
  std::uint16_t dos_version = 0;     // major in the low byte, minor in the high byte
  std::uint16_t dr_dos_version = 0;  // the answer to function 4452h, 0 when there is none
  // Blocks entered as free: DK's data area, and its image block when the
  // memory allocation option gives it back while commands run (0: none).
  std::uint16_t data_area_segment = 0;
  std::uint16_t free_image_segment = 0;
  std::vector<TrackedRecord> tracked;  // oldest first
};

// Builds the map (the upper-memory link is put back as it was).
[[nodiscard]] std::vector<MemoryDisplayRecord> buildDosMemoryMap(MemoryArena& memory, const DosMemoryFacts& facts);

}  // namespace dk

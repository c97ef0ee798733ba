#pragma once
// The TSR record the resident part appends behind the memory a program keeps
// when it stays resident (all fields little-endian):
//   0      2    prefix segment of the resident program
//   2      12   file name of the program as recorded when it started
//   14     1    n, the number of interrupt vectors it changed
//   15     5n   per vector: its number, its value before the program started
//   15+5n  4    the video save pointer before the program started
//   19+5n  2    checksum: 16-bit sum of bytes 0 .. 18+5n
// A record counts only while its checksum matches.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dk/core/dos_types.h"
#include "dk/core/memory_arena.h"

namespace dk {

struct TsrVector {
  std::uint8_t number = 0;
  FarPointer previous{};
  friend bool operator==(const TsrVector&, const TsrVector&) = default;
};

struct TsrRecord {
  std::uint16_t prefix = 0;
  std::array<char, 12> name{};
  std::vector<TsrVector> vectors;
  FarPointer video_save{};
  friend bool operator==(const TsrRecord&, const TsrRecord&) = default;

  // The name up to its first NUL.
  [[nodiscard]] std::string nameText() const;
};

inline constexpr std::size_t tsr_record_fixed_size = 21;
[[nodiscard]] constexpr std::size_t tsrRecordSize(std::size_t vectors) { return tsr_record_fixed_size + 5 * vectors; }

// The record's bytes, checksum included.
[[nodiscard]] std::vector<std::uint8_t> encodeTsrRecord(const TsrRecord& record);
// The record at `segment`:0; nothing when its checksum does not match.
[[nodiscard]] std::optional<TsrRecord> readTsrRecord(const MemoryArena& memory, std::uint16_t segment);

}  // namespace dk

/*
 * Copies the program record to and from the resident save area as raw bytes, and converts letter
 * case.
 */
#include "dk/core/program_state.h"

#include <cstring>
#include <type_traits>

namespace dk {

// The memcpy calls below are valid only while this holds.
static_assert(std::is_trivially_copyable_v<ProgramRecord>);

std::array<std::uint8_t, program_record_size> ProgramRecord::bytes() const {
  std::array<std::uint8_t, program_record_size> out{};
  std::memcpy(out.data(), this, program_record_size);
  return out;
}

void ProgramRecord::assignBytes(std::span<const std::uint8_t, program_record_size> from) {
  std::memcpy(this, from.data(), program_record_size);
}

// ASCII goes by arithmetic, the rest by table: 129 reads upper_case[1]. Until the table is filled,
// characters from 128 up give 0.
std::uint8_t TransientGlobals::upperCase(std::uint8_t character) const {
  if (character >= 'a' && character <= 'z') return static_cast<std::uint8_t>(character - 'a' + 'A');
  if (character >= 128) return upper_case[character - 128u];
  return character;
}

std::uint8_t TransientGlobals::lowerCase(std::uint8_t character) const {
  if (character >= 'A' && character <= 'Z') return static_cast<std::uint8_t>(character - 'A' + 'a');
  if (character >= 128) return lower_case[character - 128u];
  return character;
}

void ProgramState::storeRecord() {
  const auto bytes = record.bytes();
  std::memcpy(resident.save_area.record().data(), bytes.data(), program_record_size);
}

// Replaces options and carry-over together, so changes since the last storeRecord are lost.
void ProgramState::loadRecord() {
  record.assignBytes(resident.save_area.record());
}

}  // namespace dk

/*
 * Converts a TSR record to its byte image and back. Encoding writes the fields in order and closes
 * with a sum over all bytes before it; reading derives the length from the count byte and unpacks
 * the fields only when the recomputed sum matches. The writer's push order, the reader's offsets
 * and tsrRecordSize must change together.
 */
#include "dk/core/tsr_record.h"

#include <algorithm>

namespace dk {

namespace {

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint16_t sumOf(std::span<const std::uint8_t> bytes) {
  std::uint16_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint16_t>(sum + b);
  return sum;
}

}  // namespace

// A name that fills all 12 characters has no NUL and is returned whole.
std::string TsrRecord::nameText() const {
  const auto end = std::find(name.begin(), name.end(), '\0');
  return std::string(name.begin(), end);
}

std::vector<std::uint8_t> encodeTsrRecord(const TsrRecord& record) {
  std::vector<std::uint8_t> out;
  // The count is stored in one byte, so vectors past the 255th are dropped.
  const std::size_t count = std::min<std::size_t>(record.vectors.size(), 255);
  out.reserve(tsrRecordSize(count));
  putWord(out, record.prefix);
  for (char c : record.name) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(record.vectors[i].number);
    putWord(out, record.vectors[i].previous.offset);
    putWord(out, record.vectors[i].previous.segment);
  }
  putWord(out, record.video_save.offset);
  putWord(out, record.video_save.segment);
  // The sum is taken before putWord appends, so it does not cover its own two bytes.
  putWord(out, sumOf(out));
  return out;
}

std::optional<TsrRecord> readTsrRecord(const MemoryArena& memory, std::uint16_t segment) {
  // The count is still unchecked here: 255 would ask for 1296 bytes, and a shorter range gives no
  // record.
  const std::uint8_t count = memory.byte(segment, 14);
  const std::size_t size = tsrRecordSize(count);
  const auto bytes = memory.bytes(segment, 0, size);
  if (bytes.size() != size) return std::nullopt;
  const std::size_t sum_at = size - 2;
  const auto stored = static_cast<std::uint16_t>(bytes[sum_at] | bytes[sum_at + 1] << 8);
  if (sumOf(bytes.first(sum_at)) != stored) return std::nullopt;
  auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  TsrRecord record;
  record.prefix = word(0);
  for (std::size_t i = 0; i < record.name.size(); ++i) record.name[i] = static_cast<char>(bytes[2 + i]);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 15 + 5 * i;
    record.vectors.push_back({bytes[at], FarPointer{word(at + 1), word(at + 3)}});
  }
  // With two vectors, the entries start at 15 and 20 and the pointer's words lie at 25 and 27.
  record.video_save = FarPointer{word(15 + 5 * std::size_t{count}), word(17 + 5 * std::size_t{count})};
  return record;
}

}  // namespace dk

// The on-disk forms a FAT volume's code shares: little-endian fields,
// directory entry bytes and their marks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "dk/platform/image/fat_volume.h"

namespace dk::fat::records {

inline std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}
inline void put16(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

inline constexpr std::uint8_t attribute_label = 0x08;
inline constexpr std::uint8_t attribute_directory = 0x10;
inline constexpr std::uint8_t long_name = 0x0F;
inline constexpr std::uint8_t deleted = 0xE5;

// Two 11-byte names compared as an 8-byte and a 4-byte word (overlapping),
// not by a call per entry of a directory searched.
inline bool sameName(const std::array<std::uint8_t, 11>& a, const std::array<std::uint8_t, 11>& b) {
  std::uint64_t a8 = 0;
  std::uint64_t b8 = 0;
  std::uint32_t a4 = 0;
  std::uint32_t b4 = 0;
  std::memcpy(&a8, a.data(), 8);
  std::memcpy(&b8, b.data(), 8);
  std::memcpy(&a4, a.data() + 7, 4);
  std::memcpy(&b4, b.data() + 7, 4);
  return a8 == b8 && a4 == b4;
}

inline std::array<std::uint8_t, 32> encodeEntry(const Entry& entry) {
  std::array<std::uint8_t, 32> b{};
  std::copy(entry.name.begin(), entry.name.end(), b.begin());
  if (b[0] == deleted) b[0] = 0x05;
  b[11] = entry.attributes;
  put16(b, 22, entry.time);
  put16(b, 24, entry.date);
  put16(b, 26, entry.first_cluster);
  put32(b, 28, entry.size);
  return b;
}

}  // namespace dk::fat::records

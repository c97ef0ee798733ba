#pragma once
// The image sum: the 16-bit sum of the bytes of the program file's image
// (what the loader maps of it), which a reloaded copy of DK hands to its
// parent to show it is the same program.

#include <cstdint>
#include <span>
#include <string_view>

#include "dk/core/disk_call.h"

namespace dk {

// Where the image of a start-up ends, counted as in the program's segment
// (the image starts at offset 256): the loader compares the parent's word
// with its own.
[[nodiscard]] std::uint16_t imageEnd(std::uint64_t imageSize);

struct ImageSum {
  std::uint16_t sum = 0;
  std::uint64_t size = 0;
};
// The 16-bit wrapping sum of the bytes.
[[nodiscard]] std::uint16_t byteSum(std::span<const std::uint8_t> bytes);
// The 16-bit sum of the bytes of the program file's image, and their count.
[[nodiscard]] ImageSum computeImageSum(DiskCall& disk, std::string_view programPath);
}  // namespace dk

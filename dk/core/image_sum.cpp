#include "dk/core/image_sum.h"

#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace dk {

namespace {

constexpr std::uint16_t image_start_offset = 256;

}  // namespace

std::uint16_t imageEnd(std::uint64_t imageSize) {
  return static_cast<std::uint16_t>((image_start_offset + imageSize) & 0xFFFF);
}

// The 16-bit wrapping sum of bytes. With SSE2, sixteen at a time: the sum
// of absolute differences against zero adds eight bytes into each 64-bit
// lane. Otherwise eight at a time: each 16-bit lane of `lanes` collects two
// bytes per word, and 128 words fit before a lane could carry into the next.
std::uint16_t byteSum(std::span<const std::uint8_t> bytes) {
  std::uint64_t sum = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i lanes = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; bytes.size() - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(block, zero));
  }
  std::array<std::uint64_t, 2> halves{};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves.data()), lanes);
  sum = halves[0] + halves[1];
#else
  constexpr std::uint64_t low_bytes = 0x00FF00FF00FF00FFull;
  while (bytes.size() - i >= 8) {
    std::uint64_t lanes = 0;
    for (int words = 0; words < 128 && bytes.size() - i >= 8; ++words, i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, bytes.data() + i, 8);
      lanes += (w & low_bytes) + ((w >> 8) & low_bytes);
    }
    sum += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
  }
#endif
  for (; i < bytes.size(); ++i) sum += bytes[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

ImageSum computeImageSum(DiskCall& disk, std::string_view programPath) {
  ImageSum image;
  if (programPath.empty()) return image;
  const auto opened = disk([&](OsServices& os) { return os.open(programPath, OpenAccess::read_only_deny_none); });
  if (!opened.ok()) return image;
  DosFile file = disk.file(opened.value);
  std::uint16_t sum = 0;
  (void)disk([&](OsServices& os) {
    return os.readProgramImage(opened.value, [&](std::span<const std::uint8_t> piece) {
      sum = static_cast<std::uint16_t>(sum + byteSum(piece));
      image.size += piece.size();
    });
  });
  image.sum = sum;
  return image;
}

}  // namespace dk

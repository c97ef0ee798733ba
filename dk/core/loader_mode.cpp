#include "dk/core/loader_mode.h"

#include <array>
#include <cstring>
#include <string_view>

namespace dk {

namespace {

constexpr std::string_view reload_magic = "QZX";

}  // namespace

std::optional<std::uint16_t> reloadTailHandle(OsServices& os) {
  const std::uint16_t psp = os.programSegment();
  const auto tail = os.memory().bytes(psp, prefix_field::command_tail, 13);
  if (tail.size() < 13 || tail[0] != 10) return std::nullopt;
  if (std::memcmp(tail.data() + 1, reload_magic.data(), reload_magic.size()) != 0) return std::nullopt;
  for (std::size_t i = 4; i < 9; ++i)
    if (tail[i] != 0) return std::nullopt;
  if (tail[11] != '\r') return std::nullopt;
  return static_cast<std::uint16_t>(tail[9] | tail[10] << 8);
}

int runLoaderMode(DiskCall& disk, std::uint16_t parentHandle, const ImageSum& image) {
  // The word in the parent's command buffer is its image's end offset; the
  // image sum takes its place.
  std::array<std::uint8_t, 2> word{};
  const auto read = disk([&](OsServices& os) { return os.read(parentHandle, word); });
  const bool got_end = read.ok() && read.value == word.size();
  const auto parent_end = static_cast<std::uint16_t>(word[0] | word[1] << 8);
  (void)disk([&](OsServices& os) { return os.seek(parentHandle, 0, SeekOrigin::start); });  // a pipe cannot seek; the word goes on behind
  const std::array<std::uint8_t, 2> sum{static_cast<std::uint8_t>(image.sum & 0xFF),
                                        static_cast<std::uint8_t>(image.sum >> 8)};
  (void)disk([&](OsServices& os) { return os.write(parentHandle, sum); });
  return got_end && parent_end == imageEnd(image.size) ? 0 : 1;
}

}  // namespace dk

/*
 * Converts between the setup file's fixed byte layout and the panel and option structures. Loading
 * reads the file into a buffer and passes it to checkSetupBytes, which copies the structures out
 * only after its tests have passed. Building fills an image in the same layout and adds the
 * checksum last, since it covers the bytes before it.
 */
#include "dk/core/setup_file.h"

#include <cstring>
#include <string>

namespace dk {

std::uint16_t setupChecksum(std::span<const std::uint8_t> bytes) {
  std::uint16_t sum = 0;
  for (const std::uint8_t b : bytes) sum = static_cast<std::uint16_t>(sum + b);
  return sum;
}

SetupLoadResult checkSetupBytes(std::span<const std::uint8_t> bytes) {
  SetupLoadResult result;
  result.status = SetupLoad::invalid;
  if (bytes.size() != setup_file_size) {
    result.rejection = SetupRejection::length;
    return result;
  }
  // The low byte comes first: bytes 0x34 0x12 are the sum 0x1234.
  const auto stored = static_cast<std::uint16_t>(bytes[setup_offset::checksum] | bytes[setup_offset::checksum + 1] << 8);
  if (setupChecksum(bytes.first(setup_offset::checksum)) != stored) {
    result.rejection = SetupRejection::sum;
    return result;
  }
  if (std::memcmp(bytes.data(), setup_magic.data(), setup_magic.size()) != 0) {
    result.rejection = SetupRejection::magic;
    return result;
  }
  result.status = SetupLoad::valid;
  std::memcpy(&result.contents.left, bytes.data() + setup_offset::left_panel, sizeof(PanelSettings));
  std::memcpy(&result.contents.right, bytes.data() + setup_offset::right_panel, sizeof(PanelSettings));
  std::memcpy(&result.contents.options, bytes.data() + setup_offset::options, sizeof(OptionsBlock));
  return result;
}

SetupLoadResult loadSetupFile(DiskCall& disk, std::string_view home) {
  const std::string path = std::string(home) + std::string(setup_file_name);
  const auto opened = disk([&](OsServices& os) { return os.open(path, OpenAccess::read_only_deny_write); });
  // The default result has the status missing, so a file that can't be opened, or fails while
  // being read, is reported as missing and not as invalid.
  if (!opened.ok()) return {};
  DosFile file = disk.file(opened.value);
  // The extra byte exposes a file that is too long: it yields 462 bytes and fails the length test,
  // where a buffer of 461 would hide the surplus.
  std::array<std::uint8_t, setup_file_size + 1> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto read = disk([&](OsServices& os) { return os.read(opened.value, std::span(bytes).subspan(got)); });
    if (!read.ok()) return {};
    if (read.value == 0) break;
    got += read.value;
  }
  return checkSetupBytes(std::span<const std::uint8_t>(bytes.data(), got));
}

SetupImage buildSetupImage(const PanelSettings& left, const PanelSettings& right, const OptionsBlock& options) {
  SetupImage image{};
  PanelSettings l = left;
  PanelSettings r = right;
  // Works on copies, so the caller's panels stay as they are. Without the clearing, leftover bytes
  // behind the strings could make equal settings give different images.
  l.clearStaleBytes();
  r.clearStaleBytes();
  std::memcpy(image.data(), setup_magic.data(), setup_magic.size());
  std::memcpy(image.data() + setup_offset::left_panel, &l, sizeof l);
  std::memcpy(image.data() + setup_offset::right_panel, &r, sizeof r);
  std::memcpy(image.data() + setup_offset::options, &options, sizeof options);
  const std::uint16_t sum = setupChecksum(std::span<const std::uint8_t>(image.data(), setup_offset::checksum));
  image[setup_offset::checksum] = static_cast<std::uint8_t>(sum & 0xFF);
  image[setup_offset::checksum + 1] = static_cast<std::uint8_t>(sum >> 8);
  return image;
}

}  // namespace dk

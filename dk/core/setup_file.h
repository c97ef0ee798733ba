#pragma once
// DK.INI, the setup file in the home directory (461 bytes):
//   0   3   magic "QZX"
//   3   88  left panel settings
//   91  88  right panel settings
//   179 280 options block
//   459 2   16-bit sum (wrapping) of bytes 0..458, low byte first

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dk/core/disk_call.h"
#include "dk/core/program_state.h"
#include "dk/core/panel_settings.h"

namespace dk {

inline constexpr std::string_view setup_file_name = "DK.INI";
inline constexpr std::string_view setup_magic = "QZX";

namespace setup_offset {
inline constexpr std::size_t left_panel = 3;
inline constexpr std::size_t right_panel = 91;
inline constexpr std::size_t options = 179;
inline constexpr std::size_t checksum = 459;
}  // namespace setup_offset

using SetupImage = std::array<std::uint8_t, setup_file_size>;

struct SetupContents {
  PanelSettings left;
  PanelSettings right;
  OptionsBlock options;
};

enum class SetupLoad : std::uint8_t { valid, invalid, missing };
// Which test rejected the file; they are made in this order.
enum class SetupRejection : std::uint8_t { none, length, sum, magic };

struct SetupLoadResult {
  SetupLoad status = SetupLoad::missing;
  SetupRejection rejection = SetupRejection::none;
  SetupContents contents{};
};

// 16-bit wrapping sum of the bytes.
[[nodiscard]] std::uint16_t setupChecksum(std::span<const std::uint8_t> bytes);

// Opens `home` + "DK.INI" read-only, denying others write access, reads up
// to 462 bytes and checks length, sum and magic in that order.
[[nodiscard]] SetupLoadResult loadSetupFile(DiskCall& disk, std::string_view home);
// The same checks on bytes already read.
[[nodiscard]] SetupLoadResult checkSetupBytes(std::span<const std::uint8_t> bytes);

// Magic, both panel settings (zero-filled behind the mask and path
// terminators), the options block and the checksum.
[[nodiscard]] SetupImage buildSetupImage(const PanelSettings& left, const PanelSettings& right,
                                         const OptionsBlock& options);

}  // namespace dk

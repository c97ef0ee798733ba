/*
 * Lays out the panel's settings and the cursor state behind them, with both sizes checked at
 * compile time.
 */
#pragma once
// Stand-in for the 94-byte panel head until dk/panels/panel_settings.h lands.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dk {

struct PanelSettings {
  std::uint8_t mode = 0;
  std::uint8_t format = 0;
  std::uint8_t visible = 1;
  std::uint8_t show_hidden = 1;
  std::uint8_t executables_only = 0;
  std::uint8_t sort = 8;
  std::uint8_t previous_mode = 0;
  std::array<char, 13> filter_mask{};
  std::array<char, 68> path{};
};
// Seven single bytes, 13 of mask and 68 of path; byte alignment throughout means no padding.
static_assert(sizeof(PanelSettings) == 88);

struct PanelHead {
  PanelSettings settings;
  std::uint16_t cursor = 0;
  std::uint16_t top = 0;
  std::uint16_t shown_end = 0;
};
static_assert(sizeof(PanelHead) == 94);

}  // namespace dk

#pragma once
// The persistent settings of a panel (88 bytes, stored per panel in DK.INI)
// and the head of the panel record: those settings followed by the cursor,
// top-of-window and shown-end positions (94 bytes, the head of the compact
// copy that survives a command run). The rest of the panel record is built
// around this head.

#include <cstddef>
#include <cstdint>

#include "dk/core/byte_layout.h"

namespace dk {

// Values of the mode field.
namespace panel_mode {
inline constexpr std::uint8_t file_list = 0;
inline constexpr std::uint8_t tree = 1;
inline constexpr std::uint8_t info = 2;
}  // namespace panel_mode

// Values of the format field: 0 brief, anything else full.
namespace panel_format {
inline constexpr std::uint8_t brief = 0;
inline constexpr std::uint8_t full = 1;
}  // namespace panel_format

// Values of the sort field; 4 and above all mean unsorted.
namespace panel_sort {
inline constexpr std::uint8_t name = 0;
inline constexpr std::uint8_t extension = 1;
inline constexpr std::uint8_t time = 2;
inline constexpr std::uint8_t size = 3;
inline constexpr std::uint8_t unsorted = 4;
inline constexpr std::uint8_t default_unsorted = 8;  // what the default settings hold
}  // namespace panel_sort

inline constexpr std::size_t panel_path_size = 68;
inline constexpr std::size_t panel_mask_size = 13;

struct PanelSettings {
  std::uint8_t mode = 0;              // 0: panel_mode
  std::uint8_t format = 0;            // 1: panel_format
  std::uint8_t visible = 0;           // 2: 0 = switched off (its area shows the user screen)
  std::uint8_t show_hidden = 0;       // 3: entries with the hidden or system attribute are shown
  std::uint8_t executables_only = 0;  // 4: only com, exe and bat files
  std::uint8_t sort = 0;              // 5: panel_sort
  std::uint8_t previous_mode = 0;     // 6: restored by the mode toggling keys
  AsciizField<panel_mask_size> filter_mask;         // 7: empty = every name
  AsciizField<panel_path_size> path;                // 20: "C:\" or "C:\WORK\SRC"

  // Zero-fills the mask and path behind their terminators, as the record
  // is written to DK.INI.
  constexpr void clearStaleBytes() {
    filter_mask.clearBehindTerminator();
    path.clearBehindTerminator();
  }
  friend constexpr bool operator==(const PanelSettings&, const PanelSettings&) = default;
};
static_assert(sizeof(PanelSettings) == 88);
static_assert(offsetof(PanelSettings, sort) == 5);
static_assert(offsetof(PanelSettings, previous_mode) == 6);
static_assert(offsetof(PanelSettings, filter_mask) == 7);
static_assert(offsetof(PanelSettings, path) == 20);

// The persistent settings and the three run-time positions, as one 94-byte
// head. Positions are entry positions in the record (the first entry slot
// is position 0 here; the panel record gives them their meaning).
struct PanelHead {
  PanelSettings settings;
  Word16 cursor;      // 88: the entry under the cursor
  Word16 top;         // 90: the first entry visible in the window
  Word16 shown_end;   // 92: just behind the last shown entry
  friend constexpr bool operator==(const PanelHead&, const PanelHead&) = default;
};
static_assert(sizeof(PanelHead) == 94);
static_assert(offsetof(PanelHead, cursor) == 88);
static_assert(offsetof(PanelHead, top) == 90);
static_assert(offsetof(PanelHead, shown_end) == 92);

}  // namespace dk

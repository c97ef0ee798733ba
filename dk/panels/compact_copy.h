#pragma once
// The compact copy of a panel that survives a command run: the 94-byte head
// and up to 256 entries of 13 bytes (12 name bytes and the attribute byte).

#include <array>
#include <cstdint>
#include <span>

#include "dk/panels/panel_record.h"

namespace dk {

inline constexpr std::size_t compact_entries = 256;
inline constexpr std::size_t compact_entry_bytes = 13;
inline constexpr std::size_t compact_copy_bytes = sizeof(PanelHead) + compact_entries * compact_entry_bytes;
static_assert(compact_copy_bytes == 3422);

using CompactCopy = std::array<std::uint8_t, compact_copy_bytes>;

// Cuts the panel to 256 shown entries first, carrying the cursor and top
// entries in the last two slots when they lie beyond.
[[nodiscard]] CompactCopy saveCompactCopy(PanelRecord& panel);
// Builds a record that needs re-reading; the read then restores marks,
// cursor and top by name.
void buildFromCompactCopy(const CompactCopy& copy, PanelRecord& panel);

// The same on the save area's slots of the resident part.
void saveCompactCopy(PanelRecord& panel, std::span<std::uint8_t, compact_copy_bytes> destination);
void buildFromCompactCopy(std::span<const std::uint8_t, compact_copy_bytes> source, PanelRecord& panel);

}  // namespace dk

/*
 * Packs a panel into a fixed byte block and rebuilds a panel from it: first the head, then one
 * slot for each shown entry. Saving also changes the panel: one with more than 256 shown entries
 * is itself cut, and its cursor and top may move. Time, date, size and order are not packed, so a
 * rebuilt panel holds zeros there until it is read again.
 */
#include "dk/panels/compact_copy.h"

#include <cstring>

namespace dk {

CompactCopy saveCompactCopy(PanelRecord& panel) {
  PanelHead& head = panel.head;
  if (head.shown_end > compact_entries) {
    head.shown_end = static_cast<std::uint16_t>(compact_entries);
    const std::uint16_t last = compact_entries - 1;
    if (head.cursor > last) {
      // Top goes first, since with top 255 the cursor's entry would overwrite it. Cursor 300 and
      // top 290 end as 255 and 254.
      if (head.top >= last) {
        panel.entries[last - 1] = panel.entries[head.top];
        panel.entries[last - 1].attributes &= entry_mark::dos_bits;
        head.top = last - 1;
      }
      panel.entries[last] = panel.entries[head.cursor];
      panel.entries[last].attributes &= entry_mark::dos_bits;
      head.cursor = last;
    }
  }
  CompactCopy copy{};
  std::memcpy(copy.data(), &head, sizeof(PanelHead));
  std::uint8_t* out = copy.data() + sizeof(PanelHead);
  for (const FileEntry& entry : panel.shownEntries()) {
    std::memcpy(out, entry.name.data(), 12);
    out[12] = entry.attributes;
    out += compact_entry_bytes;
  }
  return copy;
}

void buildFromCompactCopy(const CompactCopy& copy, PanelRecord& panel) {
  std::memcpy(&panel.head, copy.data(), sizeof(PanelHead));
  // The copy has 256 slots, so a larger count would read past its end.
  if (panel.head.shown_end > compact_entries) panel.head.shown_end = compact_entries;
  panel.entries.assign(panel.head.shown_end, FileEntry{});
  const std::uint8_t* in = copy.data() + sizeof(PanelHead);
  for (FileEntry& entry : panel.entries) {
    std::memcpy(entry.name.data(), in, 12);
    entry.name[12] = 0;
    entry.attributes = in[12];
    in += compact_entry_bytes;
  }
  panel.reread_needed = 1;
}

void saveCompactCopy(PanelRecord& panel, std::span<std::uint8_t, compact_copy_bytes> destination) {
  CompactCopy copy = saveCompactCopy(panel);
  std::memcpy(destination.data(), copy.data(), copy.size());
}

void buildFromCompactCopy(std::span<const std::uint8_t, compact_copy_bytes> source, PanelRecord& panel) {
  CompactCopy copy;
  std::memcpy(copy.data(), source.data(), copy.size());
  buildFromCompactCopy(copy, panel);
}

}  // namespace dk

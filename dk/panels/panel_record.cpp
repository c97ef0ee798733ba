/*
 * Empties panel records, searches and counts their shown entries, and moves the window top so that
 * the cursor stays in view.
 */
#include "dk/panels/panel_record.h"

#include <algorithm>

namespace dk {

std::string_view PanelRecord::path() const { return head.settings.path.text(); }
void PanelRecord::setPath(std::string_view text) { head.settings.path.assign(text); }
std::string_view PanelRecord::filterMask() const { return head.settings.filter_mask.text(); }
void PanelRecord::setFilterMask(std::string_view mask) { head.settings.filter_mask.assign(mask); }

void forgetContents(PanelRecord& panel) {
  // shown_end has to drop to 0 together with the entries, because shownEntries() builds its span
  // from it without looking at the vector's size.
  panel.entries.clear();
  panel.head.cursor = 0;
  panel.head.top = 0;
  panel.head.shown_end = 0;
  panel.info = InfoPanelState{};
}

std::optional<std::size_t> findEntryByName(const PanelRecord& panel, std::string_view name) {
  auto shown = panel.shownEntries();
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i].nameView() == name) return i;
  return std::nullopt;
}

SelectionCount countSelected(const PanelRecord& panel) {
  SelectionCount count;
  for (const FileEntry& entry : panel.shownEntries()) {
    if (!entry.isSelected()) continue;
    if (entry.isDirectory())
      ++count.directories;
    else
      ++count.files;
  }
  return count;
}

int entriesPerPage(const PanelRecord& panel, int rows) { return panel.isBrief() ? rows * 3 : rows; }

// Only top is written; the cursor is just read. The arithmetic runs in int because count - p is
// negative for a short list and would wrap in 16 bits. The last test fills the page: 30 entries,
// 10 per page, cursor 29 and top 25 give top 20.
void clampView(std::uint16_t& cursor, std::uint16_t& top, int count, int perPage) {
  int c = cursor;
  int t = top;
  int p = perPage;
  if (c < t) t = c;
  if (c - t > p - 1) t = c - (p - 1);
  if (t + p - 1 > count - 1) t = std::max(count - p, 0);
  top = static_cast<std::uint16_t>(t);
}

void clampView(PanelRecord& panel, int perPage) {
  std::uint16_t cursor = panel.head.cursor;
  std::uint16_t top = panel.head.top;
  clampView(cursor, top, static_cast<int>(panel.shownCount()), perPage);
  panel.head.top = top;
}

}  // namespace dk

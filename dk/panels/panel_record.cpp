#include "dk/panels/panel_record.h"

#include <algorithm>

namespace dk {

namespace {

std::string_view zeroTerminated(std::span<const char> field) {
  auto end = std::find(field.begin(), field.end(), '\0');
  return {field.data(), static_cast<std::size_t>(end - field.begin())};
}

void storeZeroTerminated(std::span<char> field, std::string_view text) {
  std::fill(field.begin(), field.end(), '\0');
  std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin());
}

}  // namespace

std::string_view PanelRecord::path() const { return zeroTerminated(head.settings.path); }
void PanelRecord::setPath(std::string_view text) { storeZeroTerminated(head.settings.path, text); }
std::string_view PanelRecord::filterMask() const { return zeroTerminated(head.settings.filter_mask); }
void PanelRecord::setFilterMask(std::string_view mask) { storeZeroTerminated(head.settings.filter_mask, mask); }

void forgetContents(PanelRecord& panel) {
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
  clampView(panel.head.cursor, panel.head.top, static_cast<int>(panel.shownCount()), perPage);
}

}  // namespace dk

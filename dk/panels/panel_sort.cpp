/*
 * Decides which entries a file list shows and in what order. applyFilter moves the passing entries
 * to the front and sets shown_end, which scrambles their order, so sortPanel has to run after it.
 * The sort rewrites the names to a fixed-width form, compares them by byte position and then
 * restores them. resortKeepingView runs both steps and finds the cursor and top again by name,
 * since indexes mean nothing after the reordering.
 */
#include "dk/panels/panel_sort.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace dk {

bool hasExecutableExtension(std::string_view name) {
  auto dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot + 1, 3);
  // Stored file names are lower case already.
  return extension == "com" || extension == "exe" || extension == "bat";
}

void applyFilter(PanelRecord& panel, const CaseTable& upper) {
  const PanelSettings& settings = panel.settings();
  std::string_view mask = panel.filterMask();
  MatchPattern pattern;
  if (mask.empty())
    pattern.fill('?');
  else
    pattern = buildMatchPattern(mask, upper);

  auto passes = [&](const FileEntry& entry) {
    if (settings.show_hidden == 0 && entry.isHiddenOrSystem()) return false;
    // Directories skip the executables-only test and the mask, but not the hidden test above.
    if (entry.isDirectory()) return true;
    if (settings.executables_only != 0 && !hasExecutableExtension(entry.nameView())) return false;
    return matches(entry.nameView(), pattern, upper);
  };

  std::size_t front = 0;
  std::size_t back = panel.entries.size();
  while (front < back) {
    FileEntry& entry = panel.entries[front];
    if (passes(entry)) {
      ++front;
      continue;
    }
    // Only the DOS attribute bits survive, so a hidden entry cannot keep a mark the user no longer
    // sees.
    entry.attributes &= entry_mark::dos_bits;
    --back;
    // front stays put, because the entry swapped in from the back has not been tested yet. For A,
    // x, B with x failing, the result is A, B, x and shown_end 2.
    std::swap(entry, panel.entries[back]);
  }
  panel.head.shown_end = static_cast<std::uint16_t>(front);
}

namespace {

// The fixed-width form: name part in 0-7, extension in 9-11, blank-padded.
// A 12-character name has this layout already; names starting with "." stay.
void toFixedWidth(FileEntry& entry) {
  // For example, "ab.c" becomes "ab", seven blanks, "c" and two blanks.
  std::string_view name = entry.nameView();
  if (name.size() >= 12 || entry.startsWithDot()) return;
  std::array<char, 12> form;
  form.fill(' ');
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::copy(base.begin(), base.end(), form.begin());
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot + 1, 3);
    std::copy(extension.begin(), extension.end(), form.begin() + 9);
  }
  std::copy(form.begin(), form.end(), entry.name.begin());
  entry.name[12] = 0;
}

void fromFixedWidth(FileEntry& entry) {
  if (entry.startsWithDot()) return;
  std::array<char, 12> form;
  std::copy_n(entry.name.begin(), 12, form.begin());
  int last = 7;
  while (last >= 0 && form[last] == ' ') --last;
  // If only blanks are found, the index ends at 8 and no dot is written back.
  int extensionEnd = 11;
  while (extensionEnd >= 9 && form[extensionEnd] == ' ') --extensionEnd;
  entry.name.fill(0);
  std::size_t out = 0;
  for (int i = 0; i <= last; ++i) entry.name[out++] = form[i];
  if (extensionEnd >= 9) {
    entry.name[out++] = '.';
    for (int i = 9; i <= extensionEnd; ++i) entry.name[out++] = form[i];
  }
}

int compareBytes(const char* a, const char* b, std::size_t length) {
  return std::memcmp(a, b, length);  // unsigned byte order, blanks lowest
}

// Byte 8 is left out because it holds a dot in 12-character names and a blank in padded ones.
// Comparing it would put "filename.c" before "filename.abc".
int compareByName(const FileEntry& a, const FileEntry& b) {
  if (int r = compareBytes(a.name.data(), b.name.data(), 8)) return r;
  return compareBytes(a.name.data() + 9, b.name.data() + 9, 3);
}

// True when `b` must come before `a`.
bool comesFirst(const FileEntry& b, const FileEntry& a, std::uint8_t order) {
  // Unsorted returns before the grouping below, so directories stay mixed with files in their
  // stored order.
  if (order >= panel_sort::unsorted) return b.order < a.order;
  if (a.isDirectory() != b.isDirectory()) return b.isDirectory();
  if (a.isDirectory()) {
    if (a.isParent() != b.isParent()) return b.isParent();
  } else {
    bool aSystem = (a.attributes & 0x04) != 0;
    bool bSystem = (b.attributes & 0x04) != 0;
    if (aSystem != bSystem) return bSystem;
  }
  switch (order) {
    case panel_sort::name:
      return compareByName(b, a) < 0;
    case panel_sort::extension: {
      if (int r = compareBytes(b.name.data() + 9, a.name.data() + 9, 3)) return r < 0;
      return compareBytes(b.name.data(), a.name.data(), 8) < 0;
    }
    case panel_sort::time:
      // Later dates come first, and equal stamps fall back to the name.
      if (a.date != b.date) return b.date > a.date;
      if (a.time != b.time) return b.time > a.time;
      return compareByName(b, a) < 0;
    default:  // size
      if (a.size != b.size) return b.size > a.size;
      return compareByName(b, a) < 0;
  }
}

}  // namespace

void sortPanel(PanelRecord& panel) {
  auto shown = panel.shownEntries();
  for (FileEntry& entry : shown) toFixedWidth(entry);
  std::uint8_t order = panel.settings().sort;
  std::sort(shown.begin(), shown.end(),
            [order](const FileEntry& x, const FileEntry& y) { return comesFirst(x, y, order); });
  for (FileEntry& entry : shown) fromFixedWidth(entry);
}

void resortKeepingView(PanelRecord& panel, const CaseTable& upper) {
  // The names are copied into strings because the entries they come from are about to be moved.
  std::string cursorName;
  std::string topName;
  if (panel.head.cursor < panel.shownCount()) cursorName = panel.entries[panel.head.cursor].nameView();
  if (panel.head.top < panel.shownCount()) topName = panel.entries[panel.head.top].nameView();
  applyFilter(panel, upper);
  sortPanel(panel);
  panel.head.cursor = static_cast<std::uint16_t>(findEntryByName(panel, cursorName).value_or(0));
  panel.head.top = static_cast<std::uint16_t>(findEntryByName(panel, topName).value_or(0));
}

}  // namespace dk

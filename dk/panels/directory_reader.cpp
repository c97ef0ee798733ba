/*
 * Fills a panel with what its mode shows and reports success or failure. For a file list, the old
 * entries are copied aside, the directory is searched through the disk services, and the new list
 * is filtered, sorted and matched with the old one by name to bring back marks, cursor and top. A
 * path that cannot be found is replaced, which changes the panel's path and ends the carrying of
 * the cursor. A file list's reread_needed is set before the work and cleared only on success.
 */
#include "dk/panels/directory_reader.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "dk/panels/info_panel.h"
#include "dk/panels/panel_sort.h"

namespace dk {

namespace {

// Everything except volume labels: read-only, hidden, system, directory, archive.
constexpr std::uint8_t search_attributes = 55;

struct PreviousView {
  std::vector<FileEntry> entries;
  std::size_t cursor = 0;
  std::size_t top = 0;
};

// The previous shown entries (as many as the work buffer holds) and
// the remembered positions, moved onto the last kept entry when beyond it.
PreviousView keepPrevious(const PanelRecord& panel, std::size_t room) {
  // Copies, because readFileList clears the panel's own entries before the names are compared.
  // With 10 entries kept, a cursor of 14 becomes 9.
  PreviousView previous;
  auto shown = panel.shownEntries();
  std::size_t kept = std::min(shown.size(), std::max(room, kept_previous_entries));
  previous.entries.assign(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(kept));
  std::size_t last = kept == 0 ? 0 : kept - 1;
  previous.cursor = std::min<std::size_t>(panel.head.cursor, last);
  previous.top = std::min<std::size_t>(panel.head.top, last);
  return previous;
}

std::string searchPattern(std::string_view path) {
  std::string pattern(path);
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += "*.*";
  return pattern;
}

FileEntry parentEntry() {
  FileEntry entry;
  entry.setName("..");
  entry.attributes = attribute::directory;
  entry.date = parent_default_date;
  return entry;
}

bool disketteCheck(PanelServices& services, char letter) {
  return services.disk.disketteCheck(static_cast<DriveNumber>(letter - 'A'));
}

// A panel path that is not found (error 3) becomes the current directory
// of its drive, or of the current drive when its drive is invalid. False
// when no directory could be had.
bool fallBackToCurrentDirectory(PanelRecord& panel, PanelServices& services) {
  char letter = panel.driveLetter();
  DiskCall& disk = services.disk;
  if (letter < 'A' || letter > 'Z') letter = driveLetter(disk.currentDrive());
  if (!disketteCheck(services, letter)) return false;
  auto directoryOf = [&](char drive) {
    // getCurrentDirectory counts drives from 1, with A as 1, unlike disketteCheck, which counts
    // from 0.
    return disk([&](OsServices& dos) { return dos.getCurrentDirectory(static_cast<std::uint8_t>(drive - 'A' + 1)); });
  };
  auto current = directoryOf(letter);
  if (current.error == dos_error::invalid_drive) {
    letter = driveLetter(disk.currentDrive());
    current = directoryOf(letter);
  }
  if (!current.ok()) return false;
  panel.setPath(std::string{letter} + ":\\" + current.value);
  return true;
}

void appendFound(PanelRecord& panel, const FindRecord& found, std::uint16_t order, const CaseTable& lower) {
  FileEntry entry;
  entry.order = order;
  std::copy(found.name.begin(), found.name.end(), entry.name.begin());
  entry.name[12] = 0;
  bool directory = (found.attribute & attribute::directory) != 0;
  if (!directory)
    for (char& c : entry.name) c = static_cast<char>(lowerCase(static_cast<std::uint8_t>(c), lower));
  entry.attributes = found.attribute & entry_mark::dos_bits;
  entry.time = found.time;
  entry.date = found.date;
  entry.size = found.size;
  panel.entries.push_back(entry);
}

// DK.EXT of the panel directory, or the main extension text.
// False when opening failed through the quiet critical-error handling.
bool loadLocalExtensionText(PanelRecord& panel, PanelServices& services) {
  std::string path(panel.path());
  if (path.back() != '\\') path += '\\';
  path += "DK.EXT";
  DiskCall& disk = services.disk;
  // A missing DK.EXT and a failed read both fall through to the main text; only an open that ended
  // in a critical error makes the whole read fail.
  auto opened = disk([&](OsServices& dos) { return dos.open(path, OpenAccess::read_only_deny_none); });
  if (opened.ok()) {
    DosFile file = disk.file(opened.value);
    std::array<std::uint8_t, 511> text{};
    auto got = disk([&](OsServices& dos) { return dos.read(opened.value, text); });
    if (got.ok()) {
      panel.local_extension_text.fill(0);
      std::copy_n(text.begin(), got.value, panel.local_extension_text.begin());
      // got.value can reach 511, so the 26 that ends the text may land at index 511, which the
      // panel's buffer must have.
      panel.local_extension_text[got.value] = 26;
      return true;
    }
  } else if (opened.error == dos_error::critical_error_failed) {
    return false;
  }
  panel.local_extension_text.fill(0);
  auto main = services.main_extension_text;
  if (main.empty())
    panel.local_extension_text[0] = 26;
  else
    std::copy_n(main.begin(), std::min(main.size(), panel.local_extension_text.size()),
                panel.local_extension_text.begin());
  return true;
}

// Marks, cursor and top carried by name.
void restoreByName(PanelRecord& panel, const PreviousView& previous, bool sameDirectory) {
  if (previous.entries.empty()) return;
  // The new shown entries by name (names are unique in a directory).
  std::unordered_map<std::string_view, std::size_t> shown;
  shown.reserve(panel.shownCount());
  // The keys are views into panel.entries, so the entries must not be moved or reallocated while
  // the map is in use.
  for (std::size_t i = 0; i < panel.shownCount(); ++i) shown.emplace(panel.entries[i].nameView(), i);
  auto find = [&](const FileEntry& old) -> std::optional<std::size_t> {
    auto it = shown.find(old.nameView());
    if (it == shown.end()) return std::nullopt;
    return it->second;
  };
  const std::uint8_t carried = sameDirectory ? entry_mark::both : entry_mark::restore;
  for (const FileEntry& old : previous.entries) {
    if ((old.attributes & entry_mark::both) == 0) continue;
    if (auto found = find(old)) panel.entries[*found].attributes |= old.attributes & carried;
  }
  if (!sameDirectory) return;
  // Looks for the old entry itself, then for the ones after it, then for those before it. If old
  // entries 5 and 6 are gone, a cursor at 5 goes to old entry 7; if nothing from 5 on is left, it
  // goes to old entry 4. The result is that entry's position in the new list.
  auto locate = [&](std::size_t from) -> std::size_t {
    for (std::size_t i = from; i < previous.entries.size(); ++i)
      if (auto found = find(previous.entries[i])) return *found;
    for (std::size_t i = from + 1; i-- > 0;)
      if (auto found = find(previous.entries[i])) return *found;
    return 0;
  };
  panel.head.cursor = static_cast<std::uint16_t>(locate(previous.cursor));
  panel.head.top = static_cast<std::uint16_t>(locate(previous.top));
}

// A path that is not of the form X:\... (a damaged setup file) counts as a
// directory that does not exist; a lower-case drive letter is raised.
bool wellFormed(PanelRecord& panel) {
  // The form is tested on the raised letter: c:\dos passes as C:\dos, while C: fails for want of a
  // backslash.
  std::string path(panel.path());
  if (path.size() >= 1 && path[0] >= 'a' && path[0] <= 'z') {
    path[0] = static_cast<char>(path[0] - 'a' + 'A');
    panel.setPath(path);
  }
  return path.size() >= 3 && path[0] >= 'A' && path[0] <= 'Z' && path[1] == ':' && path[2] == '\\';
}

}  // namespace

ReadResult readFileList(PanelRecord& panel, bool sameDirectory, PanelServices& services) {
  panel.reread_needed = 1;                                               // 1
  PreviousView previous = keepPrevious(panel, services.kept_entries);                           // 2
  // The capacity counts the ".." entry too, since it is compared with entries.size().
  const std::size_t capacity = std::clamp(services.capacity, min_panel_room, max_panel_entries);
  panel.entries.clear();
  panel.entries.reserve(capacity + 1);  // one slot behind the last: the sort's exchange slot

  bool read = false;
  FindRecord found{};
  if (!wellFormed(panel)) {
    sameDirectory = false;
    panel.setPath(std::string{driveLetter(services.disk.currentDrive())} + ":\\");
    if (!fallBackToCurrentDirectory(panel, services)) panel.setPath("C:\\");
  }
  // A fall-back leads to another directory; three rounds cover the panel's
  // drive and the current drive.
  for (int round = 0; round < 4; ++round) {
    panel.entries.clear();
    std::string pattern = searchPattern(panel.path());                   // 3
    const bool root = panel.pathIsRoot();
    if (!root) panel.entries.push_back(parentEntry());                   // 4
    // The ".." entry holds order 0, so below a root the found entries count from 1.
    std::uint16_t order = root ? 0 : 1;
    if (!disketteCheck(services, panel.driveLetter())) break;            // 5
    DosError error =
        services.disk([&](OsServices& dos) { return dos.findFirst(pattern, search_attributes, found); });
    // Nothing found at all is a good read: the list is then empty or just "..".
    if (error == dos_error::no_more_files) {                             // 6
      read = true;
      break;
    }
    if (error == dos_error::path_not_found || error == dos_error::invalid_drive ||
        error == dos_error::file_not_found) {
      sameDirectory = false;
      // In round 3 no further fall-back is tried, so paths that keep failing cannot hold the loop
      // forever.
      if (round < 3 && fallBackToCurrentDirectory(panel, services)) continue;
      break;
    }
    if (error != dos_error::none) break;
    for (;;) {                                                           // 7, 8
      // "." and ".." get no entries of their own. Each writes its facts over the ".." at the
      // front, so the last one found counts. Hidden and system are cleared there, so that
      // isHiddenOrSystem is false for it. In a root such entries are dropped.
      bool dotDirectory = found.name[0] == '.' && (found.attribute & attribute::directory) != 0;
      if (dotDirectory) {
        if (!root) {
          FileEntry& parent = panel.entries.front();
          parent.attributes = found.attribute & entry_mark::dos_bits &
                              static_cast<std::uint8_t>(~(attribute::hidden | attribute::system));
          parent.time = found.time;
          parent.date = found.date;
          parent.size = found.size;
        }
      } else if (panel.entries.size() >= capacity) {
        // A full list still counts as read; the entries not yet fetched are left out.
        if (services.beep) services.beep();
        read = true;
        break;
      } else {
        appendFound(panel, found, order++, *services.lower);
      }
      error = services.disk([&](OsServices& dos) { return dos.findNext(found); });
      if (error == dos_error::no_more_files) {
        read = true;
        break;
      }
      if (error != dos_error::none) break;
    }
    break;
  }

  // A failed read goes on from here too, so that the entries it did find are also filtered, sorted
  // and given a cursor.
  panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());  // 9
  panel.head.cursor = 0;
  panel.head.top = 0;
  if (read && !loadLocalExtensionText(panel, services)) read = false;    // 10
  panel.directory_sizes_known = 0;                                       // 11
  if (read && services.auto_directory_sizes && services.compute_directory_sizes)
    services.compute_directory_sizes(panel);
  applyFilter(panel, *services.upper);                                    // 12
  sortPanel(panel);
  // Needs the final order, since cursor and top are stored as indices.
  restoreByName(panel, previous, sameDirectory);                         // 13, 14
  panel.room = std::max(panel.entries.size(), min_panel_room);           // 15
  // restoreByName finds cursor and top apart from each other, so the view is fitted only now.
  if (services.entries_per_page) clampView(panel, services.entries_per_page(panel));
  if (read) panel.reread_needed = 0;                                     // 16
  return read ? ReadResult::read : ReadResult::failed;
}

ReadResult readDirectory(PanelRecord& panel, bool sameDirectory, PanelServices& services) {
  switch (panel.mode()) {
    case panel_mode::file_list:
      return readFileList(panel, sameDirectory, services);
    case panel_mode::info:
      return readInfoPanel(panel, services);
    // Any other mode goes to the tree hook. Without a hook the read fails and the panel stays
    // marked for re-reading.
    default: {
      bool read = services.read_tree && services.read_tree(panel);
      panel.reread_needed = read ? 0 : 1;
      return read ? ReadResult::read : ReadResult::failed;
    }
  }
}

}  // namespace dk

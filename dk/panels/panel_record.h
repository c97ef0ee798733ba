#pragma once
// The panel record: persistent settings, run-time view state and the entries
// of a file-list panel.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dk/panels/file_entry.h"
#include "dk/panels/info_panel_state.h"
#include "dk/core/panel_settings.h"

namespace dk {

// A record lives in one 64 KB block: at most 2,703 entries with "..", and
// never less room than 256 entries.
inline constexpr std::size_t max_panel_entries = 2703;
inline constexpr std::size_t min_panel_room = 256;
// The previous entries a read keeps for carrying marks: 8,000 bytes of work buffer.
inline constexpr std::size_t kept_previous_entries = 333;

struct PanelRecord {
  PanelHead head;
  std::array<std::uint8_t, 512> local_extension_text{};
  std::uint8_t reread_needed = 1;
  std::uint8_t directory_sizes_known = 0;
  // Every entry read, shown ones first; entries.size() is the all-end position.
  std::vector<FileEntry> entries;
  // Entries the record has room for now (the room a read may fill).
  std::size_t room = min_panel_room;
  InfoPanelState info;

  [[nodiscard]] PanelSettings& settings() { return head.settings; }
  [[nodiscard]] const PanelSettings& settings() const { return head.settings; }
  [[nodiscard]] std::uint8_t mode() const { return head.settings.mode; }
  [[nodiscard]] bool isFileList() const { return head.settings.mode == panel_mode::file_list; }
  [[nodiscard]] bool isVisible() const { return head.settings.visible != 0; }
  [[nodiscard]] bool isBrief() const { return head.settings.format == 0; }
  [[nodiscard]] std::size_t shownCount() const { return head.shown_end; }
  [[nodiscard]] std::size_t allEnd() const { return entries.size(); }
  [[nodiscard]] std::span<FileEntry> shownEntries() { return {entries.data(), head.shown_end}; }
  [[nodiscard]] std::span<const FileEntry> shownEntries() const { return {entries.data(), head.shown_end}; }
  [[nodiscard]] FileEntry* cursorEntry() {
    return head.cursor < head.shown_end ? &entries[head.cursor] : nullptr;
  }
  [[nodiscard]] const FileEntry* cursorEntry() const {
    return head.cursor < head.shown_end ? &entries[head.cursor] : nullptr;
  }

  [[nodiscard]] std::string_view path() const;
  void setPath(std::string_view path);
  [[nodiscard]] std::string_view filterMask() const;
  void setFilterMask(std::string_view mask);
  [[nodiscard]] char driveLetter() const { return head.settings.path.bytes[0]; }
  [[nodiscard]] bool pathIsRoot() const { return head.settings.path.bytes[3] == 0; }
};

// Forget contents: no entries, cursor, top and shown end at the first slot.
void forgetContents(PanelRecord& panel);

// Find entry by name among the shown entries; exact byte comparison.
[[nodiscard]] std::optional<std::size_t> findEntryByName(const PanelRecord& panel, std::string_view name);

struct SelectionCount {
  std::uint16_t files = 0;
  std::uint16_t directories = 0;
};
[[nodiscard]] SelectionCount countSelected(const PanelRecord& panel);

// Entries the window shows: `rows` entry rows, three columns in brief format.
[[nodiscard]] int entriesPerPage(const PanelRecord& panel, int rows);

// Makes the window contain the cursor. n = shown entries (or tree lines), p = entries per page.
void clampView(std::uint16_t& cursor, std::uint16_t& top, int count, int perPage);
void clampView(PanelRecord& panel, int perPage);

}  // namespace dk

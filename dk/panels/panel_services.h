#pragma once
// What reading a panel needs from the rest of the program: the disk calls
// (with the diskette check), the country case tables, the main extension
// text and the hooks of other parts (beep, directory sizes, tree reading).

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "dk/core/disk_call.h"
#include "dk/panels/match_pattern.h"

namespace dk {

struct PanelRecord;

struct PanelServices {
  DiskCall& disk;
  const CaseTable* upper = &identityCaseTable();
  const CaseTable* lower = &identityCaseTable();
  // The main extension text: up to 511 bytes of DK.EXT followed by byte 26.
  std::span<const std::uint8_t> main_extension_text{};
  // The warning beep (sounds only when the sound option is on).
  std::function<void()> beep{};
  // Directory sizes of the shown subdirectories, when the auto option is on.
  std::function<void(PanelRecord&)> compute_directory_sizes{};
  bool auto_directory_sizes = false;
  // Reads a tree panel; empty until the tree exists (the read then fails).
  std::function<bool(PanelRecord&)> read_tree{};
  // Entries the free memory allows a record to hold (".." included).
  std::size_t capacity = 2703;
  // Previous entries the work buffer can keep for carrying marks by name
  // (never fewer than 333, the 8,000 bytes it always has).
  std::size_t kept_entries = 2703;
  // Entries the window of this panel shows (for clamping after a read).
  std::function<int(const PanelRecord&)> entries_per_page{};
  // The current directory string X:\PATH, used by the info panel.
  std::string current_directory = "C:\\";
};

}  // namespace dk

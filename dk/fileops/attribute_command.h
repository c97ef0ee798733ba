#pragma once
// The attribute command: the read-only, archive, hidden and system
// attributes (and optionally the date and time) of the selected entries or
// of the current entry, through the selection loop; directories are walked
// into and never changed themselves. And the volume label command.

#include <cstdint>

#include "dk/fileops/date_time_input.h"
#include "dk/fileops/file_commands.h"

namespace dk {

// What the attribute operation does to every file: new attributes
// (old AND keep) OR set, and the new date and time (stamp_unchanged: kept).
struct AttributeChange {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
  std::uint16_t date = stamp_unchanged;
  std::uint16_t time = stamp_unchanged;
};

// The per-entry operation; keeps `env` and a copy of `change`.
[[nodiscard]] EntryOperation attributeOperation(FileOpsEnvironment& env, const AttributeChange& change);

// The whole command on the active panel (a shown file list only). True when
// something was done: both panels are then marked for re-reading.
bool attributeCommand(FileOpsEnvironment& env, FilePanels panels);

// Ctrl-F4: reads, sets or deletes the label of the current drive. True when
// the label changed (the panels are to be refreshed).
bool volumeLabelCommand(FileOpsEnvironment& env);

}  // namespace dk

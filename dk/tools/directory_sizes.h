#pragma once
// Directory sizes: the size field of every directory entry of a file panel
// becomes the total size of all files below it (saturating at FFFFFFFFh).
// And compare directories: each file missing from the other panel or newer
// than its namesake there is selected, in both panels.

#include <cstdint>

#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"
#include "dk/tools/tree_scan.h"

namespace dk {

// The 32-bit accumulator of the size operation.
[[nodiscard]] constexpr std::uint32_t addSaturating(std::uint32_t total, std::uint64_t size) {
  const std::uint64_t sum = static_cast<std::uint64_t>(total) + size;
  return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

// The totals of every directory entry but "." and "..", in panel order.
// `mayEnter` tells which directories are walked into (empty: all). An
// interrupt key or a critical-error abort stops: entries already done keep
// their totals, the others their old size fields. True (and the panel's
// directory sizes known flag set) when all were done.
bool computeDirectorySizes(FileOpsEnvironment& env, PanelRecord& panel, const WalkGuard& mayEnter = {});

// Alt-F6: the computation on a shown file list under the " Tree " box.
// False when the panel is no shown file list.
bool directorySizesCommand(FileOpsEnvironment& env, PanelRecord& panel, const WalkGuard& mayEnter = {});

// Selects, in both panels, every file whose namesake in the other panel is
// missing or a directory, or older. Returns how many entries the rule
// picked; none shows " Compare " / "The two directories appear" / "to be
// identical.".
std::size_t compareDirectories(FileOpsEnvironment& env, PanelRecord& active, PanelRecord& passive);

}  // namespace dk

#pragma once
// Where the host keeps the tree file of a drive: in the root of a removable
// drive (as on a DOS diskette); for every other drive in the tree cache
// ($XDG_CACHE_HOME/dk/trees, default ~/.cache/dk/trees), in a directory
// named after the drive's host directory, so that DK never writes into "/"
// or into a user's data directories uninvited.

#include <functional>
#include <string>

#include "dk/platform/host/os_host.h"

namespace dk {

// $XDG_CACHE_HOME/dk/trees, else $HOME/.cache/dk/trees; "" when neither is set.
[[nodiscard]] std::string defaultTreeCacheDirectory();

// The DOS path of the tree file of a drive ("X:\TREEINFO.NCD" for a
// removable one). The cache directory is made when first needed; "" when it
// cannot be made or no drive reaches it (then the tree is scanned each time).
[[nodiscard]] std::function<std::string(char drive)> hostTreeFileLocator(HostOs& os, std::string cacheDirectory);

}  // namespace dk

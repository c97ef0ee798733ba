#pragma once
// The walk guard of the host: drive-wide walks do not go through a symbolic
// link into a directory, nor into a mounted pseudo file system (proc,
// sysfs, devtmpfs, devpts, cgroup, tracefs, debugfs and the like). The
// drive's own root is always walked.

#include "dk/fileops/file_operation.h"
#include "dk/platform/host/os_host.h"
#include "dk/tools/tree_scan.h"

namespace dk {

// The guard for walks on `os` (kept by reference). The pseudo file systems
// are the ones mounted when it is made.
[[nodiscard]] WalkGuard hostWalkGuard(HostOs& os);

}  // namespace dk

#pragma once
// Host files that are neither regular files nor directories: FIFOs,
// sockets and device nodes. Opening one can block (a FIFO without a writer)
// or fail oddly (a socket), and DOS has no such files: DK never reads them.

#include <sys/stat.h>

#include <string>

namespace dk::host {

// Whether `path` names a FIFO, socket or device node (a link counts as
// what it points to).
bool isSpecialFile(const std::string& path);
// After an open with O_NONBLOCK: a regular file is kept (true; O_NONBLOCK
// changes nothing for it), its status in `info` when asked for; anything
// else is closed and `fd` becomes -1.
bool keepRegularFile(int& fd, struct stat* info = nullptr);
// The whole text of a regular file; empty when there is none or `path`
// names anything else.
std::string regularFileText(const std::string& path);

}  // namespace dk::host

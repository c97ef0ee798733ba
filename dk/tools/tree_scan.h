#pragma once
// Scanning a drive's directory tree into the tree buffer, and what the scan
// and the save of the tree file show and ask on the way.

#include <cstdint>
#include <functional>
#include <string_view>

#include "dk/core/disk_call.h"
#include "dk/tools/tree_buffer.h"

namespace dk {

// The screen side of a scan: the progress box, the interrupt keys and the
// beep. TreeBoxes (tree_boxes.h) is the one on the program's screen.
class TreeScanScreen {
 public:
  virtual ~TreeScanScreen() = default;
  // Discards waiting interrupt keys (Esc, Ctrl-C, Ctrl-Break, F10); true
  // when one was waiting.
  virtual bool interruptKey() = 0;
  // " Tree " / "Scanning the directory" / "structure on drive X:" and the count.
  virtual void showScanning(char drive, std::size_t count) = 0;
  virtual void updateScanning(std::size_t count) = 0;
  // " Tree " / "Saving the" / "directory information...".
  virtual void showSaving() = 0;
  // Removes the box shown last.
  virtual void closeBox() = 0;
  virtual void beep() = 0;
};

// Whether a drive-wide walk may go into a directory (a DOS path without the
// trailing backslash, "C:\" for the root). Walks never go through a link into
// a directory nor into a pseudo file system; an empty guard lets every
// directory be walked.
using WalkGuard = std::function<bool(std::string_view directory)>;

struct TreeScanContext {
  DiskCall& disk;
  TreeScanScreen& screen;
  bool hidden_directories = false;  // option 262
  WalkGuard may_enter;
};

// The longest search path ("\DOCS\*.*", without the drive) that is searched.
inline constexpr std::size_t tree_search_path_limit = 68;
// From this count (the root included) the progress box is shown.
inline constexpr std::size_t tree_progress_from = 5;

// Scans drive `drive` ("C") into `tree`. Afterwards every pending flag is
// clear and tree.status tells whether the scan was complete, stopped by a
// critical-error abort or by an interrupt key.
void scanTree(const TreeScanContext& context, char drive, TreeBuffer& tree);

}  // namespace dk

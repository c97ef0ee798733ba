#pragma once
// Loading the tree of a drive (from TREEINFO.NCD when it passes every
// check, else by a scan), saving it after a complete scan, and invalidating
// the file when directories are created, renamed or removed.

#include <functional>
#include <string>
#include <string_view>

#include "dk/core/disk_call.h"
#include "dk/tools/tree_scan.h"

namespace dk {

// How the tree file of a drive is reached.
struct TreeFileAccess {
  DiskCall& disk;
  bool& critical_error_suppressed;  // set while the file is written
  std::function<void()> beep;
  // The file of a drive (the host keeps it in a cache, host_tree_file.h);
  // none: "X:\TREEINFO.NCD". A path of "" means the drive keeps no tree file.
  std::function<std::string(char drive)> file_path;

  [[nodiscard]] std::string pathFor(char drive) const;
};

struct TreeLoadContext {
  TreeFileAccess file;
  TreeScanScreen& screen;
  bool hidden_directories = false;  // option 262
  WalkGuard may_enter;
  // The diskette check of the drive's root; false when the user cancelled.
  std::function<bool(std::string_view path)> diskette_check;
};

enum class TreeSource : std::uint8_t {
  root_only,  // the diskette prompt was cancelled or the file could not be opened
  file,
  scanned,    // complete or partial: tree.status tells
};

// Builds the tree of `drive` in `tree`.
TreeSource loadTree(const TreeLoadContext& context, char drive, TreeBuffer& tree);

// After a scan: with status complete, a tree of fewer than 5 entries
// deletes the drive's file; a larger one is written unless an interrupt key
// is waiting (" Tree " / "Saving the" box). A partial tree is not saved.
void saveScannedTree(const TreeLoadContext& context, char drive, const TreeBuffer& tree);

// Destroys the magic of the tree file of the drive of `path` (its drive
// letter, else the current drive) by writing one zero byte at its start. A
// missing file leaves nothing to do; access denied or a short write beeps.
// Returns 83 after a critical-error abort.
DosError invalidateTreeFile(const TreeFileAccess& access, std::string_view path);

// What the commands that create, rename or remove directories call: the
// invalidation when the tree-file switch (option 271) is on.
DosError invalidateTreeFileAfterChange(const TreeFileAccess& access, std::uint8_t keepTreeFile,
                                       std::string_view path);

}  // namespace dk

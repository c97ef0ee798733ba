#pragma once
// The drive tree as the place the file commands work on: in a tree panel
// F5, F6, F7 and F8 take the directory under the tree cursor (the
// highlighted path of the program state) as their source or parent.

#include <string>
#include <string_view>

#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"

namespace dk {

// Whether the panel is switched on and shows the drive tree.
[[nodiscard]] inline bool showsTree(const PanelRecord& panel) {
  return panel.isVisible() && panel.mode() == panel_mode::tree;
}

// The highlighted path, upper case ("C:\DATA\OLD", the root "C:\"); empty
// before the tree was first drawn.
[[nodiscard]] std::string treePath(FileOpsEnvironment& env);
void setTreePath(FileOpsEnvironment& env, std::string_view path);
// The root of a drive ("C:\"), or no path at all: nothing to copy, rename
// or delete.
[[nodiscard]] inline bool isTreeRoot(std::string_view path) { return path.size() <= 3; }

// F6 in a tree panel: asks for a new name of the highlighted directory and
// renames it in place; the current directory and the highlighted path
// follow the new name.
bool renameInTree(FileOpsEnvironment& env, OperationState& state);

}  // namespace dk

#pragma once
// The panel commands that change what a panel shows: entering a directory,
// going to the parent and the root, re-reading, the selection keys.

#include "dk/panels/panel_selection.h"
#include "dk/panels/panels.h"

namespace dk {

// Ctrl-PgDn and Enter on a directory: the active panel enters the
// directory under its cursor; after "..", the cursor lands on the
// directory just left. False when nothing changed.
bool enterDirectory(Panels& panels);
// Ctrl-PgUp: enters ".." when it is the first entry of the active panel.
bool goToParent(Panels& panels);
// Ctrl-\: the root of the current drive, nothing carried over.
bool goToRoot(Panels& panels);
// Ctrl-R: a file list loses its selection (restore marks stay) and is read
// again from its first entry; a tree or info panel is shown again.
void reReadActive(Panels& panels);
// Insert: toggles the cursor entry, redraws it and the mini status, and
// with "Ins moves down" moves down. Returns false when the panel is not a
// visible file list.
bool insertKey(Panels& panels);
// Ctrl-M: restore selection in a visible file list.
bool restoreSelectionKey(Panels& panels);

}  // namespace dk

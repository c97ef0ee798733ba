#pragma once
// The commands of the panel-mode key table that act on the panels, and
// their registration under their command ids.

#include <optional>

#include "dk/core/command_registry.h"
#include "dk/panels/panel_context.h"

namespace dk {

namespace panel_command {
Continuation cursorUp(PanelContext& context);
Continuation cursorDown(PanelContext& context);
Continuation cursorLeft(PanelContext& context);
Continuation cursorRight(PanelContext& context);
Continuation pageUp(PanelContext& context);
Continuation pageDown(PanelContext& context);
Continuation firstEntry(PanelContext& context);
Continuation lastEntry(PanelContext& context);
Continuation insert(PanelContext& context);
Continuation selectGroup(PanelContext& context);
Continuation unselectGroup(PanelContext& context);
Continuation invertGroup(PanelContext& context);
Continuation switchPanels(PanelContext& context);
Continuation enter(PanelContext& context);
Continuation escape(PanelContext& context);
Continuation restoreSelection(PanelContext& context);
Continuation allPanelsOnOff(PanelContext& context);
Continuation passivePanelOnOff(PanelContext& context);
Continuation leftPanelOnOff(PanelContext& context);
Continuation rightPanelOnOff(PanelContext& context);
Continuation swapPanels(PanelContext& context);
Continuation keyBarOnOff(PanelContext& context);
Continuation reRead(PanelContext& context);
Continuation infoMode(PanelContext& context);
Continuation treeMode(PanelContext& context);
Continuation parentDirectory(PanelContext& context);
Continuation childDirectory(PanelContext& context);
Continuation rootDirectory(PanelContext& context);
Continuation quit(PanelContext& context);
Continuation leftDrive(PanelContext& context);
Continuation rightDrive(PanelContext& context);
Continuation delayedTreeAction(PanelContext& context);
}  // namespace panel_command

// Alt with a letter or digit on a file list starts the speed search: the key
// to handle next (the one that ended the search, or `key` itself when it
// starts none), or nothing when the search used the key up.
std::optional<KeyWord> speedSearchKey(PanelContext& context, KeyWord key);

// Adds the panel commands to the registry; they work on `context`, which
// outlives the registry.
void registerPanelCommands(CommandRegistry& registry, PanelContext& context);

}  // namespace dk

#pragma once
// The panel-mode key table of the main loop: key words and the commands they run.

#include "dk/data/command_ids.h"
#include "dk/data/key_table.h"

namespace dk {

[[nodiscard]] KeyTable<CommandId> panelModeKeys();

}  // namespace dk

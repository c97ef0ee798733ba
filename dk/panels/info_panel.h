#pragma once
// The info panel: facts about the current drive and directory.

#include "dk/panels/directory_reader.h"

namespace dk {

// The read of a mode-2 panel: free space, DIRINFO, volume label.
ReadResult readInfoPanel(PanelRecord& panel, PanelServices& services);

}  // namespace dk

#pragma once
// Reading a panel: the directory of a file-list panel, or the facts of an
// info panel; tree panels are read through the tree hook.

#include "dk/panels/panel_record.h"
#include "dk/panels/panel_services.h"

namespace dk {

enum class ReadResult : std::uint8_t { read, failed };

// Reads the panel in its mode. `sameDirectory`: the panel shows the same
// directory as before, so the cursor, the top and the marks are carried by
// name; otherwise only the restore marks are.
ReadResult readDirectory(PanelRecord& panel, bool sameDirectory, PanelServices& services);

// The file-list read alone (mode 0).
ReadResult readFileList(PanelRecord& panel, bool sameDirectory, PanelServices& services);

}  // namespace dk

#pragma once
// Key tables of the screen layer.

#include "dk/data/key_table.h"
#include "dk/screen/line_editor.h"

namespace dk {

[[nodiscard]] KeyTable<LineEditCommand> lineEditorKeys();

}  // namespace dk

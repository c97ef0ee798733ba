#pragma once
// What the viewer and the editor need from the rest of the program.

#include <functional>
#include <string_view>

#include "dk/core/os_services.h"
#include "dk/core/program_state.h"
#include "dk/screen/dialog.h"
#include "dk/screen/key_reader.h"
#include "dk/viewers/search_pattern.h"

namespace dk {

struct ViewerServices {
  ProgramState& state;
  OsServices& os;
  Dialogs& dialogs;  // boxes, the screen, keys (scripted in tests), the pointer
  KeyReader& keys;   // the interrupt keys
  SearchMemory& search;
  // The diskette check for the file's path: false when the user cancelled.
  // Empty: every drive passes.
  std::function<bool(std::string_view)> diskette_check{};

  [[nodiscard]] Screen& screen() const { return dialogs.boxes().screen(); }
};

}  // namespace dk

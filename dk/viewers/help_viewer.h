#pragma once
// The help window: F1 anywhere opens the page of the current help topic
// from DK.HLP over the screen; the user moves between the index and the
// topic pages and closes it with Esc, F10 or "[ Cancel ]".
//
// Help topic numbers: 0 the index, k entry k of the index (from 1),
// help_window_open while the window is open (F1 then does nothing).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/disk_call.h"
#include "dk/screen/dialog.h"
#include "dk/screen/mouse.h"

namespace dk {

inline constexpr std::uint8_t help_window_open = 0xFF;

struct HelpServices {
  Dialogs& dialogs;  // boxes, screen, key reading, the pointer
  Mouse& mouse;
  DiskCall& disk;
  // DOS directories (ending in "\") where DK.HLP is looked for, in order
  // (readOnlyFileDirectories).
  std::span<const std::string> directories;
  // The diskette check for the drive of a path; empty: always passes.
  std::function<bool(std::string_view path)> diskette_check;
};

// Opens the help window on `topic` and returns once it is closed, with the
// screen, the cursor position and the help topic number as they were.
// Nothing happens while help is open already.
void showHelp(HelpServices& services, int topic);
// The same on the current help topic number.
void openHelp(HelpServices& services);

}  // namespace dk

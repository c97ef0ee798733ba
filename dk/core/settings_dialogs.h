#pragma once
// The Options menu's "Configuration..." and "advanced Options..." dialogs on
// the program's options block.

#include <cstdint>

#include "dk/core/continuation.h"

namespace dk {

struct Program;

// The blank-delay radio button a stored delay opens with: the first of
// 40, 20, 5, 3, 1, Off whose value is not greater than the delay.
[[nodiscard]] int blankDelayChoice(std::uint8_t minutes);

Continuation configurationDialog(Program& program);
Continuation advancedOptionsDialog(Program& program);

}  // namespace dk

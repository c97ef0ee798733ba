#pragma once
// The two settings dialogs of the Options menu.

#include <array>
#include <cstdint>

#include "dk/data/dialog_template.h"

namespace dk::setup_dialogs {

// " Configuration ": variables 0 the colour set's radio word, 1 the blank
// delay's radio word, 2..8 the working bytes of the seven check boxes, 9..15
// the settings they stand for (Ins moves down, auto change directory, menu
// bar always visible, auto save setup, zooming boxes, left-handed mouse,
// fast mouse reset), 16 the chosen button.
extern const DialogTemplate configuration;
// The blank delays of the radio buttons, top to bottom (minutes).
inline constexpr std::array<std::uint8_t, 6> blank_delays{40, 20, 5, 3, 1, 0};

// " Advanced Options ": variables 0..5 the working bytes, 6..11 the settings
// (Alt alone selects menu, Escape toggles panels, alternative viewer,
// alternative editor, quick execute, clear keyboard buffer), 12 the chosen
// button.
extern const DialogTemplate advanced_options;

}  // namespace dk::setup_dialogs

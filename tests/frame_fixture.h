#pragma once
// A test frame on the simulated machine: the sim display and the sim DOS
// machine on one clock, the program state with the default options, and
// the screen, mouse and key reader over them.

#include <gtest/gtest.h>

#include "dk/core/default_options.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"
#include "dk/screen/key_bar.h"
#include "dk/screen/key_reader.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"

namespace dk::testing {

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    os.setTimeSource([this] { return clock.timeOfDay(); });
    state.options() = defaultOptions();
    state.options().screen_blank_delay = 0;
    state.transient.screen_rows = 25;
    (void)display.enterScreen();
    key_reader.hooks().show_key_bar = [this](int set) { key_bar.show(set); };
  }

  // Milliseconds from now on the shared clock.
  [[nodiscard]] std::uint64_t in(std::uint64_t milliseconds) const { return clock.now() + milliseconds; }

  SimClock clock{{8, 0, 0, 0}};
  SimDisplay display{clock, 50};
  SimOs os;
  ProgramState state;
  Screen screen{display, state};
  Mouse mouse{screen, os};
  KeyBar key_bar{screen};
  KeyReader key_reader{screen, mouse, os};
};

}  // namespace dk::testing

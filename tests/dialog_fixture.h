#pragma once
// A screen on the sim display with the box and dialog engines, and a key
// script that also keeps a picture of the screen buffer at every key read.

#include <memory>
#include <vector>

#include "dk/core/default_options.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"
#include "dk/screen/dialog.h"
#include "screen_picture.h"

namespace dk::testing {

struct DialogFixture {
  DialogFixture() {
    state->options() = defaultOptions();
    state->options().zooming_boxes = 0;
    (void)sim.enterScreen();
    fill(state->transient.screen_buffer, Cell{':', 0x1E});
    screen.showScreen();
    mouse.initialise();
  }
  // Keys the dialog reads in turn; Esc once they are used up.
  void script(std::vector<KeyWord> words) {
    keys_ = std::move(words);
    next_ = 0;
    seen.clear();
    contexts.clear();
  }
  DialogHooks scriptedHooks() {
    DialogHooks hooks;
    hooks.read_key = [this](std::uint8_t context) {
      contexts.push_back(context);
      seen.push_back(state->transient.screen_buffer);
      return next_ < keys_.size() ? keys_[next_++] : KeyWord{0x011B};
    };
    return hooks;
  }
  [[nodiscard]] std::size_t keysRead() const { return next_; }

  SimClock clock;
  SimDisplay sim{clock};
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
  Screen screen{sim, *state};
  SimOs os;
  Mouse mouse{screen, os};
  KeyReader keys{screen, mouse, os};
  Boxes boxes{screen};
  Dialogs dialogs{boxes, keys, mouse, scriptedHooks()};
  std::vector<CellBuffer> seen;
  std::vector<std::uint8_t> contexts;

 private:
  std::vector<KeyWord> keys_;
  std::size_t next_ = 0;
};

inline KeyWord typed(char c) { return static_cast<KeyWord>(static_cast<std::uint8_t>(c)); }

}  // namespace dk::testing

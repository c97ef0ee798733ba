#pragma once
// The host DOS services with drive D: mapped to a directory, under the
// simulated display with the box and dialog engines, and keys read from a
// script (Esc once it is used up); the moment of every key read is kept.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host_drive.h"
#include "dk/core/default_options.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/screen/dialog.h"
#include "dk/viewers/search_pattern.h"

namespace dk::bench {

struct ScriptedScreen {
  using Clock = std::chrono::steady_clock;

  explicit ScriptedScreen(const std::string& directory) : os(std::make_unique<HostOs>(settingsFor(directory))) {
    state->options() = defaultOptions();
    state->options().zooming_boxes = 0;
    state->transient.screen_rows = 25;
    (void)display.enterScreen();
    DialogHooks hooks;
    hooks.read_key = [this](std::uint8_t) {
      reads.push_back(Clock::now());
      return next < keys.size() ? keys[next++] : KeyWord{0x011B};
    };
    dialogs.setHooks(hooks);
  }
  void script(std::vector<KeyWord> words) {
    keys = std::move(words);
    next = 0;
    reads.clear();
  }
  // Seconds between two key reads.
  [[nodiscard]] double seconds(std::size_t from, std::size_t to) const {
    return std::chrono::duration<double>(reads.at(to) - reads.at(from)).count();
  }

  SimClock clock;
  SimDisplay display{clock};
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
  Screen screen{display, *state};
  std::unique_ptr<HostOs> os;
  Mouse mouse{screen, *os};
  KeyReader key_reader{screen, mouse, *os};
  Boxes boxes{screen};
  Dialogs dialogs{boxes, key_reader, mouse};
  SearchMemory search;
  std::vector<KeyWord> keys;
  std::size_t next = 0;
  std::vector<Clock::time_point> reads;
};

}  // namespace dk::bench

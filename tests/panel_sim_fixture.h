#pragma once
// A pair of panels on the simulated machine and display, with the default
// options: what panel tests that draw and navigate start from.

#include <string>
#include <vector>

#include "dk/data/default_options.h"
#include "dk/panels/panels.h"
#include "dk/platform/sim/sim_display.h"
#include "sim_fixture.h"

namespace dk::testing {

class PanelsOnSim : public SimMachineTest {
 protected:
  SimClock clock;
  SimDisplay display{clock, 50};
  ProgramState state;
  Screen screen{display, state};
  std::unique_ptr<Panels> panels;

  PanelsOnSim() {
    state.options() = defaultOptions();
    state.transient.screen_rows = 25;
    state.transient.country = os.countryInfo();
    for (int i = 0; i < 128; ++i) {
      state.transient.upper_case[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + i);
      state.transient.lower_case[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + i);
    }
    state.carryOver().extension_text[0] = 26;
    state.carryOver().selection_mask.assign("*.*");
    (void)display.enterScreen();
    panels = std::make_unique<Panels>(state, os, screen);
    for (PanelRecord* panel : {&panels->left(), &panels->right()}) {
      panel->settings() = defaultPanelSettings();
      panel->setPath("C:\\");
    }
    panels->left().settings().visible = 0;
  }

  PanelRecord& active() { return panels->active(); }
  std::vector<std::string> names(const PanelRecord& panel) const {
    std::vector<std::string> out;
    for (const FileEntry& e : panel.shownEntries()) out.emplace_back(e.nameView());
    return out;
  }
  std::string cursorName(const PanelRecord& panel) const {
    const FileEntry* e = panel.cursorEntry();
    return e == nullptr ? std::string() : std::string(e->nameView());
  }
  void startIn(const std::string& path) {
    ASSERT_EQ(os.changeDirectory(path), dos_error::none);
    for (PanelRecord* panel : {&panels->left(), &panels->right()}) {
      panel->setPath(path);
      panel->reread_needed = 1;
    }
    panels->refresh();
    screen.showScreen();
  }
};

}  // namespace dk::testing

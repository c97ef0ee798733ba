#pragma once
// A pair of panels on the simulated machine and display, with the default
// options: what panel tests that draw and navigate start from. PanelsOnSim
// has the panels alone (the disk calls without prompts); ProgramOnSim has
// the whole program around them, as the main loop sees it.

#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "dk/core/disk_call.h"
#include "dk/core/main_loop.h"
#include "dk/core/program.h"
#include "dk/core/default_options.h"
#include "dk/panels/panels.h"
#include "dk/platform/sim/sim_display.h"
#include "sim_fixture.h"

namespace dk::testing {

// The state panel tests start from: the default options, 25 rows, the
// country of the machine, case tables that map 80h-FFh to themselves.
inline void setUpPanelState(ProgramState& state, OsServices& os) {
  state.options() = defaultOptions();
  state.transient.screen_rows = 25;
  state.transient.country = os.countryInfo();
  for (int i = 0; i < 128; ++i) {
    state.transient.upper_case[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + i);
    state.transient.lower_case[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + i);
  }
  state.carryOver().extension_text[0] = 26;
  state.carryOver().selection_mask.assign("*.*");
}

// The right panel alone shown, both on C:\ with the default settings.
inline void setUpPanels(Panels& panels) {
  for (PanelRecord* panel : {&panels.left(), &panels.right()}) {
    panel->settings() = defaultPanelSettings();
    panel->setPath("C:\\");
  }
  panels.left().settings().visible = 0;
}

inline std::vector<std::string> entryNames(const PanelRecord& panel) {
  std::vector<std::string> out;
  for (const FileEntry& e : panel.shownEntries()) out.emplace_back(e.nameView());
  return out;
}

inline std::string cursorNameOf(const PanelRecord& panel) {
  const FileEntry* e = panel.cursorEntry();
  return e == nullptr ? std::string() : std::string(e->nameView());
}

// Both panels on `path`, the current directory, read and shown.
inline void startPanelsIn(Panels& panels, OsServices& os, const std::string& path) {
  ASSERT_EQ(os.changeDirectory(path), dos_error::none);
  for (PanelRecord* panel : {&panels.left(), &panels.right()}) {
    panel->setPath(path);
    panel->reread_needed = 1;
  }
  panels.refresh();
  panels.screen().showScreen();
}

// What the drive retry prompt was asked; it always gives up. The diskette
// check lets every access go on.
struct RecordedDrivePrompts final : DrivePrompts {
  std::vector<char> asked;
  bool disketteCheck(std::string_view) override { return true; }
  char driveRetryPrompt(char letter) override {
    asked.push_back(letter);
    return 0;
  }
};

// Panels over the DOS services of a machine, on the simulated display.
class PanelParts {
 public:
  explicit PanelParts(OsServices& dos) : dos_(dos) {
    setUpPanelState(state, dos);
    (void)display.enterScreen();
    panels = std::make_unique<Panels>(state, disk, screen);
    setUpPanels(*panels);
  }


 private:
  OsServices& dos_;

 public:
  SimClock clock;
  SimDisplay display{clock, 50};
  ProgramState state;
  Screen screen{display, state};
  DiskCall disk{dos_, state.transient};
  std::unique_ptr<Panels> panels;

  PanelRecord& active() { return panels->active(); }
  std::vector<std::string> names(const PanelRecord& panel) const { return entryNames(panel); }
  std::string cursorName(const PanelRecord& panel) const { return cursorNameOf(panel); }
  void startIn(const std::string& path) { startPanelsIn(*panels, dos_, path); }
};

class PanelsOnSim : public SimMachineTest, public PanelParts {
 protected:
  PanelsOnSim() : PanelParts(os) {}
};

class ProgramOnSim : public SimMachineTest {
 protected:
  SimClock clock;
  SimDisplay display{clock, 50};
  Program program{os, display};
  ProgramState& state = program.state;
  Screen& screen = program.screen;
  Panels* const panels = &program.panels;

  ProgramOnSim() {
    setUpPanelState(state, os);
    (void)display.enterScreen();
    panels->setActive(state.options().right_panel_active != 0);
    setUpPanels(*panels);
  }

  PanelRecord& active() { return panels->active(); }
  std::string cursorName(const PanelRecord& panel) const { return cursorNameOf(panel); }
  void startIn(const std::string& path) { startPanelsIn(*panels, os, path); }
  // What tests of the main loop start from: no clock, zooming boxes or
  // screen blanker, the command line on row 23.
  void quietMainLoop() {
    state.options().zooming_boxes = 0;
    state.options().clock = 0;
    state.options().screen_blank_delay = 0;
    state.transient.command_line_row = 23;
  }
};

// The program with its main loop, without the clock, zooming boxes and the
// screen blanker, the command line on row 23.
class MainLoopOnSim : public ProgramOnSim {
 protected:
  MainLoopOnSim() {
    quietMainLoop();
    program.mouse.initialise();
  }
  // Runs the loop over the keys, 60 ms apart (none is waiting while a
  // command polls the keyboard), then F10 and Yes.
  Continuation runTimedKeys(std::initializer_list<KeyWord> keys) {
    std::uint64_t moment = std::max(display.scriptEnd(), clock.now());
    for (KeyWord k : keys) display.keyAt(moment += 60, k);
    display.keyAt(moment += 60, keys::f10);
    display.keyAt(moment += 60, keys::enter);
    return loop.run();
  }
  MainLoop loop{program};
};

}  // namespace dk::testing

#pragma once
// File operations on the simulated machine and display: the dialog engine
// answers from a key script (each key may first change the machine, as a
// user swapping diskettes would), every screen shown at a key read is kept
// as text, and the panels are built from what the machine holds.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dk/core/default_options.h"
#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/screen/dialog.h"
#include "sim_fixture.h"

namespace dk::testing {

inline KeyWord letter(char c) { return static_cast<KeyWord>(static_cast<std::uint8_t>(c)); }
inline constexpr KeyWord enter_key = 0x1C0D;
inline constexpr KeyWord escape_key = 0x011B;

struct Step {
  KeyWord key = escape_key;
  std::function<void()> before;
};

// The screen as 80-column text lines joined by newlines.
inline std::string screenText(const CellBuffer& buffer, int rows) {
  std::string out;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < screen_columns; ++c) out += static_cast<char>(buffer.at(c, r).character);
    out += '\n';
  }
  return out;
}

template <class Machine>
struct FileOpsBench {
  explicit FileOpsBench(Machine& m) : machine(m) {
    state->options() = defaultOptions();
    state->options().zooming_boxes = 0;
    state->transient.work_buffer.resize(64 * 1024);
    (void)display.enterScreen();
    screen.showScreen();
    mouse.initialise();
  }

  // Keys in turn; Esc once they are used up.
  void script(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
  }
  void keys(std::vector<KeyWord> words) {
    std::vector<Step> steps;
    for (KeyWord k : words) steps.push_back(Step{k, {}});
    script(std::move(steps));
  }
  [[nodiscard]] std::size_t keysRead() const { return next_; }
  // Screens shown at key reads that contain `text`.
  [[nodiscard]] int shown(std::string_view text) const {
    int count = 0;
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) ++count;
    return count;
  }

  // A panel on `path` holding what the machine has there (".." first outside the root).
  PanelRecord panelOn(const std::string& path) {
    PanelRecord panel;
    panel.settings().visible = 1;
    panel.settings().mode = 0;
    panel.setPath(path);
    if (path.size() > 3) {
      FileEntry parent;
      parent.setName("..");
      parent.attributes = attribute::directory;
      panel.entries.push_back(parent);
    }
    for (const FindRecord& r : findAll(machine.dos(), joinMask(path), 0x37)) {
      const std::string name(r.name.data());
      if (name == "." || name == "..") continue;
      FileEntry e;
      std::string shownName = name;
      if ((r.attribute & attribute::directory) == 0)
        for (char& c : shownName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      e.setName(shownName);
      e.attributes = r.attribute;
      e.size = r.size;
      panel.entries.push_back(e);
    }
    panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());
    panel.head.cursor = 0;
    panel.reread_needed = 0;
    return panel;
  }
  static std::string cursorName(const PanelRecord& panel) {
    const FileEntry* e = panel.cursorEntry();
    return e == nullptr ? std::string() : std::string(e->nameView());
  }
  static std::string joinMask(const std::string& path) {
    return path.back() == '\\' ? path + "*.*" : path + "\\*.*";
  }
  static void select(PanelRecord& panel, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
      auto at = findEntryByName(panel, n);
      ASSERT_TRUE(at.has_value()) << n;
      panel.entries[*at].attributes |= 0x40;
    }
  }
  static void cursorOn(PanelRecord& panel, std::string_view name) {
    auto at = findEntryByName(panel, name);
    ASSERT_TRUE(at.has_value()) << name;
    panel.head.cursor = static_cast<std::uint16_t>(*at);
  }

  Machine& machine;
  SimClock clock;
  SimDisplay display{clock};
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
  Screen screen{display, *state};
  SimOs input_os;  // the key reader's machine (time, idle calls)
  Mouse mouse{screen, input_os};
  KeyReader key_reader{screen, mouse, input_os};
  Boxes boxes{screen};
  Dialogs dialogs{boxes, key_reader, mouse, hooks()};
  FileOpsEnvironment env{machine.dos(), *state, dialogs};
  std::vector<std::string> screens;

 private:
  DialogHooks hooks() {
    DialogHooks h;
    h.read_key = [this](std::uint8_t) {
      screens.push_back(screenText(state->transient.screen_buffer, 25));
      if (next_ >= steps_.size()) return escape_key;
      Step& step = steps_[next_++];
      if (step.before) step.before();
      return step.key;
    };
    return h;
  }
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace dk::testing

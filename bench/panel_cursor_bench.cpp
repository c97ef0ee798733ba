// A cursor move and a one-entry scroll in a full 50-row panel: the time and
// the cells sent.

#include <benchmark/benchmark.h>

#include "dk/core/default_options.h"
#include "dk/panels/panels.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"

namespace dk {
namespace {

struct Desk {
  SimOs os;
  SimClock clock;
  SimDisplay display{clock, 50};
  ProgramState state;
  Screen screen{display, state};
  DiskCall disk{os, state.transient};
  std::unique_ptr<Panels> panels;

  explicit Desk(std::uint8_t format) {
    state.options() = defaultOptions();
    state.transient.screen_rows = 50;
    display.setSmallFont(true);
    (void)display.enterScreen();
    for (int i = 0; i < 400; ++i) os.addFile("C:\\F" + std::to_string(i) + ".TXT", "x");
    panels = std::make_unique<Panels>(state, disk, screen);
    for (PanelRecord* panel : {&panels->left(), &panels->right()}) {
      panel->settings() = defaultPanelSettings();
      panel->settings().format = format;
      panel->setPath("C:\\");
    }
    panels->refresh();
    panels->drawBoth();
    screen.showScreen();
  }
};

void cursorMove(benchmark::State& state) {
  Desk desk(static_cast<std::uint8_t>(state.range(0)));
  PanelRecord& panel = desk.panels->active();
  long sentBefore = desk.display.cellsSent();
  long moves = 0;
  for (auto _ : state) {
    desk.panels->moveKey(panel, (moves & 1) == 0 ? MoveKey::down : MoveKey::up);
    ++moves;
  }
  state.counters["cells_sent_per_move"] =
      static_cast<double>(desk.display.cellsSent() - sentBefore) / static_cast<double>(moves);
}
BENCHMARK(cursorMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window moves by one entry (Up on the top row, Down on the bottom one):
// the entry area is drawn again and the cells that changed are sent.
void scrollByOne(benchmark::State& state) {
  Desk desk(static_cast<std::uint8_t>(state.range(0)));
  PanelRecord& panel = desk.panels->active();
  desk.panels->applyMove(panel, {100, 100});
  long sentBefore = desk.display.cellsSent();
  long moves = 0;
  for (auto _ : state) {
    const int at = (moves & 1) == 0 ? 99 : 100;
    desk.panels->applyMove(panel, {at, at});
    ++moves;
  }
  if (panel.head.top != 100 && panel.head.top != 99) state.SkipWithError("the window did not move by one");
  state.counters["cells_sent_per_move"] =
      static_cast<double>(desk.display.cellsSent() - sentBefore) / static_cast<double>(moves);
}
BENCHMARK(scrollByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dk

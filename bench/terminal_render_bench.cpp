// Terminal output speed: a full 80 x 50 frame, and one changed cell after a
// full frame (alone, and found by comparing the whole screen), through the
// renderer and through the display on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "dk/platform/host/terminal_display.h"
#include "dk/platform/host/terminal_renderer.h"

namespace dk {
namespace {

// A busy screen: colour changes every few cells, box glyphs and text.
CellBuffer busyFrame() {
  CellBuffer b;
  for (int r = 0; r < max_screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c) {
      const auto ch = static_cast<std::uint8_t>(c % 13 == 0 ? 0xB3 : (r == 0 || r == 49) ? 0xCD : 'a' + (c + r) % 26);
      const auto attribute = static_cast<std::uint8_t>(c / 6 % 3 == 0 ? 0x1F : c / 6 % 3 == 1 ? 0x1B : 0x30);
      b.at(c, r) = {ch, attribute};
    }
  return b;
}

// A different glyph and colour than the cell had.
void change(Cell& cell) {
  cell = cell.attribute == 0x4E ? Cell{0xB1, 0x1F} : Cell{0xB0, 0x4E};
}

void putAll(TerminalRenderer& renderer, const CellBuffer& b) {
  for (int r = 0; r < max_screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c) renderer.put(c, r, b.at(c, r));
}

void BM_FullFrame80x50(benchmark::State& state) {
  TerminalRenderer renderer;
  renderer.setTerminalSize(80, 50);
  const CellBuffer frame = busyFrame();
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.invalidate();
    putAll(renderer, frame);
    renderer.setCursor(10, 48, true, 0x0607);
    bytes = renderer.finish().size();
    benchmark::DoNotOptimize(renderer.finish().data());
    renderer.clear();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullFrame80x50);

// `whole_screen`: the caller shows all 50 rows and the renderer finds the one
// change; otherwise it shows the one-cell rectangle.
void oneCellChange(benchmark::State& state, bool whole_screen) {
  TerminalRenderer renderer;
  renderer.setTerminalSize(80, 50);
  CellBuffer frame = busyFrame();
  putAll(renderer, frame);
  renderer.setCursor(10, 48, true, 0x0607);
  (void)renderer.finish();
  renderer.clear();
  std::size_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    const int column = 7 + n % 60;
    const int row = 3 + n / 60 % 40;
    ++n;
    change(frame.at(column, row));
    if (whole_screen)
      for (int r = 0; r < max_screen_rows; ++r) renderer.putRow(r, 0, screen_columns, frame.row(r));
    else
      renderer.put(column, row, frame.at(column, row));
    bytes = renderer.finish().size();
    benchmark::DoNotOptimize(renderer.finish().data());
    renderer.clear();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_OneCellChange(benchmark::State& state) { oneCellChange(state, false); }
void BM_OneCellChangeFoundInWholeScreen(benchmark::State& state) { oneCellChange(state, true); }
BENCHMARK(BM_OneCellChange);
BENCHMARK(BM_OneCellChangeFoundInWholeScreen);

enum class PtyCase : std::uint8_t { one_cell, whole_screen_one_change, full_frame };

// The whole path on a pseudo-terminal whose other side is read by a thread:
// showCells of one changed cell (as its rectangle, or the whole screen shown
// with one change), or of a full frame in which every cell changed, each
// including the write.
void showCellsOnPty(benchmark::State& state, PtyCase what) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 50;
  ::ioctl(slave, TIOCSWINSZ, &size);
  std::atomic<bool> done{false};
  std::atomic<long> received{0};
  std::thread drain([&] {
    char bytes[65536];
    pollfd fd{master, POLLIN, 0};
    while (!done) {
      if (::poll(&fd, 1, 20) > 0) {
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n > 0) received += n;
      }
    }
  });
  {
    TerminalDisplay display(slave, slave);
    if (display.enterScreen() != ScreenStatus::ready) {
      state.SkipWithError("display not ready");
    } else {
      display.setSmallFont(true);
      CellBuffer frame = busyFrame();
      CellBuffer other = frame;
      for (Cell& cell : other.cells()) change(cell);
      display.showCells(frame, {0, 0, 80, 50});
      ::usleep(50000);
      const long before = received;
      int n = 0;
      for (auto _ : state) {
        const int column = 7 + n % 60;
        const int row = 3 + n / 60 % 40;
        ++n;
        switch (what) {
          case PtyCase::one_cell:
            change(frame.at(column, row));
            display.showCells(frame, {column, row, 1, 1});
            break;
          case PtyCase::whole_screen_one_change:
            change(frame.at(column, row));
            display.showCells(frame, {0, 0, 80, 50});
            break;
          case PtyCase::full_frame: display.showCells(n % 2 ? other : frame, {0, 0, 80, 50}); break;
        }
      }
      ::usleep(50000);
      state.counters["bytes_per_show"] = static_cast<double>(received - before) / static_cast<double>(n);
      display.leaveScreen();
    }
  }
  done = true;
  drain.join();
  ::close(slave);
  ::close(master);
}
void BM_ShowCellsOneCellOnPty(benchmark::State& state) { showCellsOnPty(state, PtyCase::one_cell); }
void BM_ShowCellsWholeScreenOneChangeOnPty(benchmark::State& state) {
  showCellsOnPty(state, PtyCase::whole_screen_one_change);
}
void BM_ShowCellsFullFrameOnPty(benchmark::State& state) { showCellsOnPty(state, PtyCase::full_frame); }
BENCHMARK(BM_ShowCellsOneCellOnPty);
BENCHMARK(BM_ShowCellsWholeScreenOneChangeOnPty);
BENCHMARK(BM_ShowCellsFullFrameOnPty);

}  // namespace
}  // namespace dk

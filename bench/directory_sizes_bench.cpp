// Directory sizes of a drive mapped to a real tree (default /usr/share/doc,
// or $DK_SIZES_BENCH_DIR): the totals of every directory of its root, as
// Alt-F6 computes them, against `du -sb` of the same directories in the same
// run. Goal: no slower than du. "cold" uses a fresh DOS view of the drive
// (every name seen for the first time), "warm" one kept from the run before.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dk/core/default_options.h"
#include "dk/fileops/file_operation.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"
#include "dk/tools/directory_sizes.h"
#include "dk/tools/host/host_walk_guard.h"
#include "host_drive.h"

extern char** environ;

namespace {

std::string sizesDirectory() {
  const char* given = std::getenv("DK_SIZES_BENCH_DIR");
  return given != nullptr && *given != 0 ? given : "/usr/share/doc";
}

// The parts a file operation needs besides the drive: a screen and dialogs
// that are never shown.
struct Frame {
  dk::SimClock clock;
  dk::SimDisplay display{clock};
  std::unique_ptr<dk::ProgramState> state = [] {
    auto s = std::make_unique<dk::ProgramState>();
    s->options() = dk::defaultOptions();
    return s;
  }();
  dk::Screen screen{display, *state};
  dk::SimOs input_os;
  dk::Mouse mouse{screen, input_os};
  dk::KeyReader key_reader{screen, mouse, input_os};
  dk::Boxes boxes{screen};
  dk::Dialogs dialogs{boxes, key_reader, mouse};
};

// The root panel of D:, as DK reads it; with `names`, the host paths of its
// directories too (for du).
dk::PanelRecord rootPanel(dk::OsServices& os, std::vector<std::string>* names = nullptr) {
  dk::PanelRecord panel;
  panel.settings().visible = 1;
  panel.setPath("D:\\");
  dk::FindRecord record;
  if (names != nullptr) names->clear();
  for (auto e = os.findFirst("D:\\*.*", 0x37, record); e == dk::dos_error::none; e = os.findNext(record)) {
    dk::FileEntry entry;
    entry.setName(record.name.data());
    entry.attributes = record.attribute;
    panel.entries.push_back(entry);
    if (names != nullptr && (record.attribute & dk::attribute::directory) != 0) {
      auto host = static_cast<dk::HostOs&>(os).hostPathOf(std::string("D:\\") + record.name.data());
      if (host.ok()) names->push_back(host.value);
    }
  }
  panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());
  return panel;
}

// Alt-F6 on the panel: the totals of its directories.
std::uint64_t sizesOf(dk::HostOs& os, Frame& frame, dk::PanelRecord& panel, std::size_t& directories) {
  dk::FileOpsEnvironment env(os, *frame.state, frame.dialogs);
  dk::computeDirectorySizes(env, panel, dk::hostWalkGuard(os));
  std::uint64_t total = 0;
  directories = 0;
  for (const dk::FileEntry& e : panel.shownEntries())
    if (e.isDirectory()) total += e.size, ++directories;
  return total;
}

// The panel read, then Alt-F6.
std::uint64_t computeOnce(dk::HostOs& os, Frame& frame, std::size_t& directories) {
  dk::PanelRecord panel = rootPanel(os);
  return sizesOf(os, frame, panel, directories);
}

// A fresh view per run; the view before is ended outside the time taken
// unless `teardown` (closing its watches waits for the kernel, about 16 ms,
// which DK does once, when it ends).
void directorySizesCold(benchmark::State& state, bool teardown) {
  Frame frame;
  std::size_t directories = 0;
  std::uint64_t total = 0;
  std::optional<dk::HostOs> os;
  for (auto _ : state) {
    if (!teardown) state.PauseTiming();
    os.reset();
    if (!teardown) state.ResumeTiming();
    os.emplace(dk::bench::settingsFor(sizesDirectory()));
    total = computeOnce(*os, frame, directories);
  }
  state.counters["directories"] = static_cast<double>(directories);
  state.counters["bytes"] = static_cast<double>(total);
}
void BM_DirectorySizesCold(benchmark::State& state) { directorySizesCold(state, false); }
void BM_DirectorySizesColdWithTeardown(benchmark::State& state) { directorySizesCold(state, true); }

// Alt-F6 alone, cold: the fresh view made and the root panel read before the
// time is taken, as a user sees the panel before pressing the key.
void BM_DirectorySizesColdShownPanel(benchmark::State& state) {
  Frame frame;
  std::size_t directories = 0;
  std::uint64_t total = 0;
  std::optional<dk::HostOs> os;
  for (auto _ : state) {
    state.PauseTiming();
    os.reset();
    os.emplace(dk::bench::settingsFor(sizesDirectory()));
    dk::PanelRecord panel = rootPanel(*os);
    state.ResumeTiming();
    total = sizesOf(*os, frame, panel, directories);
  }
  state.counters["directories"] = static_cast<double>(directories);
  state.counters["bytes"] = static_cast<double>(total);
}

void BM_DirectorySizesWarm(benchmark::State& state) {
  Frame frame;
  dk::HostOs os(dk::bench::settingsFor(sizesDirectory()));
  std::size_t directories = 0;
  std::uint64_t total = computeOnce(os, frame, directories);
  for (auto _ : state) total = computeOnce(os, frame, directories);
  state.counters["directories"] = static_cast<double>(directories);
  state.counters["bytes"] = static_cast<double>(total);
}

// du -sb over the same directories of the root.
void BM_DuSb(benchmark::State& state) {
  dk::HostOs os(dk::bench::settingsFor(sizesDirectory()));
  std::vector<std::string> names;
  (void)rootPanel(os, &names);
  std::vector<const char*> argv = {"du", "-sb"};
  for (const auto& n : names) argv.push_back(n.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "du", &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) {
      state.SkipWithError("du could not be started");
      break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["directories"] = static_cast<double>(names.size());
}

}  // namespace

BENCHMARK(BM_DirectorySizesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectorySizesColdWithTeardown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectorySizesColdShownPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectorySizesWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuSb)->Unit(benchmark::kMillisecond);

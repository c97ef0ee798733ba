// Find file over /usr (C: = "/", searching from \USR) with the host DOS
// services, against the peer tools over the same tree in the same run:
//   names:            "\USR\README"  against  find /usr -iname 'README*'
//   names + contents: "\USR\README" containing "license"
//                     against  grep -rli license /usr --include='README*'
// Another tree with $DK_FIND_BENCH_DIR (mapped as C:\ and searched from its
// root). The counter first_ms is the time from the start of the search to
// the first result in the list.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dk/core/default_options.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"
#include "dk/screen/dialog.h"
#include "dk/tools/find_file_search.h"
#include "dk/tools/host/host_walk_guard.h"
#include "host_machine.h"

// Measures DK's file search over a real directory tree, beside find and grep run as child
// processes on the same tree. treeRoot() picks the tree for both sides and settings() makes it
// reachable through C:. findFile() splits the name into starting directories and a mask once, then
// runs a new search over them in each iteration. The contents case differs from the names case
// only in the text patterns passed to the search.
extern char** environ;

namespace {

constexpr const char* pattern = "README";
constexpr const char* text = "license";

std::string treeRoot() {
  const char* given = std::getenv("DK_FIND_BENCH_DIR");
  return given != nullptr && *given != 0 ? given : "/usr";
}

dk::HostSettings settings() {
  dk::HostSettings s;
  dk::DriveMapping c;
  c.host_root = treeRoot() == "/usr" ? "/" : treeRoot();
  c.kind = dk::OsServices::DriveKind::fixed;
  s.drives.set(2, c);
  s.working_directory = c.host_root;
  s.environment = {"COMSPEC=/bin/sh"};
  return s;
}

struct Machine : dk::bench::HostMachine {
  Machine() : HostMachine(settings(), 64u << 20) {}
};

void findFile(benchmark::State& state, bool contents) {
  Machine m;
  const std::string nameText = std::string(treeRoot() == "/usr" ? "C:\\USR\\" : "C:\\") + pattern;
  const dk::FindFileStart start = dk::findFileStart(m.env.disk(), nameText);
  const dk::SearchPatterns patterns = dk::compileSearchPattern(text, false, dk::identityCaseTable());
  std::uint32_t found = 0;
  double first = 0;
  for (auto _ : state) {
    // Built anew over the same work buffer, so results do not pile up from one iteration to the
    // next.
    dk::FoundList list(std::span<std::uint8_t>(m.state->transient.work_buffer));
    const auto began = std::chrono::steady_clock::now();
    bool seen = false;
    dk::FindFileSearch search{m.env, list, dk::findFileMask(start.pattern), contents ? &patterns : nullptr,
                              dk::hostWalkGuard(m.os), {}};
    // Only an iteration's first result takes the time. The counter therefore shows the last
    // iteration's value, or 0 if nothing is ever found.
    search.progress.added = [&] {
      if (seen) return;
      seen = true;
      first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    };
    for (const auto& directory : start.directories) search.run(directory);
    if (search.end != dk::SearchEnd::complete) state.SkipWithError("the search stopped");
    found = search.found;
  }
  state.counters["found"] = found;
  state.counters["first_ms"] = first;
}

void BM_FindFileNames(benchmark::State& state) { findFile(state, false); }
void BM_FindFileContents(benchmark::State& state) { findFile(state, true); }

void run(benchmark::State& state, std::vector<std::string> arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Messages about directories that cannot be read are dropped along with the results.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("the peer could not be started");
      break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_FindIname(benchmark::State& state) {
  // No shell is involved, so the star reaches find unexpanded.
  run(state, {"find", treeRoot(), "-iname", std::string(pattern) + "*"});
}
void BM_GrepRli(benchmark::State& state) {
  run(state, {"grep", "-rli", text, treeRoot(), "--include=" + std::string(pattern) + "*"});
}

}  // namespace

BENCHMARK(BM_FindFileNames)->Unit(benchmark::kMillisecond);
// The work happens in a child process, whose CPU time is not this process's own. Wall time is what
// makes the figure and the number of iterations follow the tool's real duration.
BENCHMARK(BM_FindIname)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindFileContents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepRli)->Unit(benchmark::kMillisecond)->UseRealTime();

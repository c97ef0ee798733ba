// Scanning the directory tree of a drive mapped to a real tree of about 500
// directories (default /usr/share/icons, or $DK_TREE_BENCH_DIR), against
// `find DIR -maxdepth N -type d > /dev/null` over the same directories in the
// same run (N the depth of the tree). Goal: the scan is no slower than find.
// "cold" scans with a fresh DOS view of the drive (every name seen for the
// first time), "warm" with one kept from the scan before.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "dk/core/disk_call.h"
#include "dk/platform/host/os_host.h"
#include "host_drive.h"
#include "dk/tools/host/host_walk_guard.h"
#include "dk/tools/tree_scan.h"

extern char** environ;

namespace {

std::string treeDirectory() {
  const char* given = std::getenv("DK_TREE_BENCH_DIR");
  return given != nullptr && *given != 0 ? given : "/usr/share/icons";
}

struct Shape {
  int directories = 1;  // the root included
  int depth = 0;
};

// The directories a scan takes: no links, no names starting with ".".
Shape shapeOf(const std::string& root) {
  Shape shape;
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->path().filename().string().starts_with(".")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_directory(ignored) || it->is_symlink(ignored)) continue;
    ++shape.directories;
    shape.depth = std::max(shape.depth, it.depth() + 1);
  }
  return shape;
}

class NoScreen final : public dk::TreeScanScreen {
 public:
  bool interruptKey() override { return false; }
  void showScanning(char, std::size_t) override {}
  void updateScanning(std::size_t) override {}
  void showSaving() override {}
  void closeBox() override {}
  void beep() override {}
};

using dk::bench::settingsFor;

int scanOnce(dk::HostOs& os, bool guarded = true) {
  std::uint8_t happened = 0;
  dk::DiskCall disk(os, happened);
  NoScreen screen;
  dk::TreeBuffer tree;
  scanTree(dk::TreeScanContext{disk, screen, false, guarded ? dk::hostWalkGuard(os) : dk::WalkGuard{}}, 'D', tree);
  return tree.count;
}

void checkCount(benchmark::State& state, int count, const Shape& shape) {
  if (count != shape.directories) state.SkipWithError("the scan did not find every directory");
  state.counters["directories"] = count;
}

// A fresh view per scan. Ending a view closes its watches of the listings
// kept, and the kernel waits for a grace period then (about 16 ms): DK does
// that once, when it ends. `teardown` counts it in; otherwise the view before
// is ended outside the time taken.
void treeScanCold(benchmark::State& state, bool teardown) {
  const std::string root = treeDirectory();
  const Shape shape = shapeOf(root);
  int count = 0;
  std::optional<dk::HostOs> os;
  for (auto _ : state) {
    if (!teardown) state.PauseTiming();
    os.reset();
    if (!teardown) state.ResumeTiming();
    os.emplace(settingsFor(root));
    count = scanOnce(*os);
  }
  checkCount(state, count, shape);
}
void BM_TreeScanCold(benchmark::State& state) { treeScanCold(state, false); }
void BM_TreeScanColdWithTeardown(benchmark::State& state) { treeScanCold(state, true); }

void BM_TreeScanWarm(benchmark::State& state) {
  const std::string root = treeDirectory();
  const Shape shape = shapeOf(root);
  dk::HostOs os(settingsFor(root));
  int count = scanOnce(os);
  for (auto _ : state) count = scanOnce(os);
  checkCount(state, count, shape);
}

// The same without the walk guard: what the guard's look at each directory costs.
void BM_TreeScanWarmUnguarded(benchmark::State& state) {
  const std::string root = treeDirectory();
  const Shape shape = shapeOf(root);
  dk::HostOs os(settingsFor(root));
  int count = scanOnce(os, false);
  for (auto _ : state) count = scanOnce(os, false);
  checkCount(state, count, shape);
}

void BM_FindMaxdepthTypeD(benchmark::State& state) {
  const std::string root = treeDirectory();
  const std::string depth = std::to_string(shapeOf(root).depth);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"find", root.c_str(), "-maxdepth", depth.c_str(), "-type", "d", nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "find", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("find could not be started");
      break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("find failed");
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

BENCHMARK(BM_TreeScanCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeScanColdWithTeardown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeScanWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeScanWarmUnguarded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindMaxdepthTypeD)->Unit(benchmark::kMillisecond);

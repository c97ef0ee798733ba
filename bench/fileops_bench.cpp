// Copy, move and delete with the host DOS services, against the standard
// tools on the same data in the same run (the page cache warm for both):
//   one 1 GiB file copied                       against  cp
//   10,000 files of 4 KiB in 100 directories:
//     copied                                    against  cp -r
//     moved within a drive (one rename)         against  mv
//     moved to another file system (/dev/shm)   against  mv
//     deleted                                   against  rm -r
// Only the operation itself is timed; making and removing the data is not.
// The work buffer is 512 KiB. $DK_FILEOPS_BENCH_DIR names the directory the
// data is made in (default $TMPDIR, else /tmp).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dk/fileops/copy_engine.h"
#include "dk/fileops/delete_engine.h"
#include "dk/fileops/selection_loop.h"
#include "host_machine.h"

// Times DK's copy and delete engines against the usual command-line tools on data in two temporary
// directories. The first call to places() makes that data. Machine maps the directories as D: and
// E:, so the DOS paths given to an engine and the host paths given to a tool reach the same files.
// Each case hands timed() three steps, of which only the middle one is measured; the other two
// must leave the files as the next iteration needs them.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives way to the fallback. mkdtemp replaces the X's in place, so
// pattern then holds the name of the directory it made.
std::string makeDirectory(const char* variable, const char* fallback, const char* name) {
  const char* given = std::getenv(variable);
  std::string base = given != nullptr && *given != 0 ? given : fallback;
  std::string pattern = base + "/" + name + "-XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
}

// D: the data directory on the disk, E: one on /dev/shm (another file system).
struct Places {
  std::string disk = makeDirectory("DK_FILEOPS_BENCH_DIR", std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp",
                                   "dk-fileops-bench");
  std::string memory = makeDirectory("DK_FILEOPS_BENCH_SHM", "/dev/shm", "dk-fileops-bench");
  Places() {
    fs::create_directories(disk + "/out");
    // The pristine data, copied into place before each run.
    std::ofstream big(disk + "/big.dat", std::ios::binary);
    std::vector<char> block(1 << 20);
    // Adding the page number makes the block's 256 pages of 4 KiB differ: 4096 * 131 is a multiple
    // of 256, so byte 0 is 0 and byte 4096 is 1.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + i / 4096);
    for (int i = 0; i < 1024; ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
    const std::string four(4096, 'k');
    for (int d = 0; d < 100; ++d) {
      const std::string dir = disk + "/pristine/d" + std::to_string(d);
      fs::create_directories(dir);
      for (int f = 0; f < 100; ++f) std::ofstream(dir + "/f" + std::to_string(f) + ".dat", std::ios::binary) << four;
    }
  }
  ~Places() {
    fs::remove_all(disk);
    fs::remove_all(memory);
  }
};

// Being a local static, the data is made on first use and removed when the program ends. Each case
// calls this before its timed step, through Machine or a path, so making the data is not measured.
Places& places() {
  static Places p;
  return p;
}

// Runs a program found through PATH, with no shell between. Returns its exit code, or -1 if it
// could not be started or a signal ended it, so callers test for 0. The list must hold at least
// the program's name.
int run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

dk::HostSettings settings() {
  dk::HostSettings s;
  dk::DriveMapping d;
  d.host_root = places().disk;
  s.drives.set(3, d);
  dk::DriveMapping e;
  e.host_root = places().memory;
  s.drives.set(4, e);
  s.working_directory = places().disk;
  s.environment = {"COMSPEC=/bin/sh"};
  return s;
}

struct Machine : dk::bench::HostMachine {
  Machine() : HostMachine(settings(), 512u << 10) {
    (void)os.setCurrentDrive(3);
    (void)os.changeDirectory("D:\\");
  }
  // One entry of D:\ as the panel's current entry, handed to `operation`.
  bool onEntry(std::string_view name, std::uint8_t attributes, dk::OperationState& op,
               const dk::EntryOperation& operation) {
    // The panel is filled by hand, not read from the drive: one shown entry with the cursor on it,
    // carrying just a name and attributes.
    dk::PanelRecord panel;
    panel.settings().visible = 1;
    panel.setPath("D:\\");
    dk::FileEntry entry;
    entry.setName(name);
    entry.attributes = attributes;
    panel.entries.push_back(entry);
    panel.head.shown_end = 1;
    panel.head.cursor = 0;
    const dk::SelectionLoopResult result = dk::runSelectionLoop(env, op, panel, nullptr, operation);
    // A run that ends without an abort but did not count the entry as done is a failure too.
    return result.done == 1 && !result.aborted;
  }
  // Copy and move use the same engine and differ only in op.mode. Engine and loop work on the one
  // op, and the engine has to live until onEntry returns, because the loop calls the operation
  // taken from it.
  bool copy(std::string_view name, std::uint8_t attributes, std::string_view target, dk::OperationMode mode) {
    dk::OperationState op;
    op.mode = mode;
    op.target_spec = target;
    dk::CopyEngine engine(env, op, {}, nullptr);
    return onEntry(name, attributes, op, engine.operation());
  }
  bool remove(std::string_view name) {
    dk::OperationState op;
    op.overwrite_all = true;  // the delete-all answer: no question for the non-empty directories
    dk::DeleteEngine engine(env, op);
    return onEntry(name, dk::attribute::directory, op, engine.operation());
  }
};

using Clock = std::chrono::steady_clock;

// The time set by hand counts only for benchmarks registered with UseManualTime, as the macro
// below does. clean runs before ok is tested, so it also follows a failed operation.
template <class Prepare, class Operation, class Clean>
void timed(benchmark::State& state, Prepare prepare, Operation operation, Clean clean) {
  for (auto _ : state) {
    prepare();
    const auto began = Clock::now();
    const bool ok = operation();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
    clean();
    if (!ok) state.SkipWithError("the operation failed");
  }
}

// The old tree has to go first: cp -r into an existing directory would put the copy inside it, as
// tree/pristine, instead of making tree itself.
void putTree(const std::string& at) {
  fs::remove_all(at);
  run({"cp", "-r", places().disk + "/pristine", at});
}

// --- One large file ------------------------------------------------------------

void LargeFileDk(benchmark::State& state) {
  Machine m;
  const std::string target = places().disk + "/out/big.dat";
  // Removing the target beforehand means the copy creates a new file and never meets an existing
  // one.
  timed(state, [&] { fs::remove(target); }, [&] { return m.copy("BIG.DAT", 0x20, "D:\\OUT\\", dk::OperationMode::copy); },
        [&] { fs::remove(target); });
}
void LargeFileCp(benchmark::State& state) {
  const std::string target = places().disk + "/out/big.dat";
  timed(state, [&] { fs::remove(target); },
        [&] { return run({"cp", places().disk + "/big.dat", places().disk + "/out/"}) == 0; },
        [&] { fs::remove(target); });
}

// --- 10,000 files in 100 directories ------------------------------------------

void TreeCopyDk(benchmark::State& state) {
  Machine m;
  const std::string target = places().disk + "/out/pristine";
  timed(state, [&] { fs::remove_all(target); },
        [&] { return m.copy("PRISTINE", dk::attribute::directory, "D:\\OUT\\", dk::OperationMode::copy); },
        [&] { fs::remove_all(target); });
}
void TreeCopyCp(benchmark::State& state) {
  const std::string target = places().disk + "/out/pristine";
  // out already exists, so cp makes out/pristine, the same place that DK's copy fills.
  timed(state, [&] { fs::remove_all(target); },
        [&] { return run({"cp", "-r", places().disk + "/pristine", places().disk + "/out/"}) == 0; },
        [&] { fs::remove_all(target); });
}

void TreeMoveWithinDk(benchmark::State& state) {
  Machine m;
  const std::string from = places().disk + "/tree", to = places().disk + "/out/tree";
  putTree(from);
  // The tree is built once, and clean renames it back for the next iteration. That works because
  // both names lie under the same directory on one file system.
  timed(state, [] {}, [&] { return m.copy("TREE", dk::attribute::directory, "D:\\OUT\\", dk::OperationMode::move); },
        [&] { fs::rename(to, from); });
  fs::remove_all(from);
}
void TreeMoveWithinMv(benchmark::State& state) {
  const std::string from = places().disk + "/tree", to = places().disk + "/out/tree";
  putTree(from);
  timed(state, [] {}, [&] { return run({"mv", from, places().disk + "/out/"}) == 0; }, [&] { fs::rename(to, from); });
  fs::remove_all(from);
}

void TreeMoveAcrossDk(benchmark::State& state) {
  Machine m;
  const std::string from = places().disk + "/tree", to = places().memory + "/tree";
  // The move uses up its source, and a rename cannot bring the tree back from another file system,
  // so it is copied afresh each time. clean frees the roughly 40 MB the files take at the target.
  timed(state, [&] { putTree(from); },
        [&] { return m.copy("TREE", dk::attribute::directory, "E:\\", dk::OperationMode::move); },
        [&] { fs::remove_all(to); });
}
void TreeMoveAcrossMv(benchmark::State& state) {
  const std::string from = places().disk + "/tree", to = places().memory + "/tree";
  timed(state, [&] { putTree(from); }, [&] { return run({"mv", from, places().memory + "/"}) == 0; },
        [&] { fs::remove_all(to); });
}

void TreeDeleteDk(benchmark::State& state) {
  Machine m;
  const std::string victim = places().disk + "/tree";
  // The tree must really be gone from the host, whatever the engine reports. This one lookup falls
  // within the measured time.
  timed(state, [&] { putTree(victim); }, [&] { return m.remove("TREE") && !fs::exists(victim); }, [] {});
}
void TreeDeleteRm(benchmark::State& state) {
  const std::string victim = places().disk + "/tree";
  timed(state, [&] { putTree(victim); }, [&] { return run({"rm", "-r", victim}) == 0; }, [] {});
}

// One iteration per repetition gives five separate samples, each from a new call of the function
// and so with a new Machine. The smallest is reported beside the library's own aggregates.
#define FILEOPS_BENCHMARK(name)                                                                                   \
  BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)                  \
      ->ReportAggregatesOnly(true)->ComputeStatistics("min", [](const std::vector<double>& v) {                   \
        return *std::min_element(v.begin(), v.end());                                                             \
      })

FILEOPS_BENCHMARK(LargeFileDk);
FILEOPS_BENCHMARK(LargeFileCp);
FILEOPS_BENCHMARK(TreeCopyDk);
FILEOPS_BENCHMARK(TreeCopyCp);
FILEOPS_BENCHMARK(TreeMoveWithinDk);
FILEOPS_BENCHMARK(TreeMoveWithinMv);
FILEOPS_BENCHMARK(TreeMoveAcrossDk);
FILEOPS_BENCHMARK(TreeMoveAcrossMv);
FILEOPS_BENCHMARK(TreeDeleteDk);
FILEOPS_BENCHMARK(TreeDeleteRm);

}  // namespace

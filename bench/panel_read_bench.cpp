// Reading and sorting a host directory of 2,703 entries into a panel, and
// re-reading it keeping the marks by name.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "dk/panels/directory_reader.h"
#include "dk/platform/host/os_host.h"

namespace dk {
namespace {

// Builds one temporary directory of files and measures three costs on it through the host DOS
// services: reading it into a panel and sorting it, reading it again with marks kept, and the bare
// search. All benchmarks share one instance, so they see the same files. The first to ask for it
// pays for the setup before its timed loop begins.
class HostArea {
 public:
  HostArea() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/dk-bench-XXXXXX";
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directory(root_ + "/big");
    // 2,702 files and ".." make the capacity of a panel.
    for (int i = 0; i < 2702; ++i) std::ofstream(root_ + "/big/f" + std::to_string(i * 7919 % 100000) + ".txt") << i;
    // The new files reach the disk now, not while the first benchmark runs.
    ::sync();
    HostSettings settings;
    DriveMapping d;
    d.host_root = root_;
    settings.drives.set(3, d);
    settings.working_directory = root_;
    settings.config_directory = root_;
    os_ = std::make_unique<HostOs>(settings);
  }
  ~HostArea() {
    // The services go first, while the directory they map still exists.
    os_.reset();
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(root_, ignored);
  }
  OsServices& os() { return *os_; }

 private:
  std::string root_;
  std::unique_ptr<HostOs> os_;
};

HostArea& area() {
  static HostArea instance;
  return instance;
}

void readAndSort(benchmark::State& state) {
  std::uint8_t happened = 0;
  DiskCall disk(area().os(), happened);
  PanelServices services{disk};
  for (auto _ : state) {
    // A new panel each pass, so no entries or marks carry over from the last one.
    PanelRecord panel;
    panel.settings().sort = static_cast<std::uint8_t>(state.range(0));
    panel.setPath("D:\\BIG");
    ReadResult result = readDirectory(panel, false, services);
    benchmark::DoNotOptimize(result);
    if (panel.shownCount() != 2703) state.SkipWithError("not every entry was read");
  }
}
BENCHMARK(readAndSort)->Arg(0)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void reReadKeepingMarks(benchmark::State& state) {
  std::uint8_t happened = 0;
  DiskCall disk(area().os(), happened);
  PanelServices services{disk};
  PanelRecord panel;
  panel.settings().sort = 0;
  panel.setPath("D:\\BIG");
  readDirectory(panel, false, services);
  // Marks entries 1, 4, 7 up to 2701, 901 in all.
  for (std::size_t i = 1; i < panel.shownCount(); i += 3) panel.entries[i].attributes |= entry_mark::selected;
  panel.head.cursor = 2000;
  panel.head.top = 1990;
  for (auto _ : state) {
    ReadResult result = readDirectory(panel, true, services);
    benchmark::DoNotOptimize(result);
  }
  // The directory does not change between reads, so a cursor kept on its entry ends at the same
  // index.
  if (panel.head.cursor != 2000) state.SkipWithError("the cursor moved");
}
BENCHMARK(reReadKeepingMarks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dk

namespace dk {
namespace {

// The directory search alone, for comparison.
void searchOnly(benchmark::State& state) {
  // Calls the services directly, without DiskCall or a panel, so the gap to readAndSort is the
  // cost of those layers.
  OsServices& os = area().os();
  for (auto _ : state) {
    FindRecord record;
    int count = 0;
    for (DosError e = os.findFirst("D:\\BIG\\*.*", 55, record); e == 0; e = os.findNext(record)) ++count;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(searchOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dk

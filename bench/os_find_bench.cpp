// Listing a host directory through find first / find next: 2,703 entries
// (target under 3 ms) and 100,000 entries (target under 150 ms). "Warm" is
// a directory DK listed before (its names known); "cold" reads and names
// every entry again, as after a change to the directory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dk/platform/host/os_host.h"
#include "host_drive.h"

namespace {

struct Area {
  std::string path;
  explicit Area(int entries) {
    std::string pattern = "/tmp/dk-bench-XXXXXX";
    path = ::mkdtemp(pattern.data());
    for (int i = 0; i < entries; ++i) {
      // A mix as found in real directories: short names, long names, dot-files.
      std::string name = i % 3 == 0   ? "file" + std::to_string(i) + ".txt"
                         : i % 3 == 1 ? "A long document name number " + std::to_string(i) + ".html"
                                      : ".config-" + std::to_string(i);
      int fd = ::open((path + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  ~Area() { std::filesystem::remove_all(path); }
};

using dk::bench::settingsFor;

std::size_t listAll(dk::HostOs& os) {
  dk::FindRecord record;
  std::size_t count = 0;
  for (dk::DosError e = os.findFirst("D:\\*.*", 0x37, record); e == 0; e = os.findNext(record)) ++count;
  return count;
}

void listDirectory(benchmark::State& state, bool warm) {
  static std::map<int, std::unique_ptr<Area>> areas;
  int entries = static_cast<int>(state.range(0));
  auto& area = areas[entries];
  if (!area) area = std::make_unique<Area>(entries);
  std::size_t found = 0;
  dk::HostOs os(settingsFor(area->path));
  listAll(os);
  std::time_t stamp = 1'000'000'000;
  for (auto _ : state) {
    if (!warm) {
      // The directory changed: its listing, names and attributes are read again.
      state.PauseTiming();
      timespec times[2] = {{stamp, 0}, {stamp, 0}};
      ++stamp;
      ::utimensat(AT_FDCWD, area->path.c_str(), times, 0);
      state.ResumeTiming();
    }
    found = listAll(os);
  }
  if (found != static_cast<std::size_t>(entries)) state.SkipWithError("wrong entry count");
  state.counters["entries"] = static_cast<double>(found);
}

void BM_FindWarm(benchmark::State& state) { listDirectory(state, true); }
void BM_FindCold(benchmark::State& state) { listDirectory(state, false); }

// Large listings run on several threads: "Time" is the wall-clock time,
// "CPU" the time of all the process's threads together.
BENCHMARK(BM_FindWarm)->Arg(2703)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FindCold)->Arg(2703)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

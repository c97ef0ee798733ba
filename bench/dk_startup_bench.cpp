// The start-up's own work on the host, without the terminal: the image sum
// over DK's program file and the steps up to the first frame on a display
// that only keeps cells (the simulated one).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "dk/core/startup.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_display.h"

namespace {

// The image sum of the program on `os`, as the start-up takes it.
dk::ImageSum imageSumOf(dk::OsServices& os) {
  std::uint8_t happened = 0;
  dk::DiskCall disk(os, happened);
  return dk::computeImageSum(disk, dk::programPath(os));
}


dk::HostSettings hostSettings() {
  dk::HostSettings s = dk::HostSettings::fromProcess();
  const char* dk_binary = std::getenv("DK_BINARY");
  if (dk_binary != nullptr) s.program_file = dk_binary;
  return s;
}

void imageSum(benchmark::State& state) {
  dk::HostOs os(hostSettings());
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const dk::ImageSum image = imageSumOf(os);
    benchmark::DoNotOptimize(image.sum);
    bytes += image.size;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(imageSum)->Unit(benchmark::kMillisecond);

void hostServices(benchmark::State& state) {
  for (auto _ : state) {
    dk::HostOs os(hostSettings());
    benchmark::DoNotOptimize(&os);
  }
}
BENCHMARK(hostServices)->Unit(benchmark::kMillisecond);

void firstStartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    dk::HostOs os(hostSettings());
    dk::SimClock clock;
    dk::SimDisplay display(clock, 25);
    auto program = std::make_unique<dk::Program>(os, display);
    dk::StartupHooks hooks;
    const auto code = dk::firstStart(*program, imageSumOf(os), hooks);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(firstStartToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

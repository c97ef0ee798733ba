// Running `true` through the host command runner, on a pseudo-terminal of
// its own standing in for DK's terminal: a fresh interpreter per command
// ("-c") and the persistent interpreter of quick execute.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "dk/platform/host/command_runner.h"

namespace {

struct Terminal {
  int master = -1;
  int slave = -1;
  std::thread reader;
  Terminal() {
    ::openpty(&master, &slave, nullptr, nullptr, nullptr);
    reader = std::thread([this] {
      char buffer[4096];
      while (::read(master, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~Terminal() {
    ::close(slave);
    ::close(master);
    reader.join();
  }
};

void runTrue(benchmark::State& state, dk::CommandPath path) {
  Terminal terminal;
  dk::HostCommandRunner runner(terminal.slave, terminal.slave);
  runner.setInterpreter("/bin/sh");
  runner.run("true", path);  // the persistent interpreter is started outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(runner.run("true", path));
}

void BM_TrueFreshInterpreter(benchmark::State& state) { runTrue(state, dk::CommandPath::fresh_interpreter); }
void BM_TrueQuickExecute(benchmark::State& state) { runTrue(state, dk::CommandPath::quick_execute); }

// The reload: DK's program file started in loader mode until it has
// answered with its image sum and ended (DK_BINARY, else the dk beside
// this benchmark's directory).
void BM_ReloadThroughLoaderMode(benchmark::State& state) {
  const char* given = std::getenv("DK_BINARY");
  const std::string program = given != nullptr ? std::string(given) : std::string(DK_DEFAULT_BINARY);
  Terminal terminal;
  dk::HostCommandRunner runner(terminal.slave, terminal.slave);
  for (auto _ : state) {
    const dk::LoaderAnswer answer = runner.startLoader(program, 0);
    if (answer.start != dk::CommandStart::ran) state.SkipWithError("the loader did not start");
    benchmark::DoNotOptimize(answer);
  }
}

BENCHMARK(BM_TrueFreshInterpreter)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TrueQuickExecute)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ReloadThroughLoaderMode)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

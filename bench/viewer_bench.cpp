// The internal viewer on a 1 GiB host file: open and first screen, End, a
// search for a string found only at the end (against grep -c in the same
// run), and 1,000 x Down.
//
//   build/bench/viewer_bench [--benchmark_repetitions=N]
// The file is made once per run under $TMPDIR (or /tmp) and removed after.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dk/viewers/viewer.h"
#include "scripted_screen.h"

namespace dk {
namespace {

constexpr std::uint64_t file_size = 1ULL << 30;
const std::string marker = "viewerendmarker";

struct BigFile {
  BigFile() {
    const char* base = std::getenv("TMPDIR");
    directory = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/dk-viewer-bench";
    std::filesystem::create_directories(directory);
    path = directory + "/big.txt";
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(1);
    std::string block;
    while (block.size() < (1 << 20)) {
      for (int i = 0; i < 63; ++i) block.push_back(static_cast<char>('a' + random() % 26));
      block.push_back('\n');
    }
    block.resize(1 << 20);
    for (std::uint64_t written = 0; written + block.size() <= file_size - marker.size() - 1; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    const std::uint64_t rest = file_size - marker.size() - 1 - (file_size - marker.size() - 1) / block.size() * block.size();
    out.write(block.data(), static_cast<std::streamsize>(rest));
    out << marker << '\n';
  }
  ~BigFile() { std::filesystem::remove_all(directory); }
  std::string directory;
  std::string path;
};

BigFile& bigFile() {
  static BigFile file;
  return file;
}

// The viewer over the host file system and the sim display with scripted keys.
struct Run : bench::ScriptedScreen {
  Run() : ScriptedScreen(bigFile().directory) {}
  void view(std::vector<KeyWord> words) {
    script(std::move(words));
    ViewerServices services{*state, *os, dialogs, key_reader, search};
    runViewer(services, "D:\\BIG.TXT");
  }
};

std::vector<KeyWord> searchKeys() {
  std::vector<KeyWord> keys{0x4100};
  for (char c : marker) keys.push_back(static_cast<KeyWord>(c));
  keys.push_back(0x1C0D);
  return keys;
}

void BM_OpenAndFirstScreen(benchmark::State& s) {
  Run run;
  for (auto _ : s) run.view({});
}
BENCHMARK(BM_OpenAndFirstScreen)->Unit(benchmark::kMillisecond);

void BM_OpenAndEnd(benchmark::State& s) {
  Run run;
  for (auto _ : s) run.view({0x4F00});
}
BENCHMARK(BM_OpenAndEnd)->Unit(benchmark::kMillisecond);

void BM_Down1000(benchmark::State& s) {
  Run run;
  for (auto _ : s) run.view(std::vector<KeyWord>(1000, 0x5000));
}
BENCHMARK(BM_Down1000)->Unit(benchmark::kMillisecond);

void BM_PageDown1000(benchmark::State& s) {
  Run run;
  for (auto _ : s) run.view(std::vector<KeyWord>(1000, 0x5100));
}
BENCHMARK(BM_PageDown1000)->Unit(benchmark::kMillisecond);

void BM_SearchToTheEnd(benchmark::State& s) {
  Run run;
  for (auto _ : s) run.view(searchKeys());
}
BENCHMARK(BM_SearchToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GrepCount(benchmark::State& s) {
  const std::string command = "grep -c " + marker + " " + bigFile().path + " >/dev/null";
  for (auto _ : s)
    if (std::system(command.c_str()) != 0) s.SkipWithError("grep failed");
}
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace dk

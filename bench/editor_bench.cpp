// The internal editor on a 10 MB host text file: loading it to the first
// screen, typing 1,000 characters into the middle of its 100,000th line
// (reached with a search for a string found only there), and saving it.
//
//   build/bench/editor_bench [--benchmark_repetitions=N]
// Each figure is the time between two key reads of the scripted keys, so
// it holds the editor's own work for those keys only. The file is made once
// per run under $TMPDIR (or /tmp) and removed after.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dk/viewers/editor.h"
#include "scripted_screen.h"

namespace dk {
namespace {

using Clock = bench::ScriptedScreen::Clock;

constexpr std::size_t file_size = 10'000'000;
constexpr std::size_t line_bytes = 65;  // 63 letters, CR LF
constexpr std::size_t marked_line = 100'000;
const std::string marker = "editormarker";

struct TextFile {
  TextFile() {
    const char* base = std::getenv("TMPDIR");
    directory = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/dk-editor-bench";
    std::filesystem::create_directories(directory);
    path = directory + "/text.txt";
    std::mt19937 random(1);
    std::string text;
    text.reserve(file_size);
    while (text.size() + line_bytes <= file_size) {
      for (int i = 0; i < 63; ++i) text.push_back(static_cast<char>('a' + random() % 26));
      text += "\r\n";
    }
    text.replace((marked_line - 1) * line_bytes + 25, marker.size(), marker);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  ~TextFile() { std::filesystem::remove_all(directory); }
  std::string directory;
  std::string path;
};

TextFile& textFile() {
  static TextFile file;
  return file;
}

// The editor over the host file system and the sim display.
struct Run : bench::ScriptedScreen {
  Run() : ScriptedScreen(textFile().directory) {}
  Clock::time_point edit(std::vector<KeyWord> words) {
    script(std::move(words));
    EditorServices services{{*state, *os, dialogs, key_reader, search}};
    const Clock::time_point start = Clock::now();
    (void)runEditor(services, "D:\\TEXT.TXT");
    return start;
  }
};

constexpr KeyWord f2 = 0x3C00, f7 = 0x4100, enter = 0x1C0D, esc = 0x011B, right = 0x4D00;
constexpr std::size_t typed_count = 1000;

// F7, the marker, Enter: the cursor is behind the marker on line 100,000.
std::vector<KeyWord> toTheMarkedLine() {
  std::vector<KeyWord> keys{f7};
  for (char c : marker) keys.push_back(static_cast<KeyWord>(c));
  keys.push_back(enter);
  return keys;
}

void BM_LoadAndFirstScreen(benchmark::State& s) {
  Run run;
  for (auto _ : s) {
    const Clock::time_point start = run.edit({});
    s.SetIterationTime(std::chrono::duration<double>(run.reads.at(0) - start).count());
  }
}
BENCHMARK(BM_LoadAndFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime();

// Typing, then leaving without saving: the reads from the first typed
// character to the key after the last one.
void BM_Type1000IntoLine100000(benchmark::State& s) {
  Run run;
  std::vector<KeyWord> keys = toTheMarkedLine();
  const std::size_t first = keys.size();
  keys.insert(keys.end(), typed_count, static_cast<KeyWord>('x'));
  keys.insert(keys.end(), {esc, right, enter});
  for (auto _ : s) {
    run.edit(keys);
    s.SetIterationTime(run.seconds(first, first + typed_count));
  }
}
BENCHMARK(BM_Type1000IntoLine100000)->Unit(benchmark::kMillisecond)->UseManualTime();

// F2 after the typing: from its read to the next read.
void BM_SaveAfterTyping(benchmark::State& s) {
  Run run;
  std::vector<KeyWord> keys = toTheMarkedLine();
  keys.insert(keys.end(), typed_count, static_cast<KeyWord>('x'));
  const std::size_t save = keys.size();
  keys.push_back(f2);
  for (auto _ : s) {
    run.edit(keys);
    s.SetIterationTime(run.seconds(save, save + 1));
  }
}
BENCHMARK(BM_SaveAfterTyping)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace dk

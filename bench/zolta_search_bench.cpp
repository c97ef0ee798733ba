// Throughput of the comparison over one window of random bytes without NUL, with the
// pattern absent, for several chunk sizes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string_view>
#include <vector>

#include "zolta/pattern.h"

namespace {

// The generator has a fixed seed, so each run of the same build searches the same bytes and
// timings can be compared. Drawing from 1 to 255 keeps zero bytes out of the window.
std::vector<unsigned char> randomWindow(std::size_t size) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> byte(1, 255);
    std::vector<unsigned char> window(size);
    for (auto& value : window) value = static_cast<unsigned char>(byte(generator));
    return window;
}

void findFirstInWindow(benchmark::State& state, std::string_view text) {
    const zolta::SearchPattern pattern(text);
    // The window is longer than the chunk by the pattern's length: for an argument of 2048 and the
    // 16-character letter pattern it holds 2064 bytes, while the throughput counts 2048 per
    // iteration.
    const auto window = randomWindow(static_cast<std::size_t>(state.range(0)) + pattern.size());
    for (auto _ : state) benchmark::DoNotOptimize(pattern.findFirst(window));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_LetterPattern(benchmark::State& state) { findFirstInWindow(state, "zoltaendmarker42"); }
void BM_HighBytePattern(benchmark::State& state) { findFirstInWindow(state, "\xE4\x80zz\xFF"); }

}  // namespace

BENCHMARK(BM_LetterPattern)->Arg(2048)->Arg(64 << 10)->Arg(128 << 10)->Arg(1 << 20);
BENCHMARK(BM_HighBytePattern)->Arg(2048)->Arg(128 << 10);

#pragma once
// Work on the entries of a large directory spread over a few threads: the
// host's listings spend their time in per-entry system calls and per-name
// arithmetic that need nothing from each other.
//
//   forEachShare(names.size(), [&](std::size_t begin, std::size_t end) { ... });
//
// `work` is called for consecutive ranges covering [0, count) exactly once,
// the first range on the calling thread; it returns when all are done. When
// no thread can be started the calling thread does everything.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace dk {

// Below this many items per thread a thread costs more than it saves.
inline constexpr std::size_t items_per_thread = 512;
inline constexpr std::size_t most_threads = 8;

template <class Work>
void forEachShare(std::size_t count, Work&& work) {
  std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::size_t parts = std::min({most_threads, cores, std::max<std::size_t>(1, count / items_per_thread)});
  std::size_t share = (count + parts - 1) / parts;
  std::vector<std::thread> helpers;
  std::size_t begin = std::min(share, count);  // the first share stays here
  try {
    helpers.reserve(parts - 1);
    for (; begin < count; begin += share) {
      std::size_t end = std::min(begin + share, count);
      helpers.emplace_back([&work, begin, end] { work(begin, end); });
    }
  } catch (const std::exception&) {
    // No more threads to be had: the rest is done here.
  }
  work(0, std::min(share, count));
  if (begin < count) work(begin, count);
  for (auto& helper : helpers) helper.join();
}

}  // namespace dk

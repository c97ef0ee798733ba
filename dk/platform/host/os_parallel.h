#pragma once
// Work on the entries of a large directory spread over a few threads: the
// host's listings spend their time in per-entry system calls and per-name
// arithmetic that need nothing from each other.
//
// The threads are started once, when first needed, and wait between
// listings: starting a thread costs about as much as a hundred of those
// calls.
//
//   pool.forEach(names.size(), [&](std::size_t begin, std::size_t end) { ... });
//   pool.submit([&] { ... });  ...  pool.wait();
//
// forEach calls `work` for consecutive ranges covering [0, count) exactly
// once and returns when all are done. Jobs given to submit run on the
// threads while the caller goes on; wait() returns when all have run. The
// calling thread takes part in both, so when no thread can be started it
// does everything itself.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dk {

// Below this many items per thread a thread costs more than it saves.
inline constexpr std::size_t items_per_thread = 512;
inline constexpr std::size_t most_threads = 8;

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Up to how many threads (the caller's included) a job of `count` items is
  // worth.
  [[nodiscard]] static std::size_t threadsFor(std::size_t count);

  // Runs `job` on one of the threads (started as needed, up to `threads` in
  // all with the caller and no more than there are cores) or, when none can
  // be had, at the next wait().
  void submit(std::function<void()> job, std::size_t threads = most_threads);
  // Runs queued jobs here too and returns when every submitted job is done.
  void wait();

  template <class Work>
  void forEach(std::size_t count, Work&& work) {
    std::size_t threads = threadsFor(count);
    if (threads <= 1) {
      if (count > 0) work(std::size_t{0}, count);
      return;
    }
    // Several pieces per thread, so that a thread that started late or ran
    // slow leaves its share to the others.
    std::size_t pieces = threads * 4;
    std::size_t piece = (count + pieces - 1) / pieces;
    for (std::size_t begin = 0; begin < count; begin += piece) {
      std::size_t end = std::min(begin + piece, count);
      submit([&work, begin, end] { work(begin, end); }, threads);
    }
    wait();
  }

  // forEach on up to `threads` threads (the caller's included) whatever
  // `count` is, in two pieces per thread: for work whose items each cost
  // far more than the listing of an entry.
  template <class Work>
  void forEachOn(std::size_t count, std::size_t threads, Work&& work) {
    if (threads <= 1) {
      if (count > 0) work(std::size_t{0}, count);
      return;
    }
    const std::size_t pieces = threads * 2;
    const std::size_t piece = (count + pieces - 1) / pieces;
    for (std::size_t begin = 0; begin < count; begin += piece) {
      const std::size_t end = std::min(begin + piece, count);
      submit([&work, begin, end] { work(begin, end); }, threads);
    }
    wait();
  }

 private:
  void serve();
  bool runOne(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::size_t unfinished_ = 0;  // queued or running
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dk

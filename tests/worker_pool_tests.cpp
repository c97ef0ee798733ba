/*
 * Checks what WorkerPool promises its callers by running real jobs on it. forEach has to cut a
 * range into non-empty pieces that together cover it once, and wait has to return after the
 * submitted jobs have finished. The other tests look at the signal masks of worker and caller, and
 * at jobs still queued when the pool is destroyed.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "dk/platform/host/os_parallel.h"

namespace dk {
namespace {

TEST(WorkerPool, ForEachCoversEveryItemExactlyOnceWhateverTheCount) {
  WorkerPool pool;
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, items_per_thread - 1, items_per_thread,
                            std::size_t{5'001}, std::size_t{100'000}}) {
    SCOPED_TRACE(count);
    // The vector gets its full size here because atomics cannot be moved if it grows; each slot
    // starts at zero.
    std::vector<std::atomic<int>> seen(count);
    std::atomic<int> calls{0};
    pool.forEach(count, [&](std::size_t begin, std::size_t end) {
      ++calls;
      EXPECT_LT(begin, end);
      EXPECT_LE(end, count);
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(seen[i].load(), 1) << i;
    }
    if (count == 0) {
      EXPECT_EQ(calls.load(), 0);
    }
  }
}

TEST(WorkerPool, WaitReturnsOnlyWhenEverySubmittedJobRan) {
  WorkerPool pool;
  for (int round = 0; round < 3; ++round) {  // the threads serve one round after another
    SCOPED_TRACE(round);
    // Ints rather than bools, since std::vector<bool> packs neighbouring slots together and
    // concurrent writes would race.
    std::vector<int> done(64, 0);  // each job writes its own slot
    for (std::size_t i = 0; i < done.size(); ++i)
      pool.submit([&done, i] { done[i] = 1; }, round == 0 ? 1 : most_threads);
    pool.wait();
    for (std::size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], 1) << i;
  }
  pool.wait();  // nothing queued: returns at once
}

TEST(WorkerPool, ItsThreadsTakeNoSignalAndTheCallerKeepsItsMask) {
  // A resize must interrupt the thread that waits for input, never a worker.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: the pool starts no thread";
  WorkerPool pool;
  std::atomic<bool> ran{false};
  bool blocked = false;
  pool.submit(
      [&] {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        blocked = ::sigismember(&mask, SIGWINCH) == 1 && ::sigismember(&mask, SIGTSTP) == 1;
        // Stored last, so that the caller, once it sees true, also sees the plain bool written
        // before it.
        ran = true;
      },
      2);
  while (!ran) std::this_thread::yield();  // run by the worker, not by wait()
  pool.wait();
  EXPECT_TRUE(blocked);
  sigset_t mine;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(::sigismember(&mine, SIGWINCH), 0);
}

TEST(WorkerPool, JobsLeftAtTheEndRunBeforeThePoolIsGone) {
  auto ran = std::make_shared<std::atomic<int>>(0);
  {
    WorkerPool pool;
    // Each job holds its own shared_ptr copy, and no wait follows, so the destructor has to get
    // the jobs done.
    for (int i = 0; i < 100; ++i) pool.submit([ran] { ++*ran; });
  }
  EXPECT_EQ(ran->load(), 100);
}

}  // namespace
}  // namespace dk

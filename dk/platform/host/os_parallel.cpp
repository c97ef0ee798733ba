#include "dk/platform/host/os_parallel.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <exception>

namespace dk {

namespace {

// Asked once: the library reads it from /sys on every call.
std::size_t coreCount() {
  static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

}  // namespace

WorkerPool::~WorkerPool() {
  wait();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

std::size_t WorkerPool::threadsFor(std::size_t count) {
  const std::size_t cores = coreCount();
  return std::min({most_threads, cores, std::max<std::size_t>(1, count / items_per_thread)});
}

void WorkerPool::submit(std::function<void()> job, std::size_t threads) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  ++unfinished_;
  const std::size_t cores = coreCount();
  if (threads_.size() + 1 < std::min(threads, cores)) {
    // The threads take no signal: a resize or a stop must reach (and wake)
    // the thread that waits for input. They inherit the mask they start with.
    sigset_t all;
    sigset_t old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::exception&) {
      // No more threads to be had: the job runs on one already there or at wait().
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  lock.unlock();
  work_ready_.notify_one();
}

bool WorkerPool::runOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  auto job = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  job();
  lock.lock();
  if (--unfinished_ == 0) all_done_.notify_all();
  return true;
}

void WorkerPool::wait() {
  std::unique_lock lock(mutex_);
  while (runOne(lock)) {
  }
  all_done_.wait(lock, [this] { return unfinished_ == 0; });
}

void WorkerPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    runOne(lock);
  }
}

}  // namespace dk

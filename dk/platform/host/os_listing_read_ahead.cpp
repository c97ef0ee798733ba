// Listings read ahead of a walk: the subdirectories of a directory searched
// for its subdirectories are read, named and watched on reading threads of
// their own, the nearest in the walk's order first, so that a walk going
// down into them finds their listings ready.
//
// Nothing read ahead is trusted that may have changed since: its watch is
// set before it is read, and the main thread notes every watch an event
// came for (or that was taken down) while anything is read ahead, every
// lost event and every change of the mount table. A listing whose watch is
// among those, or that was read before such a change, or of another inode
// than the parent now lists, or of a directory DK changed meanwhile, is let
// go and the directory is read by the caller.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>

#include "dk/core/dos_names.h"
#include "dk/platform/host/os_alias_cache.h"
#include "dk/platform/host/os_attributes.h"
#include "dk/platform/host/os_entry_probe.h"

namespace dk {

namespace {

// Threads reading ahead; a directory read takes a few system calls, so a
// few threads keep well ahead of a walk.
constexpr unsigned reading_threads = 3;
// How long a walk waits for a listing still being read ahead before it
// reads the directory itself (a reading thread may have lost its core).
constexpr std::chrono::microseconds patience{50};
// How many entries after the subdirectory a walk goes into are looked at
// for more to read ahead: once fewer than `siblings_low` of those looked at
// before are left, the next `siblings_ahead` (one hand-off to the reading
// threads for several directories); the next `siblings_deep` on every step
// of a walk read ahead deeper.
constexpr std::size_t siblings_ahead = 16;
constexpr std::size_t siblings_low = 8;
constexpr std::size_t siblings_deep = 8;
// A walk that finds a directory of at least this many entries read so far
// still being read ahead waits for it rather than read it again.
constexpr std::size_t large_directory = 256;
// A listing read ahead and not asked for within this is let go.
constexpr std::int64_t kept_unasked_ns = 1'000'000'000;
// The same for one read ahead deeper, below a directory read ahead: a walk
// that is a few tens of directories behind gets there within milliseconds.
constexpr std::int64_t kept_unasked_deep_ns = 50'000'000;
// A walk read ahead deeper has this many times the window read ahead at
// most: the directories below and after those it goes into next.
constexpr std::size_t deep_window_factor = 8;
// Watches let go as listings are (a walk larger than the cache lets one go
// for each directory it reads) are taken down this many at a time, on a
// reading thread.
constexpr std::size_t unwatched_together = 64;

std::int64_t monotonicNanoseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::int64_t realNanoseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// The length of the DOS path of the subdirectory `name` of a directory whose
// DOS path is `length` long (0: not known).
std::size_t dosLengthBelow(std::size_t length, const FcbName& name) {
  if (length == 0) return 0;
  const bool root = length == 3;  // "C:\"
  auto used = [&](std::size_t from, std::size_t count) {
    while (count > 0 && name[from + count - 1] == ' ') --count;
    return count;
  };
  const std::size_t extension = used(8, 3);
  return length + (root ? 0 : 1) + used(0, 8) + (extension > 0 ? 1 + extension : 0);
}

// Whether a directory whose DOS path is `length` long can be listed at all:
// a DOS path to anything in it is longer than any DOS call takes.
bool listable(std::size_t length) { return length + 2 <= max_path_length; }

}  // namespace

struct AliasCache::Ahead {
  std::string directory;
  ino_t inode = 0;   // as its parent lists it
  dev_t device = 0;  // its parent's: a directory mounted there is not read ahead
  std::uint64_t generation = 0;
  AheadAttributes attributes = AheadAttributes::of_directories;  // whose stored attributes are read
  bool deep = false;         // its subdirectories are read ahead too, once it is read
  // Its place in the walk's order: its parent's and its index in the
  // parent's listing (the walk goes down first, in listing order).
  WalkOrder order;
  std::size_t dos_length = 0;  // of its DOS path, as canonical() has it; 0: not known
  enum class State { waiting, reading, read };
  std::atomic<State> state{State::waiting};  // changed under the queue's lock
  std::atomic<std::size_t> names_read{0};     // while it is being read
  // Set by the reading thread; nothing in `listing` when it was not read.
  std::shared_ptr<Listing> listing;
  struct stat info {};
  std::int64_t read_ns = 0;
  int watch = -1;
  std::int64_t done_at = 0;  // monotonic
};

struct AliasCache::AheadQueue {
  AheadQueue(std::size_t most, std::atomic<std::size_t>& pending) : window(most), count(pending) {}
  const std::size_t window;
  std::atomic<std::size_t>& count;  // the cache's ahead_count_
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable finished;
  // Nearer in the walk's order first.
  struct ByWalkOrder {
    bool operator()(const std::shared_ptr<Ahead>& a, const std::shared_ptr<Ahead>& b) const {
      if (a->order != b->order) return a->order < b->order;
      return a.get() < b.get();
    }
  };
  std::set<std::shared_ptr<Ahead>, ByWalkOrder> waiting;         // the nearest in the walk's order first
  std::set<std::shared_ptr<Ahead>, ByWalkOrder> done;            // read and not taken (read ahead deeper)
  std::unordered_map<int, std::size_t> read_watches;             // the watches of those read and not taken

  // One read and not taken leaves `all`.
  void leaving(const Ahead& ahead) {
    if (ahead.state != Ahead::State::read || ahead.watch < 0) return;
    auto it = read_watches.find(ahead.watch);
    if (it != read_watches.end() && --it->second == 0) read_watches.erase(it);
  }
  std::vector<int> unwatch;                                      // watches to take down
  std::vector<std::shared_ptr<const Listing>> dispose;          // listings let go, to be freed
  std::unordered_map<std::string, std::shared_ptr<Ahead>> all;  // waiting, being read or read
  std::vector<std::thread> threads;
  bool stopping = false;
  bool ending = false;  // all is being let go: nothing more is queued below those read
  bool taker_waiting = false;
  std::size_t idle = 0;  // reading threads asleep

  void serve(int notifyFd) {
    // Woken for work, a reading thread does not take the core from the walk
    // that woke it: it waits for its turn.
    sched_param batch{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      work.wait(lock, [&] { return stopping || !waiting.empty() || !unwatch.empty() || !dispose.empty(); });
      --idle;
      if (stopping) return;
      if (!unwatch.empty() || !dispose.empty()) {
        std::vector<int> watches;
        watches.swap(unwatch);
        std::vector<std::shared_ptr<const Listing>> listings;
        listings.swap(dispose);
        lock.unlock();
        for (int watch : watches) ::inotify_rm_watch(notifyFd, watch);
        listings.clear();
        lock.lock();
        continue;
      }
      std::shared_ptr<Ahead> ahead = *waiting.begin();
      waiting.erase(waiting.begin());
      ahead->state = Ahead::State::reading;
      lock.unlock();
      readAheadOne(*ahead, notifyFd);
      std::vector<std::shared_ptr<Ahead>> next = ahead->deep ? below(*ahead) : std::vector<std::shared_ptr<Ahead>>{};
      lock.lock();
      ahead->state = Ahead::State::read;
      ahead->done_at = monotonicNanoseconds();
      if (all.count(ahead->directory) != 0) {
        if (ahead->deep) done.insert(ahead);
        if (ahead->watch >= 0) ++read_watches[ahead->watch];
      }
      if (taker_waiting) finished.notify_all();
      if (!next.empty() && !ending && admit(next, window * deep_window_factor) > 0 && idle > 0) work.notify_all();
    }
  }

  // The subdirectories of a directory read ahead deeper, to be read ahead
  // in turn. (The cache's own listings are not known here: one kept already
  // is let go when the walk asks for it.)
  static std::vector<std::shared_ptr<Ahead>> below(const Ahead& ahead) {
    std::vector<std::shared_ptr<Ahead>> out;
    if (ahead.listing == nullptr) return out;
    const auto& entries = ahead.listing->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      if (entry.type != DT_DIR || entry.host_name.empty() || entry.host_name.front() == '.') continue;
      const std::size_t length = dosLengthBelow(ahead.dos_length, entry.dos_name);
      if (!listable(length)) continue;
      auto next = std::make_shared<Ahead>();
      next->dos_length = length;
      next->order = walkOrderBelow(ahead.order, i);
      next->directory = joined(ahead.directory, entry.host_name);
      next->inode = entry.inode;
      next->device = ahead.info.st_dev;
      next->generation = ahead.generation;
      next->attributes = ahead.attributes;
      next->deep = true;
      out.push_back(std::move(next));
    }
    return out;
  }

  // Queues those of `wanted` not queued yet, the nearest in the walk's order
  // first, as far as `most` in all leave room: one still waiting farther on
  // in the walk's order makes room for a nearer one. How many were queued.
  std::size_t admit(std::vector<std::shared_ptr<Ahead>>& wanted, std::size_t most) {
    std::erase_if(wanted, [&](const auto& next) { return all.count(next->directory) != 0; });
    std::sort(wanted.begin(), wanted.end(), ByWalkOrder{});
    std::size_t queued = 0;
    for (auto& next : wanted) {
      if (all.size() >= most) {
        if (waiting.empty()) break;
        auto farthest = std::prev(waiting.end());
        if (!ByWalkOrder{}(next, *farthest)) break;
        all.erase((*farthest)->directory);
        waiting.erase(farthest);
        --count;
      }
      all.emplace(next->directory, next);
      waiting.insert(next);
      ++count;
      ++queued;
    }
    return queued;
  }

  // Takes the directory out of the queue; nothing when it is not there. One
  // still being read is waited for a moment (`patience`); if it is not read
  // by then it stays and nothing is taken.
  std::shared_ptr<Ahead> take(const std::string& directory, std::chrono::nanoseconds patience) {
    std::unique_lock lock(mutex);
    auto it = all.find(directory);
    if (it == all.end()) return nullptr;
    std::shared_ptr<Ahead> ahead = it->second;
    if (ahead->state == Ahead::State::waiting) {
      waiting.erase(ahead);
    } else if (ahead->state == Ahead::State::reading) {
      taker_waiting = true;
      finished.wait_for(lock, patience, [&] { return ahead->state == Ahead::State::read; });
      taker_waiting = false;
      if (ahead->state != Ahead::State::read) return nullptr;
    }
    leaving(*ahead);
    done.erase(ahead);
    all.erase(directory);
    return ahead;
  }

  // The same for a walk that reads the directory itself rather than wait:
  // it never sleeps (a thread woken late on a busy machine would lose more
  // than the reading saves), and gives up when the queue is busy or the
  // listing is not read within `patience`.
  std::shared_ptr<Ahead> takeWithoutSleeping(const std::string& directory, std::chrono::nanoseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock(mutex, std::defer_lock);
    auto locked = [&] {
      while (!lock.try_lock())
        if (std::chrono::steady_clock::now() > until) return false;
      return true;
    };
    if (!locked()) return nullptr;
    auto it = all.find(directory);
    if (it == all.end()) return nullptr;
    std::shared_ptr<Ahead> ahead = it->second;
    if (ahead->state == Ahead::State::reading) {
      lock.unlock();
      while (ahead->state != Ahead::State::read && std::chrono::steady_clock::now() <= until) {
      }
      if (ahead->state != Ahead::State::read) {
        // A large directory well under way is waited for: reading it again
        // would take longer than the rest of its reading.
        if (ahead->names_read < large_directory) return nullptr;
        lock.lock();
        taker_waiting = true;
        finished.wait_for(lock, std::chrono::seconds(1), [&] { return ahead->state == Ahead::State::read; });
        taker_waiting = false;
        lock.unlock();
        if (ahead->state != Ahead::State::read) return nullptr;
      }
      if (!locked()) return nullptr;
      it = all.find(directory);
      if (it == all.end() || it->second != ahead) return nullptr;
    }
    if (ahead->state == Ahead::State::waiting) waiting.erase(ahead);
    leaving(*ahead);
    done.erase(ahead);
    all.erase(it);
    return ahead;
  }

  // Takes out those read and not taken that come before `order` in the walk's
  // order: a walk that has got there never asks for them.
  std::vector<std::shared_ptr<Ahead>> passedBy(const WalkOrder& order) {
    std::vector<std::shared_ptr<Ahead>> out;
    std::lock_guard lock(mutex);
    while (!done.empty() && (*done.begin())->order < order) {
      out.push_back(*done.begin());
      leaving(*out.back());
      done.erase(done.begin());
      all.erase(out.back()->directory);
    }
    return out;
  }

  ~AheadQueue() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    work.notify_all();
    for (auto& thread : threads) thread.join();
  }
};

AliasCache::AliasCache(std::size_t capacity, std::size_t entryBudget, std::size_t readAheadWindow)
    : capacity_(capacity), entry_budget_(entryBudget), read_ahead_window_(readAheadWindow) {}

AliasCache::~AliasCache() {
  ahead_.reset();  // no reading thread outlives the inotify instance
  if (ready_fd_ >= 0) ::close(ready_fd_);
  if (notify_fd_ >= 0) ::close(notify_fd_);
  if (mounts_fd_ >= 0) ::close(mounts_fd_);
}

void AliasCache::readAheadOne(Ahead& ahead, int notifyFd) {
  // Watched before it is opened and read: should another directory be put
  // in its place meanwhile, it is not the inode listed (or the watched one
  // reports that it was moved or removed).
  ahead.read_ns = realNanoseconds();
  ahead.watch = ::inotify_add_watch(notifyFd, ahead.directory.c_str(),
                                    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (ahead.watch < 0) return;
  const int fd = ::open(ahead.directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct Closing {
    int fd;
    ~Closing() { ::close(fd); }
  } closing{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_ino != ahead.inode ||
      info.st_dev != ahead.device)
    return;
  ahead.info = info;
  ahead.listing = readListing(
      fd, [&ahead](std::span<const std::string> names, std::size_t first) { ahead.names_read = first + names.size(); },
      nullptr);
  // The walk's search wants the stored attributes of its subdirectories (of
  // its files too when the walk looks at them): read here, with the change
  // time they hold for (setting them changes it).
  if (ahead.attributes == AheadAttributes::none) return;
  const bool files = ahead.attributes == AheadAttributes::of_every_entry;
  // Read after the watch was set, the stored attributes of a directory are
  // current while no event about it comes: for a walk that uses no more of
  // its record, its status is not taken.
  const bool status_too = ahead.attributes != AheadAttributes::hidden_of_directories;
  std::atomic<bool> have_getxattrat{true};
  for (const Entry& entry : ahead.listing->entries) {
    if (entry.type != DT_DIR && !(files && entry.type == DT_REG)) continue;
    struct stat status {};
    if (status_too && (::fstatat(fd, entry.host_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                       (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))))
      continue;
    std::uint8_t value[128];
    ssize_t length = readDosAttribute(fd, ahead.directory, entry.host_name, value, sizeof value, have_getxattrat);
    // Otherwise left to the caller, who learns what the file system can.
    if (length < 0 && errno != ENODATA && (status_too || errno != ENOTSUP)) continue;
    entry.attributes_changed_ns = status_too ? changeTimeOf(status) : -1;
    entry.attributes_watched = entry.type == DT_DIR;
    if (length >= 0)
      entry.stored_attributes = parseDosAttribute(std::span<const std::uint8_t>(value, static_cast<std::size_t>(length)));
  }
}

void AliasCache::unwatch(int watch) {
  // A watch taken down later than it was let go cannot hide a change: until
  // then it reports as before, and a listing that got the same watch meanwhile
  // (the same directory read again) learns from its IN_IGNORED that it is
  // no longer watched.
  if (!ahead_ || ahead_->threads.empty()) {
    ::inotify_rm_watch(notify_fd_, watch);
    return;
  }
  unwatched_.push_back(watch);
  if (unwatched_.size() >= unwatched_together) handOver();
}

void AliasCache::letGoListing(std::shared_ptr<Listing> listing) {
  // Freeing a listing's entries one by one is left to a reading thread too.
  if (!ahead_ || ahead_->threads.empty() || listing.use_count() > 1) return;
  let_go_.push_back(std::move(listing));
  if (let_go_.size() >= unwatched_together) handOver();
}

void AliasCache::handOver() {
  bool sleeping = false;
  {
    std::lock_guard lock(ahead_->mutex);
    ahead_->unwatch.insert(ahead_->unwatch.end(), unwatched_.begin(), unwatched_.end());
    for (auto& listing : let_go_) ahead_->dispose.push_back(std::move(listing));
    sleeping = ahead_->idle > 0;
  }
  unwatched_.clear();
  let_go_.clear();
  if (sleeping) ahead_->work.notify_one();
}

void AliasCache::readAhead(const std::string& directory, AheadAttributes attributes, const FcbName* after,
                           std::size_t dosLength) {
  if (read_ahead_window_ == 0 || notify_fd_ < 0) return;
  auto it = cached_.find(directory);
  if (it == cached_.end() || !watchedCurrent(it->second, it->second.inode)) return;
  const Listing& listing = *it->second.listing;
  std::size_t begin = 0;
  std::size_t end = listing.entries.size();
  if (after != nullptr) {
    // The walk goes into one subdirectory after the other: the next few
    // after it are read ahead (those further on as the walk gets there).
    auto at = listing.by_dos_name.find(*after);
    if (at == listing.by_dos_name.end()) return;
    begin = at->second + 1;
    if (readAheadDeep()) {
      end = std::min(end, begin + siblings_deep);
    } else {
      if (directory == siblings_of_ && begin >= siblings_from_ && begin + siblings_low <= siblings_end_ &&
          listing.entries.size() == siblings_count_)
        return;
      end = std::min(end, begin + siblings_ahead);
    }
    siblings_of_ = directory;
    siblings_from_ = begin;
    siblings_end_ = end;
    siblings_count_ = listing.entries.size();
  }
  if (ahead_count_ > 0) expireReadAhead();
  if (!ahead_) ahead_ = std::make_unique<AheadQueue>(read_ahead_window_, ahead_count_);
  if (it->second.order.empty()) it->second.order = walkOrderOf(directory);
  readAheadBelow(directory, listing.entries, begin, end, it->second.order, dosLength, it->second.device, generation_,
                 attributes, readAheadDeep());
}

AliasCache::WalkOrder AliasCache::walkOrderOf(const std::string& directory) {
  // Below its parent's place when that is known (the walk read the directory
  // itself); otherwise the start of a walk, before every place given so far.
  const std::size_t slash = directory.rfind('/');
  if (slash != std::string::npos && slash + 1 < directory.size()) {
    auto parent = cached_.find(slash == 0 ? std::string("/") : directory.substr(0, slash));
    if (parent != cached_.end() && !parent->second.order.empty()) {
      const std::string_view name = std::string_view(directory).substr(slash + 1);
      const auto& entries = parent->second.listing->entries;
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].host_name == name) return walkOrderBelow(parent->second.order, i);
    }
  }
  const std::uint32_t start = walk_epoch_--;
  return {static_cast<char>(start >> 24), static_cast<char>(start >> 16), static_cast<char>(start >> 8),
          static_cast<char>(start)};
}

AliasCache::WalkOrder AliasCache::walkOrderBelow(const WalkOrder& parent, std::size_t index) {
  // Three bytes an index (a larger one is taken as the largest: the order
  // only decides what is read first).
  const auto i = static_cast<std::uint32_t>(std::min<std::size_t>(index, 0xFFFFFF));
  WalkOrder order;
  order.reserve(parent.size() + 3);
  order = parent;
  order += static_cast<char>(i >> 16);
  order += static_cast<char>(i >> 8);
  order += static_cast<char>(i);
  return order;
}

void AliasCache::readAheadBelow(const std::string& directory, std::span<const Entry> entries, std::size_t begin,
                                std::size_t end, const WalkOrder& order, std::size_t dosLength,
                                dev_t device,
                                std::uint64_t generation, AheadAttributes attributes, bool deep) {
  struct Wanted {
    std::string path;
    ino_t inode;
    std::uint32_t index;
    std::size_t dos_length;
  };
  std::vector<Wanted> paths;
  for (std::size_t i = begin; i < end; ++i) {
    const Entry& entry = entries[i];
    // Walks pass over the names starting with "." (hidden) mostly.
    if (entry.type != DT_DIR || entry.host_name.empty() || entry.host_name.front() == '.') continue;
    const std::size_t length = dosLengthBelow(dosLength, entry.dos_name);
    if (!listable(length)) continue;
    std::string path = joined(directory, entry.host_name);
    if (cached_.count(path) == 0) paths.push_back({std::move(path), entry.inode, static_cast<std::uint32_t>(i), length});
  }
  if (paths.empty()) return;
  AheadQueue& queue = *ahead_;
  std::size_t sleeping = 0;
  std::size_t queued = 0;
  std::vector<std::shared_ptr<Ahead>> wanted;
  {
    // A walk read ahead deeper does not sleep for the queue (a reading thread
    // has most of it queued already): busy, it is left for the next time.
    std::unique_lock lock(queue.mutex, std::defer_lock);
    if (deep) {
      const auto until = std::chrono::steady_clock::now() + patience;
      while (!lock.try_lock())
        if (std::chrono::steady_clock::now() > until) return;
    } else {
      lock.lock();
    }
    // (Mostly queued already, by the walk before or by a reading thread.)
    for (auto& [path, inode, index, length] : paths) {
      if (queue.all.count(path) != 0) continue;
      auto ahead = std::make_shared<Ahead>();
      ahead->directory = std::move(path);
      ahead->inode = inode;
      ahead->order = walkOrderBelow(order, index);
      ahead->dos_length = length;
      ahead->device = device;
      ahead->generation = generation;
      ahead->attributes = attributes;
      ahead->deep = deep;
      wanted.push_back(std::move(ahead));
    }
    // Those of the directory searched now are wanted before those still
    // waiting farther on in the walk's order (a walk goes down first): those
    // make room.
    queued = queue.admit(wanted, read_ahead_window_ * (deep ? deep_window_factor : 1));
    while (queue.threads.size() < reading_threads && queue.threads.size() < queue.waiting.size())
      queue.threads.emplace_back([&queue, fd = notify_fd_] { queue.serve(fd); });
    sleeping = queued == 0 ? 0 : queue.idle;
  }
  if (sleeping == 1 || (sleeping > 1 && queued == 1))
    queue.work.notify_one();
  else if (sleeping > 1)
    queue.work.notify_all();
}

void AliasCache::adoptReadAhead(const std::string& directory, ino_t inode) {
  if (!ahead_) return;
  std::shared_ptr<Ahead> ahead = ahead_->takeWithoutSleeping(directory, patience);
  if (!ahead) return;
  --ahead_count_;
  const bool current = ahead->listing != nullptr && ahead->generation == generation_ &&
                       touched_watches_.count(ahead->watch) == 0 && inode != 0 && inode == ahead->info.st_ino &&
                       cached_.count(directory) == 0;
  if (current) {
    auto& directories = watched_[ahead->watch];
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(directory);
    watchable_.emplace(ahead->info.st_dev, true);
    Cached cached;
    cached.listing = ahead->listing;
    cached.device = ahead->info.st_dev;
    cached.inode = ahead->info.st_ino;
    cached.modified_ns = std::int64_t{ahead->info.st_mtim.tv_sec} * 1'000'000'000 + ahead->info.st_mtim.tv_nsec;
    cached.read_ns = ahead->read_ns;
    cached.watch = ahead->watch;
    cached.order = ahead->order;
    keep(directory, std::move(cached));
    // A walk read ahead deeper goes down first in listing order: what it has
    // passed by it does not come back for.
    if (readAheadDeep())
      for (auto& passed : ahead_->passedBy(ahead->order)) {
        --ahead_count_;
        letGo(*passed, true);
      }
  } else {
    letGo(*ahead);
  }
  if (ahead_count_ == 0) touched_watches_.clear();
}

void AliasCache::dropReadAhead(const std::string& directory) {
  if (ahead_count_ == 0 || !ahead_) return;
  std::shared_ptr<Ahead> ahead = ahead_->take(directory, std::chrono::hours(1));
  if (!ahead) return;
  --ahead_count_;
  letGo(*ahead);
  if (ahead_count_ == 0) touched_watches_.clear();
}

void AliasCache::letGo(Ahead& ahead, bool together) {
  if (ahead.watch < 0 || watched_.count(ahead.watch) != 0) return;
  {
    // The same directory read ahead under another path keeps the watch.
    std::lock_guard lock(ahead_->mutex);
    if (ahead_->read_watches.count(ahead.watch) != 0) return;
  }
  touched_watches_.insert(ahead.watch);
  if (together)
    unwatch(ahead.watch);
  else
    ::inotify_rm_watch(notify_fd_, ahead.watch);
}

void AliasCache::expireReadAhead() {
  if (!ahead_) return;
  const std::int64_t now = monotonicNanoseconds();
  if (now - expired_at_ < kept_unasked_deep_ns / 4) return;
  expired_at_ = now;
  std::vector<std::shared_ptr<Ahead>> old;
  {
    std::lock_guard lock(ahead_->mutex);
    for (auto it = ahead_->all.begin(); it != ahead_->all.end();) {
      const std::int64_t kept = it->second->deep ? kept_unasked_deep_ns : kept_unasked_ns;
      if (it->second->state == Ahead::State::read && now - it->second->done_at > kept) {
        ahead_->leaving(*it->second);
        ahead_->done.erase(it->second);
        old.push_back(std::move(it->second));
        it = ahead_->all.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& ahead : old) {
    --ahead_count_;
    letGo(*ahead);
  }
  if (ahead_count_ == 0) touched_watches_.clear();
}

bool AliasCache::readAheadIdle() const {
  if (!ahead_) return true;
  std::lock_guard lock(ahead_->mutex);
  return std::all_of(ahead_->all.begin(), ahead_->all.end(),
                     [](const auto& item) { return item.second->state == Ahead::State::read; });
}

void AliasCache::endReadAhead() {
  if (!ahead_) return;
  auto ending = [&](bool on) {
    std::lock_guard lock(ahead_->mutex);
    ahead_->ending = on;
  };
  ending(true);
  for (;;) {
    std::vector<std::string> directories;
    {
      std::lock_guard lock(ahead_->mutex);
      for (const auto& [directory, ahead] : ahead_->all) directories.push_back(directory);
    }
    if (directories.empty()) break;
    for (const auto& directory : directories) dropReadAhead(directory);
  }
  ending(false);
}

}  // namespace dk

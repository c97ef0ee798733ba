#pragma once
// The DOS names of host directory entries, and the way back.
//
// Every host entry is seen under exactly one 8.3 name:
// - a host name that is a valid 8.3 name in code page 437 is seen as itself
//   in upper case, unless another entry of the directory has the same name
//   without regard to case; of such twins the bytewise smallest host name
//   keeps the plain name;
// - every other name gets an alias made only from the host name: up to three
//   readable characters, base-36 digits of a hash of the name, "~" in the
//   seventh place, one more digit, and up to three characters of its last
//   extension ("verylongname.html" -> "VER4K2Q~Z.HTM"). Other entries, their
//   order and history never change it; only a genuine clash (two aliases
//   equal, or an alias equal to a plain name) does, and then the bytewise
//   smaller host name keeps its alias and the other is hashed again.
//
// The cache keeps one listing per host directory and re-reads a directory
// when it changed (its modification time, or a listing too young to trust
// the time's granularity). A change DK makes itself is followed in the
// listing (the one entry added, removed or renamed) instead; such a listing
// is read once more when its directory has been left alone for a moment,
// so that a change another program made within the same time-stamp tick is
// still seen.
//
// With watching on, a listing of a directory on a local file system is
// watched through inotify while it is kept: the changes any program makes
// to its entries arrive as events, and noticeChanges() takes them, drops
// what no longer agrees with the listing and leaves the listings DK kept
// up to date itself alone. Such a listing is handed out without a look at
// its directory when the caller knows the directory's inode (from its
// parent's listing) and it is the one listed. A change of the mount table
// makes every listing be read again. The stored attributes of an entry read
// after its listing's watch was set stay the entry's own until an event
// about its attributes comes (or events were lost).
//
// A walk is read ahead: once the listing of a directory has been handed out
// for a search of its subdirectories, those not kept are read, named and
// watched on threads of their own (a window of some tens of directories,
// those nearest in the walk's order first: a walk goes down first, in
// listing order), and such a
// listing joins the kept ones when it is first asked for (a caller asking
// for one still being read waits for it). One that an event, a change of
// the mount table or DK's own change may have touched meanwhile is never
// taken: the caller reads the directory itself. One the walk never asks for
// is let go a moment after it was read.
//
// A walk over more directories than the cache keeps (every listing it reads
// makes another be let go) is read ahead deeper: the reading threads go on
// below each directory they read, one walk order ahead of the walk, and its
// next subdirectories are read ahead as it goes into one. What such a walk
// leaves unasked for (a path it does not go down) is let go sooner, what it
// has passed by at once. Nothing is read ahead that is too deep for a DOS
// path to reach into.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <functional>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dk/core/dos_types.h"

namespace dk {

// The DOS names of the host names of one directory, in the same order.
std::vector<FcbName> assignDosNames(std::span<const std::string> hostNames);
// The alias of a host name (salt 0 unless a clash forced a rehash).
FcbName aliasOf(std::string_view hostName, std::uint32_t salt = 0);
// The host name DK gives a new entry: the DOS name in lower case, UTF-8.
std::string hostNameForNew(const FcbName& name);

struct FcbNameHash {
  std::size_t operator()(const FcbName& name) const noexcept;
};

class AliasCache {
 public:
  struct Entry {
    std::string host_name;
    FcbName dos_name;
    unsigned char type;  // d_type of the entry (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN, ...)
    ino_t inode;
    // The stored DOS attributes as last read and the entry's ctime then
    // (setting them changes the ctime); kept by the DOS services.
    mutable std::int64_t attributes_changed_ns = -1;
    mutable std::optional<std::uint8_t> stored_attributes;
    // Those stored attributes were read (or found current) after the
    // listing's watch was set, and no event about the entry's attributes
    // came since: while the listing is a watched one no event made stale,
    // they are the entry's own without a look at it.
    mutable bool attributes_watched = false;
  };
  struct Listing {
    // Host directory order, entries DK added last. An entry DK removed is
    // left with an empty host name until the listing is packed.
    std::vector<Entry> entries;
    std::unordered_map<FcbName, std::size_t, FcbNameHash> by_dos_name;
    std::size_t removed = 0;
    // Some entry's DOS name is not its own (twins, or a clash of aliases):
    // a change may then move other names too.
    bool clashes = false;

    [[nodiscard]] const Entry* find(const FcbName& name) const {
      auto it = by_dos_name.find(name);
      return it == by_dos_name.end() ? nullptr : &entries[it->second];
    }
  };

  // At most `capacity` directories and `entryBudget` entries in all are
  // kept (a listing entry is about a hundred bytes); those used least
  // recently go first.
  // `readAheadWindow`: how many directories are read ahead of a walk at
  // most (0: none).
  explicit AliasCache(std::size_t capacity = 1024, std::size_t entryBudget = 262'144,
                      std::size_t readAheadWindow = 48);
  ~AliasCache();
  AliasCache(const AliasCache&) = delete;
  AliasCache& operator=(const AliasCache&) = delete;

  // Watches the listings kept from now on (nothing happens where inotify
  // cannot be had: every listing is then checked by its directory's status).
  void watchChanges();
  // Takes the changes reported since the last call; a caller sees every
  // change made before it called.
  void noticeChanges();
  // Whether listings of `hostDirectory` can be watched here: its file system
  // reports every change and an inotify instance can be had.
  static bool changesReported(const std::string& hostDirectory);
  // Whether the directory with `inode` has a watched listing that no event
  // made stale: nothing was made, removed or renamed in it, and it was not
  // removed, renamed, mounted over or changed in its permissions since.
  [[nodiscard]] bool unchanged(const std::string& hostDirectory, ino_t inode);
  // Whether any listing of `hostDirectory` is kept, current or not (what it
  // knows of its entries' stored attributes carries over to the next).
  [[nodiscard]] bool holds(const std::string& hostDirectory) const { return cached_.count(hostDirectory) != 0; }
  // The device of such a listing's directory; 0 when there is none.
  [[nodiscard]] dev_t keptDevice(const std::string& hostDirectory, ino_t inode);

  // Called, while a directory is being read, with each part of its host
  // names as soon as it was read (valid during the call only) and the
  // listing index of the first; the parts come in the listing's order.
  using WhileReading = std::function<void(std::span<const std::string> hostNames, std::size_t first)>;
  // The listing of `hostDirectory`; on failure nothing and `error` holds
  // errno. `whileReading` runs only when the directory is read now.
  // `inode`, when not 0, is the directory's inode as its parent lists it;
  // `directoryFd`, when not -1, the directory opened by the caller (read
  // from if the directory is read now, and left open).
  std::shared_ptr<const Listing> listing(const std::string& hostDirectory, int& error,
                                         const WhileReading& whileReading = {}, ino_t inode = 0,
                                         int directoryFd = -1);
  // Looks a DOS name up; on a miss a listing that was not read just now is
  // read again once (unless it is watched), so that a stale listing never
  // hides an entry.
  // `current`, when given, learns whether the listing is a watched one no
  // event made stale (as unchanged() would say).
  std::optional<Entry> find(const std::string& hostDirectory, const FcbName& name, int& error, ino_t inode = 0,
                            bool* current = nullptr);
  // Whether `listing` is the kept listing of `hostDirectory`, watched and
  // made stale by no event: its entries' attributes_watched can be trusted.
  [[nodiscard]] bool watchedListing(const std::string& hostDirectory, const Listing& listing) const;
  // DK changed the stored attributes of the entry `hostName`: what the
  // listing knew of them is forgotten.
  void attributesChanged(const std::string& hostDirectory, std::string_view hostName);
  // The directory changed (DK itself changed it): its listing is read
  // again when next asked for.
  void invalidate(const std::string& hostDirectory);
  // DK made the entry `hostName` of a listed directory (or put another in
  // its place) and nothing else changed there since the entry was looked
  // up: the listing gains it (`type` as d_type has it).
  void added(const std::string& hostDirectory, std::string_view hostName, unsigned char type, ino_t inode);
  // DK removed the entry (deleted it or renamed it away).
  void removed(const std::string& hostDirectory, const FcbName& dosName);

  // Whose stored attributes are read ahead with a listing: of its
  // subdirectories (a walk of directories), of every entry (a walk that
  // looks at files too), of none (a walk that sums sizes or uses names
  // alone), of its subdirectories without their status (a walk that uses of
  // them only the names and stored attributes).
  enum class AheadAttributes : std::uint8_t { of_directories, of_every_entry, none, hidden_of_directories };
  // The kept, watched listing of `hostDirectory` was handed out for a search
  // of its subdirectories: those not kept are read ahead.
  // `after`: a walk went into that subdirectory; the others after it are read ahead.
  // `dosPathLength`: of the directory's DOS path, when known (0: not known);
  // a subdirectory too deep for any DOS path to reach into is not read ahead.
  void readAhead(const std::string& hostDirectory, AheadAttributes attributes = AheadAttributes::of_directories,
                 const FcbName* after = nullptr, std::size_t dosPathLength = 0);
  // Counts what may have changed the resolution of a path through kept
  // listings: an event on a watched listing, a change of the mount table or
  // a lost event, a change DK made itself, a listing dropped or read again,
  // and the going of the listing of `guarded` or of one above it (see guard()).
  [[nodiscard]] std::uint64_t changeCount() const { return changes_; }
  // The directory whose resolution a caller keeps while changeCount() stays.
  void guard(std::string hostDirectory) { guarded_ = std::move(hostDirectory); }

  // How many directories are waiting to be read ahead, being read or read
  // and not yet asked for.
  [[nodiscard]] std::size_t readAheadPending() const { return ahead_count_; }
  // Whether a walk is read ahead deeper (see above): the cache is full, by
  // its count of listings or by its entries (a walk through a few large
  // directories lets listings go long before their count is reached).
  [[nodiscard]] bool readAheadDeep() const {
    return cached_.size() >= capacity_ || entry_count_ + entry_budget_ / 8 >= entry_budget_;
  }
  // Whether no directory is waiting to be read ahead or being read.
  [[nodiscard]] bool readAheadIdle() const;
  // Lets go of every listing read ahead and not asked for (waiting for
  // those being read); those asked for later are read by the caller.
  void endReadAhead();

 private:
  // A place in a walk's order (see AliasCache::Ahead): the start of the walk
  // and each index below it, in big-endian bytes, compared as strings.
  using WalkOrder = std::string;
  struct Cached {
    std::shared_ptr<Listing> listing;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modified_ns = 0;
    std::int64_t read_ns = 0;
    std::int64_t followed_ns = 0;  // when DK last followed its own change; 0: never since read
    int watch = -1;                // inotify watch descriptor; -1: not watched
    std::list<std::string>::iterator recent;  // its place in recent_
    // Its place in the order of a walk read ahead (see AliasCache::Ahead); empty: not known.
    WalkOrder order;
  };
  // The kept listing still current without a look at the directory: watched,
  // not made stale by an event, and of the directory with `inode`.
  [[nodiscard]] static bool watchedCurrent(const Cached& cached, ino_t inode);
  void applyEvent(int watch, std::uint32_t mask, std::string_view name);
  void takeEvents();
  int watchOf(int directoryFd, dev_t device, const std::string& hostDirectory);
  void release(int watch, const std::string& hostDirectory);
  // Takes a watch down: while a walk is read ahead, together with others on
  // a reading thread (its IN_IGNORED comes later, as for any watch taken down).
  void unwatch(int watch);
  // The listing of a directory DK changed, ready to be changed in place;
  // nothing when none is kept or the directory is no longer the one listed.
  Listing* following(const std::string& hostDirectory);
  void drop(const std::string& hostDirectory);
  // The listing was used: the least recently used go first.
  void used(Cached& cached);
  std::shared_ptr<const Listing> read(const std::string& hostDirectory, int& error,
                                      const WhileReading& whileReading = {}, int directoryFd = -1);
  // Puts a listing just read among the kept ones (the least used go when
  // there are too many).
  void keep(const std::string& hostDirectory, Cached cached);
  // The entries of the directory open at `fd`, named; what `previous` knew of
  // entries still there carries over (whether their attributes are watched
  // too, with `sameWatch`: the previous listing had the watch the new one has).
  static std::shared_ptr<Listing> readListing(int fd, const WhileReading& whileReading,
                                              const std::vector<Entry>* previous, bool sameWatch = false);

  // --- Reading ahead (os_listing_read_ahead.cpp) ---
  struct Ahead;
  struct AheadQueue;
  // The listing of `hostDirectory` read ahead joins the kept ones, if it was
  // read and nothing may have changed it since (`inode` as its parent lists it).
  void adoptReadAhead(const std::string& hostDirectory, ino_t inode);
  // A directory read ahead that DK changed or that changed otherwise.
  void dropReadAhead(const std::string& hostDirectory);
  // Lets go of one read ahead and not taken: its watch, unless a kept listing uses it.
  // `together`: its watch is taken down with others on a reading thread.
  void letGo(Ahead& ahead, bool together = false);
  // Lets go of those read ahead and not asked for within a moment.
  void expireReadAhead();
  // Reads ahead the subdirectories among `entries` of a listing, wanted
  // before any still waiting.
  // `entries` [begin, end) of the listing, whose place in the walk's order is `order`.
  void readAheadBelow(const std::string& hostDirectory, std::span<const Entry> entries, std::size_t begin,
                      std::size_t end, const WalkOrder& order, std::size_t dosLength, dev_t device,
                      std::uint64_t generation, AheadAttributes attributes, bool deep);
  // The place in a walk's order of a kept directory whose place is not known.
  WalkOrder walkOrderOf(const std::string& hostDirectory);
  // The place of the entry `index` of the listing at `parent`.
  static WalkOrder walkOrderBelow(const WalkOrder& parent, std::size_t index);
  // Reads one directory ahead (on a reading thread).
  static void readAheadOne(Ahead& ahead, int notifyFd);

  void noteEvent(int watch) {
    if (ahead_count_ > 0) touched_watches_.insert(watch);
  }

  std::size_t capacity_;
  std::size_t entry_budget_;
  std::size_t entry_count_ = 0;
  std::list<std::string> recent_;  // most recently used first
  std::unordered_map<std::string, Cached> cached_;
  int notify_fd_ = -1;  // the inotify instance; -1: nothing watched
  int mounts_fd_ = -1;  // /proc/self/mountinfo, polled for changes of the mount table
  int ready_fd_ = -1;   // an epoll instance holding both (-1: they are polled)
  std::unordered_map<int, std::vector<std::string>> watched_;  // watch -> the directories it watches
  std::unordered_map<dev_t, bool> watchable_;                   // per file system: events can be trusted

  std::size_t read_ahead_window_;
  // The first place in a walk's order given to a directory whose place was
  // not known; each one given sorts before those given earlier.
  std::uint32_t walk_epoch_ = UINT32_MAX;
  // Directories read ahead and not yet taken or let go (the reading threads
  // add those they find below a directory they read, see readAheadOne).
  std::atomic<std::size_t> ahead_count_{0};
  // The watches an event came for, or that were taken down, while some
  // directory was read ahead: a listing read ahead under one of them is not taken.
  std::unordered_set<int> touched_watches_;
  // Counts the changes of the mount table and the lost events: a listing read
  // ahead before the last of them is not taken.
  std::uint64_t generation_ = 0;
  std::uint64_t changes_ = 0;
  std::string guarded_;
  // The listing of `hostDirectory` goes or is replaced: a resolution through it is no longer kept.
  void unguard(const std::string& hostDirectory) {
    if (guarded_.starts_with(hostDirectory) &&
        (guarded_.size() == hostDirectory.size() || hostDirectory.ends_with('/') ||
         guarded_[hostDirectory.size()] == '/'))
      ++changes_;
  }
  std::int64_t expired_at_ = 0;  // when those not asked for were last let go (monotonic)
  // The entries [from, end) of the listing of `siblings_of_` (of
  // `siblings_count_` entries) were last looked at for reading ahead.
  std::string siblings_of_;
  std::size_t siblings_from_ = 0;
  std::size_t siblings_end_ = 0;
  std::size_t siblings_count_ = 0;
  std::unique_ptr<AheadQueue> ahead_;
  std::vector<int> unwatched_;  // watches let go, to be taken down together
  std::vector<std::shared_ptr<const Listing>> let_go_;  // listings let go, to be freed together
  // A listing no longer kept is freed on a reading thread while a walk is read ahead.
  void letGoListing(std::shared_ptr<Listing> listing);
  // Hands the watches and listings let go to a reading thread.
  void handOver();
};

}  // namespace dk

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
// makes every listing be read again.

#include <sys/types.h>

#include <chrono>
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
  explicit AliasCache(std::size_t capacity = 1024, std::size_t entryBudget = 262'144)
      : capacity_(capacity), entry_budget_(entryBudget) {}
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
  [[nodiscard]] bool unchanged(const std::string& hostDirectory, ino_t inode) const;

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
  // The directory changed (DK itself changed it): its listing is read
  // again when next asked for.
  void invalidate(const std::string& hostDirectory);
  // DK made the entry `hostName` of a listed directory (or put another in
  // its place) and nothing else changed there since the entry was looked
  // up: the listing gains it (`type` as d_type has it).
  void added(const std::string& hostDirectory, std::string_view hostName, unsigned char type, ino_t inode);
  // DK removed the entry (deleted it or renamed it away).
  void removed(const std::string& hostDirectory, const FcbName& dosName);

 private:
  struct Cached {
    std::shared_ptr<Listing> listing;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modified_ns = 0;
    std::int64_t read_ns = 0;
    std::int64_t followed_ns = 0;  // when DK last followed its own change; 0: never since read
    int watch = -1;                // inotify watch descriptor; -1: not watched
    std::list<std::string>::iterator recent;  // its place in recent_
  };
  // The kept listing still current without a look at the directory: watched,
  // not made stale by an event, and of the directory with `inode`.
  [[nodiscard]] static bool watchedCurrent(const Cached& cached, ino_t inode);
  void applyEvent(int watch, std::uint32_t mask, std::string_view name);
  void takeEvents();
  int watchOf(int directoryFd, dev_t device, const std::string& hostDirectory);
  void release(int watch, const std::string& hostDirectory);
  // The listing of a directory DK changed, ready to be changed in place;
  // nothing when none is kept or the directory is no longer the one listed.
  Listing* following(const std::string& hostDirectory);
  void drop(const std::string& hostDirectory);
  // The listing was used: the least recently used go first.
  void used(Cached& cached);
  std::shared_ptr<const Listing> read(const std::string& hostDirectory, int& error,
                                      const WhileReading& whileReading = {}, int directoryFd = -1);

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
};

}  // namespace dk

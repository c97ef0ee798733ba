#include "dk/platform/host/os_alias_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <numeric>

#include "dk/core/dos_names.h"
#include "dk/platform/host/os_codepage.h"

namespace dk {
namespace {

constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// A listing whose directory changed less than this before it was read may
// have missed a change within the same time-stamp tick.
constexpr std::int64_t trust_after_ns = 50'000'000;
// A miss in a listing older than this reads the directory again (file
// systems whose modification times cannot be trusted).
constexpr std::int64_t recheck_after_ns = 2'000'000'000;
// The modification time of a listing that must be read again.
constexpr std::int64_t stale = std::numeric_limits<std::int64_t>::min();

std::uint32_t fnv1a(std::string_view text, std::uint32_t salt) {
  std::uint32_t hash = 0x811C9DC5u;
  auto mix = [&](std::uint8_t byte) { hash = (hash ^ byte) * 0x01000193u; };
  for (char c : text) mix(static_cast<std::uint8_t>(c));
  for (int i = 0; i < 4 && salt != 0; ++i) mix(static_cast<std::uint8_t>(salt >> (8 * i)));
  return hash;
}

// The name in code page 437 when it converts and converts back unchanged.
std::optional<std::string> codePageForm(std::string_view host) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(host);
  auto text = utf8ToCodePage437(host);
  if (!text || codePage437ToUtf8(*text) != host) return std::nullopt;
  return text;
}

std::optional<FcbName> plainName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return std::nullopt;
  auto text = codePageForm(host);
  if (!text) return std::nullopt;
  auto name = toFcbName(*text);
  // Device names (NUL, CON, PRN, AUX, COMn, LPTn, CLOCK$) are never entries.
  if (name && std::string_view("NCPAL").find((*name)[0]) != std::string_view::npos && deviceName(*text))
    return std::nullopt;
  return name;
}

// What changes a listing: entries made, removed or renamed, and the
// directory itself removed or renamed; and a change of the directory's
// permissions (the events of its entries' attributes come with it: they
// make the listing forget what it knew of the entry's stored attributes).
constexpr std::uint32_t watched_events =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

// File systems on which every change, whichever program makes it, reaches
// inotify: the local ones. (Network and FUSE file systems are changed where
// this kernel does not see it; an overlay's lower layers too.)
bool changesAreSeen(unsigned long type) {
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x4D44:      // vfat
    case 0x2011BAB0:  // exfat
      return true;
    default:
      return false;
  }
}

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

std::int64_t nowNanoseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

}  // namespace

std::size_t FcbNameHash::operator()(const FcbName& name) const noexcept {
  std::uint64_t head = 0;
  std::uint32_t tail = 0;
  std::memcpy(&head, name.data(), 8);
  std::memcpy(&tail, name.data() + 7, 4);
  std::uint64_t mixed = (head ^ (std::uint64_t{tail} << 29)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed ^ (mixed >> 32));
}

FcbName aliasOf(std::string_view host, std::uint32_t salt) {
  auto converted = codePageForm(host);
  bool codepage = converted.has_value();
  std::string text = codepage ? std::move(*converted) : std::string(host);
  std::string_view rest(text);
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  auto dot = rest.rfind('.');
  std::string_view base = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  // Readable characters: valid in a name, not "~"; bytes of a name that is
  // not code page 437 are UTF-8, of which only ASCII is kept.
  auto keep = [&](std::string_view from, std::size_t most) {
    std::string out;
    for (char c : from) {
      if (out.size() == most) break;
      auto byte = static_cast<std::uint8_t>(c);
      if ((byte >= 0x80 && !codepage) || c == '~' || !isValidNameCharacter(byte)) continue;
      out += static_cast<char>(dosUpperCase(byte));
    }
    return out;
  };
  std::string prefix = keep(base, 3);
  std::string ext = keep(extension, 3);
  std::uint32_t hash = fnv1a(host, salt);
  FcbName out;
  out.fill(' ');
  std::size_t at = 0;
  for (char c : prefix) out[at++] = c;
  for (std::size_t i = at; i < 6; ++i) {
    out[i] = digits[hash % 36];
    hash /= 36;
  }
  out[6] = '~';
  out[7] = digits[hash % 36];
  for (std::size_t i = 0; i < ext.size(); ++i) out[8 + i] = ext[i];
  return out;
}

namespace {

// The plain name or first alias of a host name.
FcbName ownName(std::string_view host, bool& plain) {
  auto name = plainName(host);
  plain = name.has_value();
  return name ? *name : aliasOf(host);
}

// `owners`, when given, gets each DOS name's index (the listing's map by DOS name).
std::vector<FcbName> assignDosNames(std::span<const std::string> hosts, bool& clashed,
                                    std::unordered_map<FcbName, std::size_t, FcbNameHash>* owners = nullptr) {
  // Each name's own DOS name: plain, or its first alias.
  std::vector<FcbName> out(hosts.size());
  std::vector<char> is_plain(hosts.size(), 0);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    bool plain = false;
    out[i] = ownName(hosts[i], plain);
    is_plain[i] = plain;
  }
  // Who holds each DOS name. Plain names first; of twins the bytewise
  // smallest host name keeps it. An alias equal to a plain name, or to the
  // alias of a bytewise smaller host name, is hashed again.
  std::unordered_map<FcbName, std::size_t, FcbNameHash> own_owners;
  auto& owner = owners != nullptr ? *owners : own_owners;
  owner.clear();
  owner.reserve(hosts.size());
  std::vector<std::size_t> again;
  auto claim = [&](std::size_t i) {
    auto [it, fresh] = owner.try_emplace(out[i], i);
    if (fresh) return;
    std::size_t holder = it->second;
    if (is_plain[holder] == is_plain[i] && hosts[i] < hosts[holder]) {
      it->second = i;
      again.push_back(holder);
    } else {
      again.push_back(i);
    }
  };
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (is_plain[i]) claim(i);
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (!is_plain[i]) claim(i);
  std::sort(again.begin(), again.end(), [&](std::size_t a, std::size_t b) { return hosts[a] < hosts[b]; });
  for (std::size_t index : again) {
    std::uint32_t salt = is_plain[index] ? 0 : 1;
    FcbName alias = aliasOf(hosts[index], salt);
    while (!owner.try_emplace(alias, index).second) alias = aliasOf(hosts[index], ++salt);
    out[index] = alias;
  }
  clashed = !again.empty();
  return out;
}

}  // namespace

std::vector<FcbName> assignDosNames(std::span<const std::string> hosts) {
  bool clashed = false;
  return assignDosNames(hosts, clashed);
}

std::string hostNameForNew(const FcbName& name) {
  std::string text = fromFcbName(name);
  for (char& c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 'A' && byte <= 'Z') {
      c = static_cast<char>(byte - 'A' + 'a');
      continue;
    }
    // Capitals of code page 437 that have a small letter.
    constexpr std::pair<std::uint8_t, std::uint8_t> lower[] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86},
                                                              {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94},
                                                              {0x9A, 0x81}, {0xA5, 0xA4}};
    for (auto [capital, small] : lower)
      if (byte == capital) c = static_cast<char>(small);
  }
  return codePage437ToUtf8(text);
}

std::shared_ptr<const AliasCache::Listing> AliasCache::read(const std::string& directory, int& error,
                                                        const WhileReading& whileReading, int directoryFd) {
  const bool own = directoryFd < 0;
  int fd = own ? ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : directoryFd;
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct Closing {
    int fd;
    bool own;
    ~Closing() {
      if (own) ::close(fd);
    }
  } closing{fd, own};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    return nullptr;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
    return nullptr;
  }
  std::int64_t read_at = nowNanoseconds();
  // Watched before it is read: a change made while it is read is reported.
  const int watch = watchOf(fd, info.st_dev, directory);
  const std::vector<Entry>* old_entries = nullptr;
  bool same_watch = false;
  if (auto old = cached_.find(directory); old != cached_.end()) {
    old_entries = &old->second.listing->entries;
    same_watch = watch >= 0 && old->second.watch == watch;
  }
  auto listing = readListing(fd, whileReading, old_entries, same_watch);
  Cached cached;
  cached.listing = listing;
  cached.device = info.st_dev;
  cached.inode = info.st_ino;
  cached.modified_ns = nanoseconds(info.st_mtim);
  cached.read_ns = read_at;
  cached.watch = watch;
  keep(directory, std::move(cached));
  error = 0;
  return listing;
}

std::shared_ptr<AliasCache::Listing> AliasCache::readListing(int fd, const WhileReading& whileReading,
                                                             const std::vector<Entry>* old_entries,
                                                             bool sameWatch) {
  auto listing = std::make_shared<Listing>();
  std::vector<std::string> names;
  std::vector<unsigned char> types;
  std::vector<ino_t> inodes;
  // The caller's work on the names (their status) starts while the rest of
  // a large directory is still being read.
  constexpr std::size_t part = 256;
  std::size_t passed_on = 0;
  auto passOn = [&] {
    if (whileReading && names.size() > passed_on)
      whileReading(std::span<const std::string>(names).subspan(passed_on), passed_on);
    passed_on = names.size();
  };
  alignas(8) char block[32768];
  for (;;) {
    ssize_t got = ::getdents64(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(block + at);
      at += entry->d_reclen;
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      names.emplace_back(name);
      types.push_back(entry->d_type);
      inodes.push_back(entry->d_ino);
      if (names.size() - passed_on == part) passOn();
    }
  }
  passOn();
  bool clashed = false;
  // The map by DOS name is the one the names were given by.
  auto dos_names = assignDosNames(names, clashed, &listing->by_dos_name);
  listing->clashes = clashed;
  // What was known of entries that are still there (same name, same inode)
  // carries over from the previous listing.
  // A directory mostly lists in the same order as before, so an entry is
  // first looked for in the same place; the map by name is made only when
  // that fails.
  std::unordered_map<std::string_view, const Entry*> previous;
  auto known = [&](std::size_t i, const std::string& name) -> const Entry* {
    if (old_entries == nullptr) return nullptr;
    if (i < old_entries->size() && (*old_entries)[i].host_name == name) return &(*old_entries)[i];
    if (previous.empty()) {
      previous.reserve(old_entries->size());
      for (const auto& entry : *old_entries) previous.emplace(entry.host_name, &entry);
    }
    auto it = previous.find(name);
    return it == previous.end() ? nullptr : it->second;
  };
  listing->entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    Entry entry{std::move(names[i]), dos_names[i], types[i], inodes[i], -1, std::nullopt};
    if (const Entry* before = known(i, entry.host_name); before != nullptr && before->inode == entry.inode) {
      entry.attributes_changed_ns = before->attributes_changed_ns;
      entry.stored_attributes = before->stored_attributes;
      entry.attributes_watched = sameWatch && before->attributes_watched;
    }
    listing->entries.push_back(std::move(entry));
  }
  return listing;
}

void AliasCache::keep(const std::string& directory, Cached cached) {
  const std::size_t count = cached.listing->entries.size();
  const int watch = cached.watch;
  auto it = cached_.find(directory);
  if (it == cached_.end()) {
    recent_.push_front(directory);
    cached.recent = recent_.begin();
    cached_.emplace(directory, std::move(cached));
  } else {
    unguard(directory);
    entry_count_ -= it->second.listing->entries.size();
    if (it->second.watch >= 0 && it->second.watch != watch) release(it->second.watch, directory);
    cached.recent = it->second.recent;
    it->second = std::move(cached);
    used(it->second);
  }
  entry_count_ += count;
  while (recent_.size() > 1 && (recent_.size() > capacity_ || entry_count_ > entry_budget_)) {
    auto oldest = cached_.find(recent_.back());
    unguard(oldest->first);
    entry_count_ -= oldest->second.listing->entries.size();
    if (oldest->second.watch >= 0) release(oldest->second.watch, oldest->first);
    letGoListing(std::move(oldest->second.listing));
    cached_.erase(oldest);
    recent_.pop_back();
  }
}

std::shared_ptr<const AliasCache::Listing> AliasCache::listing(const std::string& directory, int& error,
                                                           const WhileReading& whileReading, ino_t inode,
                                                           int directoryFd) {
  auto it = cached_.find(directory);
  if (it == cached_.end() && ahead_count_ > 0) {
    adoptReadAhead(directory, inode);
    it = cached_.find(directory);
  }
  if (it != cached_.end() && watchedCurrent(it->second, inode)) {
    used(it->second);
    error = 0;
    return it->second.listing;
  }
  if (it != cached_.end()) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
      error = errno;
      drop(directory);
      return nullptr;
    }
    const Cached& c = it->second;
    // A listing DK kept up to date itself is trusted while DK goes on
    // changing the directory; a moment after the last change it is read again.
    // A watched one is current while no event made it stale.
    auto trusted = [&] {
      if (c.watch >= 0) return c.modified_ns != stale;
      return nanoseconds(info.st_mtim) == c.modified_ns &&
             (c.read_ns - c.modified_ns > trust_after_ns ||
              (c.followed_ns != 0 && nowNanoseconds() - c.followed_ns <= trust_after_ns));
    };
    if (info.st_dev == c.device && info.st_ino == c.inode && trusted()) {
      used(it->second);
      error = 0;
      return c.listing;
    }
  }
  return read(directory, error, whileReading, directoryFd);
}

std::optional<AliasCache::Entry> AliasCache::find(const std::string& directory, const FcbName& name, int& error,
                                                  ino_t inode, bool* current) {
  auto it = cached_.find(directory);
  if (it != cached_.end() && watchedCurrent(it->second, inode)) {
    // (What listing() would hand out, without looking it up again.)
    used(it->second);
    error = 0;
    if (current != nullptr) *current = true;
    const Entry* entry = it->second.listing->find(name);
    return entry != nullptr ? std::optional<Entry>(*entry) : std::nullopt;
  }
  if (current != nullptr) *current = false;
  bool fresh = it == cached_.end();
  auto list = listing(directory, error, {}, inode);
  if (list == nullptr) return std::nullopt;
  if (current != nullptr) *current = unchanged(directory, inode);
  if (const Entry* entry = list->find(name)) return *entry;
  const Cached& c = cached_[directory];
  if (!fresh && c.watch < 0 && nowNanoseconds() - std::max(c.read_ns, c.followed_ns) > recheck_after_ns) {
    list = read(directory, error);
    if (list == nullptr) return std::nullopt;
    if (const Entry* entry = list->find(name)) return *entry;
  }
  return std::nullopt;
}

void AliasCache::invalidate(const std::string& directory) {
  // The listing is read again next time; what it knew of the entries that
  // are still there carries over.
  ++changes_;
  if (auto it = cached_.find(directory); it != cached_.end()) it->second.modified_ns = stale;
  dropReadAhead(directory);
}

bool AliasCache::watchedListing(const std::string& directory, const Listing& listing) const {
  auto it = cached_.find(directory);
  return it != cached_.end() && it->second.listing.get() == &listing && it->second.watch >= 0 &&
         it->second.modified_ns != stale;
}

namespace {

// The entry of `listing` with the host name `name`; nullptr when none.
const AliasCache::Entry* entryNamed(const AliasCache::Listing& listing, std::string_view name) {
  bool plain = false;
  const AliasCache::Entry* entry = listing.find(ownName(name, plain));
  if (entry != nullptr && entry->host_name == name) return entry;
  if (!listing.clashes) return nullptr;
  auto it = std::find_if(listing.entries.begin(), listing.entries.end(),
                         [&](const AliasCache::Entry& e) { return e.host_name == name; });
  return it == listing.entries.end() ? nullptr : &*it;
}

void forgetAttributes(const AliasCache::Entry& entry) {
  entry.attributes_watched = false;
  entry.attributes_changed_ns = -1;
}

}  // namespace

void AliasCache::attributesChanged(const std::string& directory, std::string_view hostName) {
  // One read ahead may hold what they were before.
  dropReadAhead(directory);
  auto it = cached_.find(directory);
  if (it == cached_.end()) return;
  if (const Entry* entry = entryNamed(*it->second.listing, hostName)) forgetAttributes(*entry);
}

void AliasCache::drop(const std::string& directory) {
  ++changes_;
  dropReadAhead(directory);
  auto it = cached_.find(directory);
  if (it == cached_.end()) return;
  entry_count_ -= it->second.listing->entries.size();
  if (it->second.watch >= 0) release(it->second.watch, directory);
  recent_.erase(it->second.recent);
  cached_.erase(it);
}

void AliasCache::used(Cached& cached) { recent_.splice(recent_.begin(), recent_, cached.recent); }

AliasCache::Listing* AliasCache::following(const std::string& directory) {
  ++changes_;
  dropReadAhead(directory);
  auto it = cached_.find(directory);
  if (it == cached_.end() || it->second.modified_ns == stale) return nullptr;
  Cached& c = it->second;
  // A watched listing learns of other changes through its events.
  struct stat info {};
  if (c.watch < 0 &&
      (::stat(directory.c_str(), &info) != 0 || info.st_dev != c.device || info.st_ino != c.inode)) {
    drop(directory);
    return nullptr;
  }
  // With twins or clashing aliases one change can move other names: the
  // directory is read again.
  if (c.listing->clashes) {
    c.modified_ns = stale;
    return nullptr;
  }
  // A listing handed out is not changed under its holder.
  if (c.listing.use_count() > 1) c.listing = std::make_shared<Listing>(*c.listing);
  if (c.watch < 0) c.modified_ns = nanoseconds(info.st_mtim);
  c.followed_ns = nowNanoseconds();
  return c.listing.get();
}

void AliasCache::added(const std::string& directory, std::string_view hostName, unsigned char type, ino_t inode) {
  Listing* listing = following(directory);
  if (listing == nullptr) return;
  // Without clashes every entry has its own name, which depends on nothing
  // else; a new name that clashes is left to a fresh reading.
  bool plain = false;
  FcbName name = ownName(hostName, plain);
  if (auto it = listing->by_dos_name.find(name); it != listing->by_dos_name.end()) {
    Entry& there = listing->entries[it->second];
    if (there.host_name != hostName) {
      invalidate(directory);
      return;
    }
    // Another entry put in place of this one.
    there = Entry{std::string(hostName), name, type, inode, -1, std::nullopt};
    return;
  }
  listing->by_dos_name.emplace(name, listing->entries.size());
  listing->entries.push_back(Entry{std::string(hostName), name, type, inode, -1, std::nullopt});
  ++entry_count_;
}

void AliasCache::removed(const std::string& directory, const FcbName& dosName) {
  Listing* listing = following(directory);
  if (listing == nullptr) return;
  auto it = listing->by_dos_name.find(dosName);
  if (it == listing->by_dos_name.end()) {
    invalidate(directory);
    return;
  }
  std::size_t index = it->second;
  listing->by_dos_name.erase(it);
  auto& entries = listing->entries;
  if (index + 1 == entries.size()) {
    entries.pop_back();
    --entry_count_;
    return;
  }
  entries[index].host_name.clear();
  // Packed when half of it is gone: each removal costs little on average.
  if (++listing->removed * 2 <= entries.size()) return;
  std::size_t before = entries.size();
  std::erase_if(entries, [](const Entry& e) { return e.host_name.empty(); });
  entry_count_ -= before - entries.size();
  listing->removed = 0;
  listing->by_dos_name.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) listing->by_dos_name.emplace(entries[i].dos_name, i);
}

// --- Watching ----------------------------------------------------------------------

void AliasCache::watchChanges() {
  if (notify_fd_ >= 0) return;
  // Without the mount table's changes a directory mounted over would go unseen.
  mounts_fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mounts_fd_ < 0) return;
  notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_fd_ < 0) {
    ::close(mounts_fd_);
    mounts_fd_ = -1;
    return;
  }
  // Asking an epoll instance whether either has something costs half a
  // poll of both: the kernel marks them ready as the change is made.
  ready_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event events{EPOLLIN, {.fd = notify_fd_}};
  epoll_event mounts{EPOLLPRI, {.fd = mounts_fd_}};
  if (ready_fd_ >= 0 && (::epoll_ctl(ready_fd_, EPOLL_CTL_ADD, notify_fd_, &events) != 0 ||
                         ::epoll_ctl(ready_fd_, EPOLL_CTL_ADD, mounts_fd_, &mounts) != 0)) {
    ::close(ready_fd_);
    ready_fd_ = -1;
  }
}

bool AliasCache::changesReported(const std::string& directory) {
  struct statfs system {};
  if (::statfs(directory.c_str(), &system) != 0 || !changesAreSeen(static_cast<unsigned long>(system.f_type)))
    return false;
  const int probe = ::inotify_init1(IN_CLOEXEC);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

bool AliasCache::unchanged(const std::string& directory, ino_t inode) {
  auto it = cached_.find(directory);
  if (it == cached_.end() && ahead_count_ > 0) {
    adoptReadAhead(directory, inode);
    it = cached_.find(directory);
  }
  return it != cached_.end() && watchedCurrent(it->second, inode);
}

dev_t AliasCache::keptDevice(const std::string& directory, ino_t inode) {
  if (!unchanged(directory, inode)) return 0;
  return cached_.find(directory)->second.device;
}

bool AliasCache::watchedCurrent(const Cached& cached, ino_t inode) {
  return cached.watch >= 0 && cached.modified_ns != stale && inode != 0 && inode == cached.inode;
}

int AliasCache::watchOf(int directoryFd, dev_t device, const std::string& directory) {
  if (notify_fd_ < 0) return -1;
  auto known = watchable_.find(device);
  if (known == watchable_.end()) {
    struct statfs system {};
    bool seen = ::fstatfs(directoryFd, &system) == 0 && changesAreSeen(static_cast<unsigned long>(system.f_type));
    known = watchable_.emplace(device, seen).first;
  }
  if (!known->second) return -1;
  // The directory opened, not whatever its path names by now.
  char opened[32];
  std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", directoryFd);
  int watch = ::inotify_add_watch(notify_fd_, opened, watched_events);
  if (watch < 0) return -1;  // out of watches: checked by its status
  auto& directories = watched_[watch];
  if (std::find(directories.begin(), directories.end(), directory) == directories.end())
    directories.push_back(directory);
  return watch;
}

void AliasCache::release(int watch, const std::string& directory) {
  auto it = watched_.find(watch);
  if (it == watched_.end()) return;
  noteEvent(watch);
  std::erase(it->second, directory);
  if (!it->second.empty()) return;  // the same directory under another path
  unwatch(watch);
  watched_.erase(it);
}

void AliasCache::noticeChanges() {
  if (notify_fd_ < 0) return;
  if (ahead_count_ > 0) expireReadAhead();
  bool mounted = false;
  bool events = false;
  if (ready_fd_ >= 0) {
    epoll_event ready[2];
    const int count = ::epoll_wait(ready_fd_, ready, 2, 0);
    for (int i = 0; i < count; ++i) {
      if (ready[i].data.fd == mounts_fd_ && (ready[i].events & (EPOLLPRI | EPOLLERR)) != 0) mounted = true;
      if (ready[i].data.fd == notify_fd_ && (ready[i].events & EPOLLIN) != 0) events = true;
    }
  } else {
    pollfd waiting[2] = {{notify_fd_, POLLIN, 0}, {mounts_fd_, POLLPRI, 0}};
    if (::poll(waiting, 2, 0) <= 0) return;
    mounted = (waiting[1].revents & (POLLPRI | POLLERR)) != 0;
    events = (waiting[0].revents & POLLIN) != 0;
  }
  if (mounted) {
    ++changes_;
    ++generation_;
    for (auto& [directory, cached] : cached_) cached.modified_ns = stale;
  }
  if (events) takeEvents();
}

void AliasCache::takeEvents() {
  alignas(inotify_event) char buffer[16384];
  constexpr std::size_t largest = sizeof(inotify_event) + NAME_MAX + 1;
  for (;;) {
    ssize_t got = ::read(notify_fd_, buffer, sizeof buffer);
    if (got <= 0) return;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      applyEvent(event.wd, event.mask, event.len == 0 ? std::string_view{} : std::string_view(name, ::strnlen(name, event.len)));
      at += sizeof event + event.len;
    }
    // A read that left room for another event took all there were.
    if (static_cast<std::size_t>(got) + largest <= sizeof buffer) return;
  }
}

void AliasCache::applyEvent(int watch, std::uint32_t mask, std::string_view name) {
  noteEvent(watch);
  if ((mask & IN_Q_OVERFLOW) != 0) {
    // Events were lost: every listing is read again, and the stored
    // attributes of no entry are trusted for its watch.
    ++changes_;
    ++generation_;
    for (auto& [directory, cached] : cached_) {
      cached.modified_ns = stale;
      for (const Entry& entry : cached.listing->entries) entry.attributes_watched = false;
    }
    return;
  }
  auto it = watched_.find(watch);
  if (it == watched_.end()) return;
  if ((mask & IN_ATTRIB) != 0 && !name.empty()) {
    // An entry's attributes (its stored ones among them) changed: the
    // listing, read again or not, no longer knows them.
    for (const std::string& directory : it->second) {
      auto c = cached_.find(directory);
      if (c == cached_.end() || c->second.watch != watch) continue;
      if (const Entry* entry = entryNamed(*c->second.listing, name)) forgetAttributes(*entry);
    }
    return;
  }
  ++changes_;
  const bool ended = (mask & IN_IGNORED) != 0;
  for (const std::string& directory : it->second) {
    auto c = cached_.find(directory);
    if (c == cached_.end() || c->second.watch != watch) continue;
    Cached& cached = c->second;
    if (ended) cached.watch = -1;
    if (cached.modified_ns == stale) continue;
    // DK's own changes are in the listing already: an entry made that is
    // listed, or one removed that is not, agrees with it. Anything else
    // (another program's change, a rename into the directory, the
    // directory itself gone) makes it be read again.
    bool agrees = false;
    if (!name.empty() && !cached.listing->clashes && (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM)) != 0) {
      bool plain = false;
      const Entry* entry = cached.listing->find(ownName(name, plain));
      const bool listed = entry != nullptr && entry->host_name == name;
      agrees = (mask & IN_CREATE) != 0 ? listed : !listed;
    }
    if (!agrees) cached.modified_ns = stale;
  }
  if (ended) watched_.erase(it);
}

}  // namespace dk

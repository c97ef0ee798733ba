#include "dk/platform/host/os_alias_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

std::vector<FcbName> assignDosNames(std::span<const std::string> hosts, bool& clashed) {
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
  std::unordered_map<FcbName, std::size_t, FcbNameHash> owner;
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
                                                        const WhileReading& whileReading) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info {};
  ::fstat(fd, &info);
  std::int64_t read_at = nowNanoseconds();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    error = errno;
    ::close(fd);
    return nullptr;
  }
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
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
    types.push_back(entry->d_type);
    inodes.push_back(entry->d_ino);
    if (names.size() - passed_on == part) passOn();
  }
  ::closedir(dir);
  passOn();
  bool clashed = false;
  auto dos_names = assignDosNames(names, clashed);
  listing->clashes = clashed;
  // What was known of entries that are still there (same name, same inode)
  // carries over from the previous listing.
  // A directory mostly lists in the same order as before, so an entry is
  // first looked for in the same place; the map by name is made only when
  // that fails.
  const std::vector<Entry>* old_entries = nullptr;
  if (auto old = cached_.find(directory); old != cached_.end()) old_entries = &old->second.listing->entries;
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
  listing->by_dos_name.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    Entry entry{std::move(names[i]), dos_names[i], types[i], inodes[i], -1, std::nullopt};
    if (const Entry* before = known(i, entry.host_name); before != nullptr && before->inode == entry.inode) {
      entry.attributes_changed_ns = before->attributes_changed_ns;
      entry.stored_attributes = before->stored_attributes;
    }
    listing->entries.push_back(std::move(entry));
    listing->by_dos_name.emplace(dos_names[i], i);
  }
  Cached cached{listing, info.st_dev, info.st_ino, nanoseconds(info.st_mtim), read_at};
  auto it = cached_.find(directory);
  if (it == cached_.end()) {
    recent_.push_front(directory);
  } else {
    entry_count_ -= it->second.listing->entries.size();
  }
  entry_count_ += listing->entries.size();
  cached_[directory] = cached;
  while (recent_.size() > 1 && (recent_.size() > capacity_ || entry_count_ > entry_budget_)) {
    auto oldest = cached_.find(recent_.back());
    entry_count_ -= oldest->second.listing->entries.size();
    cached_.erase(oldest);
    recent_.pop_back();
  }
  error = 0;
  return listing;
}

std::shared_ptr<const AliasCache::Listing> AliasCache::listing(const std::string& directory, int& error,
                                                           const WhileReading& whileReading) {
  auto it = cached_.find(directory);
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
    auto trusted = [&] {
      return c.read_ns - c.modified_ns > trust_after_ns ||
             (c.followed_ns != 0 && nowNanoseconds() - c.followed_ns <= trust_after_ns);
    };
    if (info.st_dev == c.device && info.st_ino == c.inode && nanoseconds(info.st_mtim) == c.modified_ns &&
        trusted()) {
      error = 0;
      return c.listing;
    }
  }
  return read(directory, error, whileReading);
}

std::optional<AliasCache::Entry> AliasCache::find(const std::string& directory, const FcbName& name, int& error) {
  auto it = cached_.find(directory);
  bool fresh = it == cached_.end();
  auto list = listing(directory, error);
  if (list == nullptr) return std::nullopt;
  if (const Entry* entry = list->find(name)) return *entry;
  const Cached& c = cached_[directory];
  if (!fresh && nowNanoseconds() - std::max(c.read_ns, c.followed_ns) > recheck_after_ns) {
    list = read(directory, error);
    if (list == nullptr) return std::nullopt;
    if (const Entry* entry = list->find(name)) return *entry;
  }
  return std::nullopt;
}

void AliasCache::invalidate(const std::string& directory) {
  // The listing is read again next time; what it knew of the entries that
  // are still there carries over.
  if (auto it = cached_.find(directory); it != cached_.end()) it->second.modified_ns = stale;
}

void AliasCache::drop(const std::string& directory) {
  auto it = cached_.find(directory);
  if (it == cached_.end()) return;
  entry_count_ -= it->second.listing->entries.size();
  cached_.erase(it);
  std::erase(recent_, directory);
}

AliasCache::Listing* AliasCache::following(const std::string& directory) {
  auto it = cached_.find(directory);
  if (it == cached_.end() || it->second.modified_ns == stale) return nullptr;
  Cached& c = it->second;
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || info.st_dev != c.device || info.st_ino != c.inode) {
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
  c.modified_ns = nanoseconds(info.st_mtim);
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

}  // namespace dk

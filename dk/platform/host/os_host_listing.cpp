// Host directory listings for find first: the names from the alias cache,
// the status and stored attributes of every entry that may match, taken on
// the worker pool's threads for a large directory (while it is still being
// read, when a listing of every entry reads it now). An entry whose name
// cannot match, or that a search for directories alone does not want and
// the kernel's entry type says is no directory, is never looked at.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "dk/platform/host/os_attributes.h"
#include "dk/platform/host/os_entry_probe.h"
#include "dk/platform/host/os_host_drives.h"
#include "dk/platform/host/os_host_errors.h"

namespace dk {

namespace {

// A directory of fewer entries has their status taken on the calling thread.
constexpr std::size_t small_directory = 64;

bool matchesEveryName(const FcbName& pattern) {
  return std::all_of(pattern.begin(), pattern.end(), [](char c) { return c == '?'; });
}

// Whether the entry may lead to a directory: a directory, a link, or of a
// type the file system does not tell.
bool mayBeDirectory(unsigned char type) { return type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN; }

}  // namespace

DriveAnswer HostDrives::list(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
  return listEntries(directory, pattern, OsServices::WalkSearch::every_entry, sink);
}

DriveAnswer HostDrives::listDirectories(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
  return listEntries(directory, pattern, OsServices::WalkSearch::directories, sink);
}

DriveAnswer HostDrives::listDirectoryNames(const ResolvedPath& directory, const FcbName& pattern,
                                           OsServices::WalkSearch kind, EntrySink& sink) {
  return listEntries(directory, pattern, kind, sink);
}

DriveAnswer HostDrives::listSizes(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
  return listEntries(directory, pattern, OsServices::WalkSearch::sizes, sink);
}

DriveAnswer HostDrives::listEntries(const ResolvedPath& directoryPath, const FcbName& pattern,
                                    OsServices::WalkSearch kind, EntrySink& sink) {
  const bool directoriesOnly = OsServices::directoriesAlone(kind);
  // Names and the directory bit alone: a directory the kernel types so is
  // not looked at, and a link is left out.
  const bool namesOnly = kind == OsServices::WalkSearch::directory_names;
  // Names with the hidden bit: a directory the kernel types so is not looked
  // at while its stored attributes are known from the watched listing.
  const bool namesHidden = kind == OsServices::WalkSearch::directory_names_hidden;
  // Sizes alone need no stored attributes: those known for the entry's
  // change time are given, no others read.
  const bool storedAttributes = kind != OsServices::WalkSearch::sizes && !namesOnly;
  auto where = placeOf(directoryPath);
  if (!where.ok()) return DriveAnswer::failed(where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error);
  if (!where.value.exists) return DriveAnswer::failed(dos_error::path_not_found);
  const std::string& directory = where.value.host;
  // A directory read now for every entry has the status of its entries
  // taken on the pool's threads while the rest is read and named (by
  // listing index); otherwise it is taken for the wanted entries only.
  // A listing kept and current is not read: the directory is opened only
  // when an entry of it is to be looked at.
  const bool kept = aliases_.unchanged(directory, where.value.inode);
  auto opened = [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } directory_fd{kept ? -1 : opened()};
  struct Part {
    std::vector<std::string> names;
    std::vector<EntryProbe> probes;
  };
  std::vector<std::unique_ptr<Part>> parts;
  struct Finish {
    WorkerPool& pool;
    ~Finish() { pool.wait(); }  // no job outlives the parts and the descriptor
  } finish{pool_};
  // Of a directory never listed before nothing is known: the stored
  // attributes are read with the status, on the same threads.
  const bool attributesUnknown = storedAttributes && !kept && !aliases_.holds(directory);
  AliasCache::WhileReading whileReading;
  if (directory_fd.fd >= 0 && !directoriesOnly && matchesEveryName(pattern))
    whileReading = [&](std::span<const std::string> names, std::size_t first) {
      if (first == 0 && !parts.empty()) {  // read again
        pool_.wait();
        parts.clear();
      }
      auto part = std::make_unique<Part>();
      part->names.assign(names.begin(), names.end());
      part->probes.resize(names.size());
      Part& taken = *parts.emplace_back(std::move(part));
      auto probe = [&taken, &directory, fd = directory_fd.fd, attributesUnknown, this] {
        if (attributesUnknown)
          probeNames(fd, directory, taken.names, taken.probes, xattr_support_, have_getxattrat_);
        else
          statEntries(fd, taken.names, taken.probes);
      };
      // A small directory is done here, touching no thread.
      if (first == 0 && names.size() < small_directory) {
        probe();
        return;
      }
      pool_.submit(probe);
    };
  std::shared_ptr<const AliasCache::Listing> listing;
  int failure = hostCall(directoryPath.drive, false, [&] {
    int error = 0;
    listing = aliases_.listing(directory, error, whileReading, where.value.inode, directory_fd.fd);
    return error;
  });
  pool_.wait();
  if (failure != 0) {
    return host::answerOf(failure, false, [](int error) {
      return error == ENOTDIR || error == ENOENT ? dos_error::path_not_found : dos_error::access_denied;
    });
  }
  if (!kept && directory_fd.fd < 0) return DriveAnswer::failed(dos_error::path_not_found);
  // A walk goes on into the subdirectories: they are read ahead (with the
  // stored attributes of all their entries for a walk that looks at files).
  if (matchesEveryName(pattern) && (directoriesOnly || directory == walked_into_)) {
    if (directory == walked_into_) walk_kind_ = kind;
    aliases_.readAhead(directory, aheadAttributes(kind), nullptr, directoryPath.canonicalLength());
  }
  const bool watched = aliases_.watchedListing(directory, *listing);

  // The status and stored attributes of every matching entry, read at once
  // (on several threads for a large directory), then taken in order.
  const auto& entries = listing->entries;
  std::vector<const AliasCache::Entry*> matching;
  std::vector<EntryProbe*> probe_of;
  std::vector<EntryProbe> probes;
  matching.reserve(entries.size());
  probe_of.reserve(entries.size());
  std::size_t prefetched = 0;
  for (const auto& part : parts) prefetched += part->probes.size();
  if (!parts.empty() && prefetched == entries.size()) {
    std::size_t i = 0;
    for (const auto& part : parts)
      for (EntryProbe& probe : part->probes) {
        if (matchesPattern(pattern, entries[i].dos_name)) {
          matching.push_back(&entries[i]);
          probe_of.push_back(&probe);
        }
        ++i;
      }
    if (storedAttributes)
      readStoredAttributes(pool_, directory_fd.fd, directory, matching, probe_of, xattr_support_, have_getxattrat_);
  } else {
    // The entries handed over unlooked at (a null probe) and the others, in order.
    auto unlooked = [&](const AliasCache::Entry& entry) {
      return entry.type == DT_DIR && (namesOnly || (namesHidden && watched && entry.attributes_watched));
    };
    // Only to look at entries relative to it: a place in the tree, not a
    // directory opened for reading (cheaper to open and to close).
    auto openedNow = [&] {
      if (directory_fd.fd < 0) directory_fd.fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      return directory_fd.fd >= 0;
    };
    // Of a directory in a watched listing only the stored attributes are
    // read (no status): from now on they are current while no event about
    // the entry comes.
    std::vector<const AliasCache::Entry*> attributes_only;
    for (const auto& entry : entries) {
      if (entry.host_name.empty() || (directoriesOnly && !mayBeDirectory(entry.type)) ||
          (namesOnly && entry.type == DT_LNK) || !matchesPattern(pattern, entry.dos_name))
        continue;
      matching.push_back(&entry);
      if (namesHidden && watched && entry.type == DT_DIR && !entry.attributes_watched)
        attributes_only.push_back(&entry);
    }
    if (!attributes_only.empty()) {
      if (!openedNow()) return DriveAnswer::failed(dos_error::path_not_found);
      pool_.forEach(attributes_only.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          const AliasCache::Entry& entry = *attributes_only[i];
          std::uint8_t value[128];
          const ssize_t length =
              readDosAttribute(directory_fd.fd, directory, entry.host_name, value, sizeof value, have_getxattrat_);
          // Anything but a value or none stored (or none storable) is left to a look at the entry.
          if (length < 0 && errno != ENODATA && errno != ENOTSUP) continue;
          entry.stored_attributes =
              length < 0 ? std::nullopt
                         : parseDosAttribute(std::span<const std::uint8_t>(value, static_cast<std::size_t>(length)));
          entry.attributes_changed_ns = -1;
          entry.attributes_watched = true;
        }
      });
    }
    std::vector<const AliasCache::Entry*> looked_at;
    for (const AliasCache::Entry* entry : matching)
      if (!unlooked(*entry)) looked_at.push_back(entry);
    if (!looked_at.empty() && !openedNow()) return DriveAnswer::failed(dos_error::path_not_found);
    probes.resize(looked_at.size());
    if (namesOnly) {
      // Of an entry the kernel does not type: whether it is a directory itself.
      pool_.forEach(looked_at.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
          probes[i].found = ::fstatat(directory_fd.fd, looked_at[i]->host_name.c_str(), &probes[i].info,
                                      AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISDIR(probes[i].info.st_mode);
      });
    } else {
      probeEntries(pool_, directory_fd.fd, directory, looked_at, probes, xattr_support_, have_getxattrat_,
                   storedAttributes);
    }
    std::size_t next = 0;
    for (const AliasCache::Entry* entry : matching) probe_of.push_back(unlooked(*entry) ? nullptr : &probes[next++]);
  }
  sink.expect(matching.size());
  for (std::size_t i = 0; i < matching.size(); ++i) {
    const AliasCache::Entry& entry = *matching[i];
    if (probe_of[i] == nullptr || namesOnly) {
      if (probe_of[i] != nullptr && !probe_of[i]->found) continue;  // no directory, or gone
      std::uint8_t bits = attribute::directory;
      if (!namesOnly && entry.stored_attributes)
        bits = static_cast<std::uint8_t>(bits | (*entry.stored_attributes &
                                                 (attribute::hidden | attribute::system | attribute::archive)));
      if (entry.host_name.front() == '.') bits |= attribute::hidden;
      sink.take({entry.dos_name, bits, {}, 0});
      continue;
    }
    EntryProbe& probe = *probe_of[i];
    if (!probe.found) continue;  // gone since the listing was read
    struct stat& info = probe.info;
    if (S_ISLNK(info.st_mode)) info.st_size = 0;  // a dangling link shows as an empty file
    DosStamp stamp = dosStampOf(info.st_mtime);
    const std::optional<std::uint8_t> stored =
        storedAttributes ? learnStoredAttributes(probe, &entry)
        : entry.attributes_changed_ns == changeTimeOf(info) ? entry.stored_attributes
                                                            : std::nullopt;
    // Found current after the listing's watch was set: so they stay until
    // an event about the entry comes.
    if (storedAttributes && watched && entry.type == DT_DIR && S_ISDIR(info.st_mode)) entry.attributes_watched = true;
    sink.take({entry.dos_name, host::combinedAttributes(info, stored, entry.host_name),
          {stamp.time, stamp.date}, S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size)});
  }
  return DriveAnswer::fine();
}

}  // namespace dk

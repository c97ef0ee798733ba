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

DriveAnswer HostDrives::listSizes(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
  return listEntries(directory, pattern, OsServices::WalkSearch::sizes, sink);
}

DriveAnswer HostDrives::listEntries(const ResolvedPath& directoryPath, const FcbName& pattern,
                                    OsServices::WalkSearch kind, EntrySink& sink) {
  const bool directoriesOnly = kind == OsServices::WalkSearch::directories;
  // Sizes alone need no stored attributes: those known for the entry's
  // change time are given, no others read.
  const bool storedAttributes = kind != OsServices::WalkSearch::sizes;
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
    aliases_.readAhead(directory,
                       directory == walked_into_ ? aheadAttributes() : AliasCache::AheadAttributes::of_directories);
  }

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
    for (const auto& entry : entries)
      if (!entry.host_name.empty() && (!directoriesOnly || mayBeDirectory(entry.type)) && matchesPattern(pattern, entry.dos_name))
        matching.push_back(&entry);
    if (!matching.empty() && directory_fd.fd < 0) {
      // Only to look at entries relative to it: a place in the tree, not a
      // directory opened for reading (cheaper to open and to close).
      directory_fd.fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (directory_fd.fd < 0) return DriveAnswer::failed(dos_error::path_not_found);
    }
    probes.resize(matching.size());
    probeEntries(pool_, directory_fd.fd, directory, matching, probes, xattr_support_, have_getxattrat_,
                 storedAttributes);
    for (auto& probe : probes) probe_of.push_back(&probe);
  }
  sink.expect(matching.size());
  for (std::size_t i = 0; i < matching.size(); ++i) {
    EntryProbe& probe = *probe_of[i];
    if (!probe.found) continue;  // gone since the listing was read
    const AliasCache::Entry& entry = *matching[i];
    struct stat& info = probe.info;
    if (S_ISLNK(info.st_mode)) info.st_size = 0;  // a dangling link shows as an empty file
    DosStamp stamp = dosStampOf(info.st_mtime);
    const std::optional<std::uint8_t> stored =
        storedAttributes ? learnStoredAttributes(probe, &entry)
        : entry.attributes_changed_ns == changeTimeOf(info) ? entry.stored_attributes
                                                            : std::nullopt;
    sink.take({entry.dos_name, host::combinedAttributes(info, stored, entry.host_name),
          {stamp.time, stamp.date}, S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size)});
  }
  return DriveAnswer::fine();
}

}  // namespace dk

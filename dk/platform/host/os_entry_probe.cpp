/*
 * Takes the status and the stored DOS attribute of directory entries by name, relative to an open
 * directory, and puts them in probes the caller owns. The status comes first, because its device
 * and change time decide whether the attribute is read. In the pooled functions a worker writes
 * just the probes of its own indexes. What the workers share is the support map, which is never
 * written here, and the atomic flag that remembers a kernel without getxattrat.
 */
#include "dk/platform/host/os_entry_probe.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dk/platform/host/os_attributes.h"
#include "dk/platform/host/os_parallel.h"

namespace dk {
namespace {

// The second call runs when following the link fails, as for a dangling link or a loop of links.
// When both fail, `info` holds no status to rely on.
void statEntry(int directoryFd, const std::string& hostName, EntryProbe& probe) {
  const char* name = hostName.c_str();
  probe.found = ::fstatat(directoryFd, name, &probe.info, 0) == 0 ||
                ::fstatat(directoryFd, name, &probe.info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Needs a probe whose status was taken, since st_dev picks the entry in `support`. A device
// missing from the map is tried; one known to lack support leaves attribute_read false.
void readStoredAttribute(int directoryFd, const std::string& directory, const std::string& hostName,
                         EntryProbe& probe, const std::map<dev_t, bool>& support, std::atomic<bool>& haveAt) {
  auto known = support.find(probe.info.st_dev);
  if (known != support.end() && !known->second) return;
  // A longer value is not cut to fit: the read fails with ERANGE, which is kept in
  // attribute_error.
  std::uint8_t value[128];
  ssize_t length = readDosAttribute(directoryFd, directory, hostName, value, sizeof value, haveAt);
  probe.attribute_read = true;
  if (length >= 0)
    probe.stored = parseDosAttribute(std::span<const std::uint8_t>(value, static_cast<std::size_t>(length)));
  else
    probe.attribute_error = errno;
}

// Setting an extended attribute moves the change time, so an equal one means that what is known of
// the entry still holds.
void readStoredAttribute(int directoryFd, const std::string& directory, const AliasCache::Entry& entry,
                         EntryProbe& probe, const std::map<dev_t, bool>& support, std::atomic<bool>& haveAt) {
  if (!probe.found || entry.attributes_changed_ns == changeTimeOf(probe.info)) return;
  readStoredAttribute(directoryFd, directory, entry.host_name, probe, support, haveAt);
}

}  // namespace

// The seconds are widened before the multiplication: 2 s and 5 ns give 2000000005.
std::int64_t changeTimeOf(const struct stat& info) {
  return std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
}

ssize_t readDosAttribute(int directoryFd, std::string_view directory, std::string_view hostName, std::uint8_t* value,
                         std::size_t size, std::atomic<bool>& haveGetxattrat) {
  std::string name(hostName);
#ifdef __x86_64__
  // Relaxed order is enough, as the flag guards no other data: a thread that sees it late makes
  // one more call that gets ENOSYS.
  if (directoryFd >= 0 && haveGetxattrat.load(std::memory_order_relaxed)) {
    struct {
      std::uint64_t value;
      std::uint32_t size;
      std::uint32_t flags;
    } arguments{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size), 0};
    long got = ::syscall(464, directoryFd, name.c_str(), 0, dos_attribute_name, &arguments, sizeof arguments);
    // Other errors, such as ENODATA, are the answer itself; going on would look the name up a
    // second time.
    if (got >= 0 || errno != ENOSYS) return static_cast<ssize_t>(got);
    haveGetxattrat.store(false, std::memory_order_relaxed);
  }
#else
  (void)directoryFd;
  (void)haveGetxattrat;
#endif
  // "/srv" and "a" give "/srv/a", "/" and "a" give "/a".
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return ::getxattr(path.c_str(), dos_attribute_name, value, size);
}

void probeEntries(WorkerPool& pool, int directoryFd, const std::string& directory,
                  std::span<const AliasCache::Entry* const> entries, std::span<EntryProbe> probes,
                  const std::map<dev_t, bool>& attributeSupport, std::atomic<bool>& haveGetxattrat,
                  bool storedAttributes) {
  pool.forEach(entries.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      statEntry(directoryFd, entries[i]->host_name, probes[i]);
      if (storedAttributes)
        readStoredAttribute(directoryFd, directory, *entries[i], probes[i], attributeSupport, haveGetxattrat);
    }
  });
}

void statEntries(int directoryFd, std::span<const std::string> hostNames, std::span<EntryProbe> probes) {
  for (std::size_t i = 0; i < hostNames.size(); ++i) statEntry(directoryFd, hostNames[i], probes[i]);
}

void probeNames(int directoryFd, const std::string& directory, std::span<const std::string> hostNames,
                std::span<EntryProbe> probes, const std::map<dev_t, bool>& attributeSupport,
                std::atomic<bool>& haveGetxattrat) {
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    statEntry(directoryFd, hostNames[i], probes[i]);
    if (probes[i].found)
      readStoredAttribute(directoryFd, directory, hostNames[i], probes[i], attributeSupport, haveGetxattrat);
  }
}

void readStoredAttributes(WorkerPool& pool, int directoryFd, const std::string& directory,
                          std::span<const AliasCache::Entry* const> entries, std::span<EntryProbe* const> probes,
                          const std::map<dev_t, bool>& attributeSupport, std::atomic<bool>& haveGetxattrat) {
  // Mostly the attributes of every entry are known from before: only the
  // others are read.
  std::vector<std::size_t> unknown;
  // Gathering the indexes first lets the pool divide real work: with 3 unknown among 5000 entries
  // it is handed 3, not 5000.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (probes[i]->found && !probes[i]->attribute_read &&
        entries[i]->attributes_changed_ns != changeTimeOf(probes[i]->info))
      unknown.push_back(i);
  pool.forEach(unknown.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      // `k` counts through the unknown ones, `i` is the place in `entries` and `probes`.
      std::size_t i = unknown[k];
      readStoredAttribute(directoryFd, directory, *entries[i], *probes[i], attributeSupport, haveGetxattrat);
    }
  });
}

}  // namespace dk

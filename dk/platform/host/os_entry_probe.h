#pragma once
// The status and the stored DOS attributes of the entries of one host
// directory, read for many entries at once. A listing of thousands of
// entries spends nearly all its time in one fstatat (and, the first time,
// one getxattr) per entry; the kernel serves those in parallel, so a large
// listing is spread over a few threads. Nothing here changes the entries:
// the caller applies what was read.

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dk/platform/host/os_alias_cache.h"
#include "dk/platform/host/os_parallel.h"

namespace dk {

struct EntryProbe {
  struct stat info {};
  bool found = false;           // the entry (or the link itself) could be looked at
  bool attribute_read = false;  // user.DOSATTRIB was read, `stored` and `attribute_error` tell what it held
  std::optional<std::uint8_t> stored;
  int attribute_error = 0;  // errno when it could not be read (ENODATA, ENOTSUP, ...)
};

// The change time an entry's stored attributes are compared with.
std::int64_t changeTimeOf(const struct stat& info);

// Reads user.DOSATTRIB of `hostName` in `directory` (open as `directoryFd`,
// or -1): through getxattrat(2) where the kernel has it (it looks the name
// up from the directory instead of walking the whole path again), else
// getxattr. `haveGetxattrat` turns false once the kernel answered ENOSYS.
ssize_t readDosAttribute(int directoryFd, std::string_view directory, std::string_view hostName,
                         std::uint8_t* value, std::size_t size, std::atomic<bool>& haveGetxattrat);

// Fills probes[i] for entries[i]: the status (links followed; a dangling
// link gives the link's own status) and, unless the entry's attributes are
// known for its change time or `attributeSupport` says the device has no
// extended attributes, the stored DOS attributes (never without
// `storedAttributes`). Large listings are spread over `pool`.
void probeEntries(WorkerPool& pool, int directoryFd, const std::string& directory,
                  std::span<const AliasCache::Entry* const> entries, std::span<EntryProbe> probes,
                  const std::map<dev_t, bool>& attributeSupport, std::atomic<bool>& haveGetxattrat,
                  bool storedAttributes = true);

// The two halves of that, for a directory being read: the status of some
// host names (probes[i] for hostNames[i]) on the calling thread, and
// afterwards the stored attributes of the entries whose status was taken
// (probes[i] for entries[i]) where they are neither known for its change
// time nor read already.
void statEntries(int directoryFd, std::span<const std::string> hostNames, std::span<EntryProbe> probes);
// statEntries, then the stored attributes of the names looked at, for a
// directory of which nothing is known yet (readStoredAttributes then leaves
// those entries alone). `attributeSupport` is only read.
void probeNames(int directoryFd, const std::string& directory, std::span<const std::string> hostNames,
                std::span<EntryProbe> probes, const std::map<dev_t, bool>& attributeSupport,
                std::atomic<bool>& haveGetxattrat);
void readStoredAttributes(WorkerPool& pool, int directoryFd, const std::string& directory,
                          std::span<const AliasCache::Entry* const> entries, std::span<EntryProbe* const> probes,
                          const std::map<dev_t, bool>& attributeSupport, std::atomic<bool>& haveGetxattrat);

}  // namespace dk

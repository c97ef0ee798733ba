// Deleting many files of one directory in one call: the names come from the
// directory's listing (kept, or read now) without a look at any entry; each
// entry is then looked at and unlinked relative to the directory's
// descriptor, on a few of the pool's threads at once. Most of an unlink's
// time is spent freeing the file after the directory is unlocked, so the
// unlinks of one directory overlap well.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "dk/platform/host/os_host_drives.h"
#include "dk/platform/host/os_host_descriptor.h"
#include "dk/platform/host/os_host_errors.h"
#include "dk/platform/host/os_host_file_delete.h"

namespace dk {

namespace {

// Below this many entries per thread a thread costs more than it saves (an
// unlink takes some 15-20 microseconds).
constexpr std::size_t files_per_thread = 24;
constexpr std::size_t deleting_threads = 4;

struct Doomed {
  std::size_t index = 0;  // in the caller's paths
  HostDrives::Place place;
  host::FileDeletion done;
  bool tried = false;
};

void deleteOne(int directoryFd, Doomed& doomed) {
  const std::string& host = doomed.place.host;
  const bool relative = directoryFd >= 0;
  doomed.tried = true;
  doomed.done = host::deleteIfFile(relative ? directoryFd : AT_FDCWD,
                                   relative ? host.c_str() + host.rfind('/') + 1 : host.c_str());
}

}  // namespace

DriveAnswer HostDrives::listNames(const ResolvedPath& directoryPath, const FcbName& pattern, EntrySink& sink) {
  auto where = placeOf(directoryPath);
  if (!where.ok())
    return DriveAnswer::failed(where.error == dos_error::file_not_found ? dos_error::path_not_found : where.error);
  if (!where.value.exists) return DriveAnswer::failed(dos_error::path_not_found);
  std::shared_ptr<const AliasCache::Listing> listing;
  int failure = hostCall(directoryPath.drive, false, [&] {
    int error = 0;
    listing = aliases_.listing(where.value.host, error, {}, where.value.inode);
    return error;
  });
  if (failure != 0) {
    return host::answerOf(failure, false, [](int error) {
      return error == ENOTDIR || error == ENOENT ? dos_error::path_not_found : dos_error::access_denied;
    });
  }
  sink.expect(listing->entries.size());
  for (const AliasCache::Entry& entry : listing->entries) {
    if (entry.host_name.empty() || !matchesPattern(pattern, entry.dos_name)) continue;
    sink.take({entry.dos_name, entry.type == DT_DIR ? attribute::directory : std::uint8_t{0}, {}, 0});
  }
  return DriveAnswer::fine();
}

void HostDrives::deleteFiles(std::span<const ResolvedPath> paths, std::span<std::optional<DriveAnswer>> answers) {
  std::vector<Doomed> doomed;
  doomed.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto where = locate(paths[i], reached_[paths[i].drive].inode);
    if (!where.ok()) {
      answers[i] = DriveAnswer::failed(where.error);
      continue;
    }
    if (!where.value.exists) {
      answers[i] = DriveAnswer::failed(dos_error::file_not_found);
      continue;
    }
    // The scripted fault answers before the host is asked; a hardware-level
    // one leaves the entries after it untried.
    if (int fault = settings_.fault ? settings_.fault(paths[i].drive, true) : 0; fault != 0) {
      answers[i] = host::answerOf(fault, true, host::dosErrorOf);
      if (answers[i]->critical) break;
      continue;
    }
    Doomed& d = doomed.emplace_back();
    d.index = i;
    d.place = std::move(where.value);
  }
  if (doomed.empty()) return;

  // Relative to the directory's descriptor when all are in one directory.
  const std::string& directory = doomed.front().place.host_directory;
  const bool together = std::all_of(doomed.begin(), doomed.end(),
                                    [&](const Doomed& d) { return d.place.host_directory == directory; });
  const host::Descriptor directory_fd{together ? ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1};

  // At the first hardware-level failure the others stop: nothing more is
  // deleted before the failure was answered.
  std::atomic<bool> stop{false};
  auto work = [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end && !stop.load(std::memory_order_relaxed); ++k) {
      deleteOne(directory_fd.get(), doomed[k]);
      if (host::isCritical(doomed[k].done.failure)) stop.store(true, std::memory_order_relaxed);
    }
  };
  pool_.forEachOn(doomed.size(), std::min(deleting_threads, doomed.size() / files_per_thread), work);

  for (const Doomed& d : doomed) {
    if (!d.tried) continue;
    std::optional<DriveAnswer>& answer = answers[d.index];
    if (d.done.missing) {
      answer = DriveAnswer::failed(dos_error::file_not_found);
    } else if (d.done.refused) {
      answer = DriveAnswer::failed(dos_error::access_denied);
    } else {
      followRemoved(d.place, paths[d.index], d.done.failure);
      answer = host::answerOf(d.done.failure, true, host::dosErrorOf);
    }
  }
  recent_.reset();
}

}  // namespace dk

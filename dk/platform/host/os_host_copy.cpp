// Copying inside the host: file data by copy_file_range, what a copy
// takes from its source beyond the DOS attributes and stamp, and many small
// files of one directory copied to new names on a few threads at once.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "dk/platform/host/os_host_drives.h"
#include "dk/platform/host/os_host_descriptor.h"
#include "dk/platform/host/os_host_errors.h"
#include "dk/platform/host/os_host_file_delete.h"

namespace dk {

namespace {

// The file-creation mask, read without changing it.
mode_t creationMask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
  }();
  return mask;
}

// The permission bits a new copy of a file with `mode` gets, as cp gives
// them: less the mask, the owner keeping the right to write (read-only is
// the DOS attribute's to say).
mode_t copyMode(mode_t mode) { return ((mode & 07777) & ~creationMask() & ~07000) | S_IWUSR; }

// Below this many files per thread a thread costs more than it saves.
constexpr std::size_t copies_per_thread = 8;
constexpr std::size_t copying_threads = 4;

struct NewCopy {
  std::size_t index = 0;  // in the caller's paths
  HostDrives::Place from;
  HostDrives::Place to;
  struct stat made {};  // the target's status as its create found it
  int failure = 0;
  bool tried = false;
  bool copied = false;
  bool deleting = false;
  host::FileDeletion deletion;
};

// All of `in` into the new `out`, ending where a read comes short at the
// size the open found (as the copy of one file ends it): inside the kernel
// while `inKernel` holds (it stops holding for all at the first pair of
// file systems that has no such copy), else read and written.
int copyData(int in, int out, off_t size, std::atomic<bool>& inKernel) {
  off_t done = 0;
  constexpr std::size_t beyond = 1 << 16;
  while (inKernel.load(std::memory_order_relaxed)) {
    const std::size_t asked = static_cast<std::size_t>(std::max<off_t>(size - done, 0)) + beyond;
    const ssize_t put = ::copy_file_range(in, nullptr, out, nullptr, asked, 0);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && done == 0 && (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)) {
      inKernel.store(false, std::memory_order_relaxed);
      break;
    }
    if (put < 0) return errno;
    if (put == 0) return 0;
    done += put;
    if (done >= size && static_cast<std::size_t>(put) < asked) return 0;
  }
  static thread_local std::vector<char> buffer(beyond);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      const ssize_t put = ::write(out, buffer.data() + at, static_cast<std::size_t>(got - at));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return ENOSPC;
      at += put;
    }
    done += got;
    if (done >= size && static_cast<std::size_t>(got) < buffer.size()) return 0;
  }
}

const char* nameIn(const std::string& host) { return host.c_str() + host.rfind('/') + 1; }

// One file to its new name, relative to the two directories' descriptors;
// a target made for a copy that then failed is removed again.
void copyOne(int fromDirectory, int toDirectory, NewCopy& copy, std::atomic<bool>& inKernel) {
  copy.tried = true;
  host::Descriptor in{::openat(fromDirectory, nameIn(copy.from.host), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
    copy.failure = errno;
    return;
  }
  // A FIFO, socket, device node or directory is for the copy of one file to refuse.
  if (!S_ISREG(info.st_mode)) {
    copy.failure = EACCES;
    return;
  }
  const char* target = nameIn(copy.to.host);
  host::Descriptor out{::openat(toDirectory, target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, copyMode(info.st_mode))};
  if (out.get() < 0) {
    copy.failure = errno;
    return;
  }
  int failure = ::fstat(out.get(), &copy.made) != 0 ? errno : copyData(in.get(), out.get(), info.st_size, inKernel);
  if (failure == 0) {
    const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    ::futimens(out.get(), times);
  }
  if (const int closed = out.close(); failure == 0) failure = closed;
  if (failure != 0) {
    ::unlinkat(toDirectory, target, 0);
    copy.failure = failure;
    return;
  }
  copy.copied = true;
}

}  // namespace

void HostDrives::copyNewFiles(std::span<const ResolvedPath> from, std::span<const ResolvedPath> to, bool deleteSources,
                              std::span<OsServices::NewFileCopied> done) {
  std::vector<NewCopy> copies;
  copies.reserve(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) {
    auto source = locate(from[i], reached_[from[i].drive].inode);
    auto target = locate(to[i], reached_[to[i].drive].inode);
    if (!source.ok() || !source.value.exists || source.value.root || !target.ok() || target.value.exists) continue;
    if (!copies.empty() && (source.value.host_directory != copies.front().from.host_directory ||
                            target.value.host_directory != copies.front().to.host_directory))
      continue;
    // The scripted fault answers before the host is asked: that file is left
    // to the copy of one file, and after a hardware-level failure all the
    // files after it too.
    if (settings_.fault) {
      int fault = settings_.fault(from[i].drive, false);
      if (fault == 0) fault = settings_.fault(to[i].drive, true);
      if (fault == 0 && deleteSources) fault = settings_.fault(from[i].drive, true);
      if (host::isCritical(fault)) break;
      if (fault != 0) continue;
    }
    NewCopy& copy = copies.emplace_back();
    copy.index = i;
    copy.from = std::move(source.value);
    copy.to = std::move(target.value);
  }
  if (copies.empty()) return;
  const host::Descriptor fromDirectory{::open(copies.front().from.host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  const host::Descriptor toDirectory{::open(copies.front().to.host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (fromDirectory.get() < 0 || toDirectory.get() < 0) return;

  // At the first hardware-level failure the others stop.
  std::atomic<bool> stop{false};
  std::atomic<bool> inKernel{true};
  auto work = [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end && !stop.load(std::memory_order_relaxed); ++k) {
      NewCopy& copy = copies[k];
      copyOne(fromDirectory.get(), toDirectory.get(), copy, inKernel);
      if (host::isCritical(copy.failure)) stop.store(true, std::memory_order_relaxed);
      // The source goes only once its copy is complete and closed.
      if (copy.copied && deleteSources) {
        copy.deleting = true;
        copy.deletion = host::deleteIfFile(fromDirectory.get(), nameIn(copy.from.host));
        if (host::isCritical(copy.deletion.failure)) stop.store(true, std::memory_order_relaxed);
      }
    }
  };
  pool_.forEachOn(copies.size(), std::min(copying_threads, copies.size() / copies_per_thread), work);

  for (const NewCopy& copy : copies) {
    if (!copy.copied) continue;
    followAdded(copy.to, copy.made);
    done[copy.index].copied = true;
    if (!copy.deleting || copy.deletion.missing || copy.deletion.refused) continue;
    followRemoved(copy.from, from[copy.index], copy.deletion.failure);
    done[copy.index].source_deleted = copy.deletion.failure == 0;
  }
  recent_.reset();
}

bool HostDrives::copyRange(DriveFile& from, DriveFile& to, std::size_t count, std::size_t& moved) {
  auto& source = static_cast<HostFile&>(from);
  auto& target = static_cast<HostFile&>(to);
  moved = 0;
  if (source.fd < 0 || target.fd < 0 || !source.device.empty() || !target.device.empty()) return false;
  target.opened.reset();
  // Any failure (no such copy between these file systems, a full disk, an
  // input/output error) is left to reading and writing, which report it.
  const int failure = hostCall(target.drive, true, [&] {
    while (moved < count) {
      loff_t in_at = source.position;
      loff_t out_at = target.position;
      const ssize_t put = ::copy_file_range(source.fd, &in_at, target.fd, &out_at, count - moved, 0);
      source.position = in_at;
      target.position = out_at;
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) break;
      moved += static_cast<std::size_t>(put);
    }
    return 0;
  });
  return failure == 0 || moved != 0;
}

void HostDrives::copyFileDetails(DriveFile& from, DriveFile& to) {
  auto& source = static_cast<HostFile&>(from);
  auto& target = static_cast<HostFile&>(to);
  struct stat info {};
  if (source.fd < 0 || target.fd < 0) return;
  if (source.opened) {
    info = *source.opened;
  } else if (::fstat(source.fd, &info) != 0) {
    return;
  }
  target.source_time = info.st_mtim;
  if (!target.created) return;
  const mode_t mode = copyMode(info.st_mode);
  if (target.opened && (target.opened->st_mode & 07777) == mode) return;  // made with it already
  ::fchmod(target.fd, mode);
  target.opened.reset();
}

DriveAnswer HostDrives::copyLink(const ResolvedPath& from, const ResolvedPath& to) {
  auto source = placeOf(from);
  if (!source.ok()) return DriveAnswer::failed(source.error);
  auto target = placeOf(to);
  if (!target.ok()) return DriveAnswer::failed(target.error);
  std::string text(PATH_MAX, '\0');
  const ssize_t length = ::readlink(source.value.host.c_str(), text.data(), text.size());
  if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return DriveAnswer::failed(dos_error::access_denied);
  text.resize(static_cast<std::size_t>(length));
  const int failure = hostCall(to.drive, true, [&] { return ::symlink(text.c_str(), target.value.host.c_str()) != 0 ? errno : 0; });
  followAdded(target.value, failure);
  return host::answerOf(failure, true, host::dosErrorOf);
}

}  // namespace dk

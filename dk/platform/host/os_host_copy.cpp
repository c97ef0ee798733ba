// Copying inside the host: file data by copy_file_range, and what a copy
// takes from its source beyond the DOS attributes and stamp.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <fstream>
#include <string>

#include "dk/platform/host/os_host_drives.h"
#include "dk/platform/host/os_host_errors.h"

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

}  // namespace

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
  // As cp: a new file gets the source's permission bits less the mask; the
  // owner keeps the right to write (read-only is the DOS attribute's to say).
  if (!target.created) return;
  const mode_t mode = ((info.st_mode & 07777) & ~creationMask() & ~07000) | S_IWUSR;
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

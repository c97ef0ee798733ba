/*
 * Tells file types apart with stat, and reads a file's text only once the opened descriptor itself
 * has proved to be a regular file.
 */
#include "dk/platform/host/os_special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dk::host {

bool isSpecialFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool keepRegularFile(int& fd, struct stat* info) {
  struct stat own {};
  struct stat& status = info != nullptr ? *info : own;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return true;
  ::close(fd);
  fd = -1;
  return false;
}

std::string regularFileText(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once; O_NOCTTY keeps a terminal
  // device from becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || !keepRegularFile(fd)) return {};
  std::string text;
  char block[4096];
  // An interrupted read is repeated; after another error the text read so far is returned.
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) != 0;) {
    if (got > 0) text.append(block, static_cast<std::size_t>(got));
    else if (errno != EINTR) break;
  }
  ::close(fd);
  return text;
}

}  // namespace dk::host

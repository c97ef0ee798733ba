#pragma once
// The host side of the DOS delete of one file, relative to a directory's
// descriptor (or AT_FDCWD and a whole path): the entry is looked at as the
// DOS rules see it (a link as what it points to) and unlinked when it is a
// file that is not read-only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dk::host {

struct FileDeletion {
  bool missing = false;  // not there when looked at
  bool refused = false;  // a directory, a link to one, or read-only
  int failure = 0;       // errno of the unlink
};

inline FileDeletion deleteIfFile(int at, const char* name) {
  FileDeletion out;
  struct stat info {};
  if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    out.missing = true;
    return out;
  }
  // A dangling link is a file that cannot be opened: it goes.
  if (S_ISLNK(info.st_mode) && ::fstatat(at, name, &info, 0) != 0) info.st_mode = S_IFREG | S_IWUSR;
  if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) {
    out.refused = true;
    return out;
  }
  out.failure = ::unlinkat(at, name, 0) != 0 ? errno : 0;
  return out;
}

}  // namespace dk::host

#include "dk/platform/host/os_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "dk/platform/host/os_host_descriptor.h"

namespace dk {

namespace {

using host::Descriptor;

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of links ends at; the path itself when it is no link.
// A broken link ends at the name it points to, which the save creates.
std::string followLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), text.data(), PATH_MAX);
    if (length <= 0) return path;
    std::string next(text.data(), static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : directoryOf(path) + "/" + next;
  }
  return path;
}

// Copies the extended attributes of `from` to the open file; attributes the
// user may not set (trusted, security) are left behind.
void copyExtendedAttributes(const std::string& from, int to) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (got < 0) continue;
    (void)::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

int writeAll(int fd, const std::uint8_t* bytes, std::size_t count, off_t at) {
  while (count > 0) {
    const ssize_t put = ::pwrite(fd, bytes, count, at);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    bytes += put;
    count -= static_cast<std::size_t>(put);
    at += put;
  }
  return 0;
}

int readAll(const std::string& path, std::vector<std::uint8_t>& bytes) {
  Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return errno;
  std::uint8_t block[65536];
  for (;;) {
    const ssize_t got = ::read(in.get(), block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    bytes.insert(bytes.end(), block, block + got);
  }
}

// Rewrites `target` in place with the bytes of `temporary`. The part beyond
// the old end goes first: when it does not fit the file is cut back to its
// old length and nothing else changed.
int rewriteInPlace(const std::string& temporary, const std::string& target, const struct stat& old) {
  std::vector<std::uint8_t> bytes;
  if (int e = readAll(temporary, bytes)) return e;
  Descriptor out(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!out.valid()) return errno;
  const auto old_size = static_cast<std::size_t>(old.st_size);
  if (bytes.size() > old_size) {
    if (int e = writeAll(out.get(), bytes.data() + old_size, bytes.size() - old_size, old.st_size)) {
      (void)::ftruncate(out.get(), old.st_size);
      return e;
    }
    if (::fsync(out.get()) != 0) {
      const int e = errno;
      (void)::ftruncate(out.get(), old.st_size);
      return e;
    }
  }
  if (int e = writeAll(out.get(), bytes.data(), std::min(bytes.size(), old_size), 0)) return e;
  if (bytes.size() < old_size && ::ftruncate(out.get(), static_cast<off_t>(bytes.size())) != 0) return errno;
  if (::fsync(out.get()) != 0) return errno;
  if (int e = out.close()) return e;
  (void)::unlink(temporary.c_str());
  return 0;
}

void syncDirectory(const std::string& path) {
  Descriptor directory(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) (void)::fsync(directory.get());
}

}  // namespace

int replaceHostFile(const std::string& temporary, const std::string& target) {
  const std::string real = followLinks(target);
  struct stat old {};
  if (::stat(real.c_str(), &old) != 0) {
    if (errno != ENOENT) return errno;
    if (::rename(temporary.c_str(), real.c_str()) != 0) return errno;
    syncDirectory(real);
    return 0;
  }
  if (!S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EACCES;
  if (old.st_nlink > 1) return rewriteInPlace(temporary, real, old);
  {
    Descriptor fresh(::open(temporary.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fresh.valid()) return errno;
    // The owner first: changing it may clear the set-id bits.
    if (::fchown(fresh.get(), old.st_uid, old.st_gid) != 0) (void)::fchown(fresh.get(), static_cast<uid_t>(-1), old.st_gid);
    copyExtendedAttributes(real, fresh.get());
    if (::fchmod(fresh.get(), old.st_mode & 07777) != 0) return errno;
    if (::fsync(fresh.get()) != 0) return errno;
    if (int e = fresh.close()) return e;
  }
  if (::rename(temporary.c_str(), real.c_str()) != 0) {
    const int e = errno;
    if (e == EXDEV) return rewriteInPlace(temporary, real, old);
    (void)::chmod(temporary.c_str(), S_IRUSR | S_IWUSR);  // so that it can be deleted
    return e;
  }
  syncDirectory(real);
  return 0;
}

}  // namespace dk

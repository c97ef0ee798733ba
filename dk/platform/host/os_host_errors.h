#pragma once
// errno as the DOS services see it, and the small path and attribute rules
// the host's drive code shares between its files.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "dk/platform/dos/drive_back_end.h"

namespace dk::host {

inline bool isCritical(int error) { return error == EROFS || error == EIO || error == ENOMEDIUM || error == ENXIO; }

// A hardware-level errno as the failure DOS reports through the critical-error handler.
inline DriveAnswer criticalAnswer(int error, bool writing) {
  switch (error) {
    case EROFS: return DriveAnswer::hardware(critical_code::write_protected);
    case EIO: return DriveAnswer::hardware(writing ? critical_code::write_fault : critical_code::read_fault);
    default: return DriveAnswer::hardware(critical_code::not_ready);
  }
}

// errno of an operation on an entry whose directory exists.
inline DosError dosErrorOf(int error) {
  switch (error) {
    case 0: return dos_error::none;
    case ENOENT: return dos_error::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::path_not_found;
    case EMFILE:
    case ENFILE: return dos_error::too_many_open_files;
    case EXDEV: return dos_error::not_same_device;
    case EBADF: return dos_error::invalid_handle;
    case ETXTBSY: return dos_error::sharing_violation;  // a program that is running
    default: return dos_error::access_denied;
  }
}

// The answer of a host call that returned 0 or an errno; `other` maps the
// errnos that are not hardware-level failures.
template <class Other>
DriveAnswer answerOf(int error, bool writing, Other&& other) {
  if (error == 0) return DriveAnswer::fine();
  if (isCritical(error)) return criticalAnswer(error, writing);
  return DriveAnswer::failed(other(error));
}

inline std::string join(const std::string& directory, std::string_view name) {
  return directory == "/" ? "/" + std::string(name) : directory + "/" + std::string(name);
}

inline std::string parentOf(const std::string& path) {
  auto cut = path.rfind('/');
  return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
}

// The attribute byte of a host entry: directory and read-only from its
// status, hidden, system and archive as stored (a name starting with "."
// is hidden too).
inline std::uint8_t combinedAttributes(const struct stat& info, std::optional<std::uint8_t> stored,
                                       std::string_view hostName) {
  std::uint8_t out = S_ISDIR(info.st_mode) ? attribute::directory : attribute::archive;
  if ((info.st_mode & S_IWUSR) == 0) out |= attribute::read_only;
  if (stored)
    out = static_cast<std::uint8_t>((out & (attribute::directory | attribute::read_only)) |
                                    (*stored & (attribute::hidden | attribute::system | attribute::archive)));
  if (!hostName.empty() && hostName.front() == '.') out |= attribute::hidden;
  return out;
}

}  // namespace dk::host

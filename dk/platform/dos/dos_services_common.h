#pragma once
// What the files of the DOS services share.

#include "dk/platform/dos/dos_services.h"

namespace dk {

// A call to a drive, repeated while the critical error it raises is
// answered with Retry.
template <class Call>
DosError DosServices::withRetries(DriveNumber drive, const std::string& device, bool writing, Call&& call) {
  for (;;) {
    DriveAnswer answer = call();
    if (!answer.critical) return answer.error;
    if (DosError e = raise(drive, device, writing, *answer.critical)) return e;
  }
}

// A directory that cannot be looked at is a path that was not found.
inline DosError asPathError(DosError error) {
  return error == dos_error::file_not_found ? dos_error::path_not_found : error;
}

}  // namespace dk

#pragma once
// Replacing a host file by a complete temporary one so that a failure never
// leaves the old file half written.

#include <string>

namespace dk {

// Puts `temporary` in place of `target`: a symbolic link is followed to the
// file it names; an existing file passes its permission bits, owner (where
// the user may set it) and extended attributes (DOS attributes among them)
// to the new content, which is then renamed over it; a file with several
// hard links (or one on another file system than the temporary file) is
// rewritten in place, its growth written first so that a full disk stops
// the save before any old byte changed. Returns 0 or an errno; on failure
// `target` is as it was and `temporary` still exists.
int replaceHostFile(const std::string& temporary, const std::string& target);

}  // namespace dk

#pragma once
// The directory walk: one per-entry operation applied to every entry inside
// a directory (the operation itself goes deeper by walking again). A link
// is an entry like any other: the walk never goes through a link into the
// directory it points to.

#include "dk/fileops/file_operation.h"

namespace dk {

enum class WalkResult : std::uint8_t { all_done, some_not_done, abort };

// Calls `operation` for every entry of `directory` whose name does not start
// with "." (all attributes but the volume label), with the path of the entry
// (`directory`, a backslash, its name) and its attributes. The interrupt keys
// are polled before each entry and the diskette check runs before each
// search call. A directory path longer than 67 characters shows " Error " /
// "Path too long" (unless `reportTooLong` is off) and gives some-not-done;
// so does a directory that is a link. The critical-error abort (83) and a
// cancelled diskette check abort. With a `search` for directories alone the
// operation sees only the entries that are directories (the search skips
// looking at files), with the attributes that search gives.
// `guarded`: the caller's walk guard has just let the walk into `directory`,
// which it does not for a link, so it is not looked at again.
WalkResult walkDirectory(FileOpsEnvironment& env, std::string_view directory, const EntryOperation& operation,
                         bool reportTooLong = true,
                         OsServices::WalkSearch search = OsServices::WalkSearch::every_entry, bool guarded = false);

// The same walk for operations that need the search record of each entry
// (its size, date and time), as much of it as `search` says.
using RecordOperation = std::function<EntryResult(std::string_view path, const FindRecord& record)>;
WalkResult walkDirectoryRecords(FileOpsEnvironment& env, std::string_view directory, const RecordOperation& operation,
                                bool reportTooLong = true,
                                OsServices::WalkSearch search = OsServices::WalkSearch::every_entry,
                                bool guarded = false);

}  // namespace dk

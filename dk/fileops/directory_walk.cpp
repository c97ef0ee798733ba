/*
 * Runs an operation on each entry of one directory, in search order, and sums up the answers. The
 * attribute-only form wraps its operation and uses the record form, which does the work. One
 * undone entry makes the result some_not_done but the walk goes on, while an abort ends it at
 * once. Going deeper is left to the operation.
 */
#include "dk/fileops/directory_walk.h"

#include "dk/fileops/target_rules.h"

namespace dk {

namespace {
constexpr std::uint8_t all_but_label = 0x37;
}

WalkResult walkDirectory(FileOpsEnvironment& env, std::string_view directory, const EntryOperation& operation,
                         bool reportTooLong, OsServices::WalkSearch search, bool guarded) {
  return walkDirectoryRecords(
      env, directory,
      [&operation](std::string_view path, const FindRecord& record) { return operation(path, record.attribute); },
      reportTooLong, search, guarded);
}

WalkResult walkDirectoryRecords(FileOpsEnvironment& env, std::string_view directory, const RecordOperation& operation,
                                bool reportTooLong, OsServices::WalkSearch search, bool guarded) {
  const bool directoriesOnly = OsServices::directoriesAlone(search);
  if (directory.size() > walk_path_maximum) {
    if (reportTooLong) env.ask(fileop_texts::path_too_long, fileop_texts::title_error, directory);
    return WalkResult::some_not_done;
  }
  if (!guarded && env.entryKind(directory) == EntryKind::link) return WalkResult::some_not_done;

  std::string path(directory);
  // A bare "C:" gets no backslash, since that would turn the drive's current directory into its
  // root.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  const std::size_t nameAt = path.size();
  const std::string mask = path + "*.*";

  bool allDone = true;
  FindRecord record;
  if (!env.disketteCheck(mask)) return WalkResult::abort;
  DosError error = env.disk()([&](OsServices& dos) { return dos.findFirstInWalk(mask, all_but_label, search, record); });
  while (error == dos_error::none) {
    const std::string name(record.name.data());
    const bool wanted = !directoriesOnly || (record.attribute & attribute::directory) != 0;
    // Entering "." or ".." would walk the same directory again or climb out of it.
    if (wanted && !name.empty() && name[0] != '.') {
      // One buffer serves all entries: for "C:\A" it is cut back to the 5 characters of "C:\A\"
      // each time. The path handed to the operation therefore holds only during that call.
      path.resize(nameAt);
      path += name;
      if (env.interrupted()) return WalkResult::abort;
      const EntryResult answer = operation(path, record);
      if (answer == EntryResult::abort) return WalkResult::abort;
      if (answer == EntryResult::not_done) allDone = false;
    }
    if (!env.disketteCheck(mask)) return WalkResult::abort;
    error = env.disk()([&](OsServices& dos) { return dos.findNext(record); });
  }
  // Other errors are taken as the end of the search, so an empty directory gives all_done.
  if (error == dos_error::critical_error_failed) return WalkResult::abort;
  return allDone ? WalkResult::all_done : WalkResult::some_not_done;
}

}  // namespace dk

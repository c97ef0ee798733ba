// The DOS services' directories and drives: make, remove and change
// directory, the current directory and drive, drive kinds, free space,
// volume labels and canonical paths.
#include "dk/platform/dos/dos_services.h"
#include "dk/platform/dos/dos_services_common.h"

namespace dk {

// The tests that need no disk come first, then reach gives the critical error handling its chance,
// and only then is the entry looked at. An existing file or directory of that name gives
// access_denied.
DosError DosServices::makeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& where = resolved.value;
  if (where.isRoot()) return dos_error::access_denied;
  // The limit applies to the full canonical path, drive included, not to the text the caller
  // passed.
  if (where.canonical().size() > max_directory_path_length) return dos_error::path_not_found;
  if (DosError e = reach(where.drive, true)) return e;
  auto status = drives_->status(where);
  if (!status.ok()) return asPathError(status.error);
  if (status.value.exists) return dos_error::access_denied;
  return withRetries(where.drive, {}, true, [&] { return drives_->makeDirectory(where); });
}

DosError DosServices::removeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& where = resolved.value;
  if (where.isRoot()) return dos_error::remove_current_directory;
  if (DosError e = reach(where.drive, true)) return e;
  auto status = drives_->status(where);
  if (!status.ok()) return asPathError(status.error);
  // A link is refused even when it leads to a directory, with the same error as a missing path.
  if (!status.value.exists || !status.value.directory || status.value.link) return dos_error::path_not_found;
  // A directory that is current on some drive must stay, whichever drive that is. The comparison
  // is left to the back end's sameDirectory rather than made on the path texts. Empty strings
  // stand for the root, which was refused above, so they are skipped.
  for (DriveNumber d = 0; d < drive_count; ++d) {
    if (current_directories_[d].empty() || !drives_->hasDrive(d)) continue;
    auto current = resolveDosPathFrom("", d, current_directories_[d], false);
    if (current.ok() && drives_->sameDirectory(current.value, where)) return dos_error::remove_current_directory;
  }
  return withRetries(where.drive, {}, true, [&] { return drives_->removeDirectory(where); });
}

// Sets the current directory of the drive named in the path and leaves the current drive alone;
// setCurrentDrive does that part. Nothing is stored until every test has passed, so a failure
// keeps the old directory.
DosError DosServices::changeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& where = resolved.value;
  if (where.canonical().size() > max_directory_path_length) return dos_error::path_not_found;
  if (DosError e = reach(where.drive, false)) return e;
  auto status = drives_->status(where);
  if (!status.ok()) return asPathError(status.error);
  if (!status.value.exists || !status.value.directory) return dos_error::path_not_found;
  // Tested apart from existence, so a directory that is there but may not be entered gives
  // access_denied rather than path_not_found.
  if (!drives_->mayEnter(where)) return dos_error::access_denied;
  current_directories_[where.drive] = where.withoutDrive();
  return dos_error::none;
}

DosResult<std::string> DosServices::getCurrentDirectory(std::uint8_t driveCode) {
  // Drive codes count from 1, with 0 for the current drive: code 3 is drive number 2.
  DriveNumber drive = driveCode == 0 ? current_drive_ : static_cast<DriveNumber>(driveCode - 1);
  if (drive >= drive_count || !drives_->hasDrive(drive)) return DosResult<std::string>::failure(dos_error::invalid_drive);
  if (DosError e = reach(drive, false)) return DosResult<std::string>::failure(e);
  // A current directory that vanished gives way to its nearest parent.
  std::string& current = current_directories_[drive];
  // Cuts one component per round: with "A\B\C" stored and B gone, "A\B\C" and "A\B" fail and "A"
  // stays. The empty string is the root and ends the loop without a look at the disk.
  while (!current.empty()) {
    auto where = resolveDosPathFrom("", drive, current, false);
    if (where.ok()) {
      auto status = drives_->status(where.value);
      if (status.ok() && status.value.exists && status.value.directory) break;
    }
    auto cut = current.rfind('\\');
    current = cut == std::string::npos ? std::string{} : current.substr(0, cut);
  }
  return {dos_error::none, current};
}

// The check is for the drive's existence alone. The drive is not reached, so an empty diskette
// drive can become current without a critical error.
DosError DosServices::setCurrentDrive(DriveNumber drive) {
  if (drive >= drive_count || !drives_->hasDrive(drive)) return dos_error::invalid_drive;
  current_drive_ = drive;
  return dos_error::none;
}

DosResult<std::uint8_t> DosServices::getLogicalDriveMap(DriveNumber drive) {
  if (drive >= drive_count || !drives_->hasDrive(drive)) return DosResult<std::uint8_t>::failure(dos_error::invalid_drive);
  return {dos_error::none, drives_->logicalDriveMap(drive)};
}

DosError DosServices::setLogicalDriveMap(DriveNumber drive) {
  if (drive >= drive_count || !drives_->hasDrive(drive)) return dos_error::invalid_drive;
  drives_->setLogicalDriveMap(drive);
  return dos_error::none;
}

DosResult<OsServices::DriveKind> DosServices::driveKind(DriveNumber drive) {
  if (drive >= drive_count || !drives_->hasDrive(drive)) return DosResult<DriveKind>::failure(dos_error::invalid_drive);
  return {dos_error::none, drives_->driveKind(drive)};
}

// No separate drive check is needed here, because reach answers invalid_drive for a number out of
// range or a drive that does not exist.
DosResult<FreeSpace> DosServices::freeSpace(DriveNumber drive) {
  if (DosError e = reach(drive, false)) return DosResult<FreeSpace>::failure(e);
  return drives_->freeSpace(drive);
}

DosResult<std::string> DosServices::getVolumeLabel(DriveNumber drive) {
  if (DosError e = reach(drive, false)) return DosResult<std::string>::failure(e);
  return {dos_error::none, drives_->label(drive)};
}

// The whole label is checked and put in upper case before the drive is touched. An empty label is
// refused, since an empty text is what removeLabel passes to the back end to delete one.
DosError DosServices::setVolumeLabel(DriveNumber drive, std::string_view label) {
  if (drive >= drive_count || !drives_->hasDrive(drive)) return dos_error::invalid_drive;
  if (label.empty() || label.size() > 11) return dos_error::path_not_found;
  std::string text;
  for (char c : label) {
    if (c != ' ' && !isValidNameCharacter(static_cast<std::uint8_t>(c))) return dos_error::path_not_found;
    text += static_cast<char>(dosUpperCase(static_cast<std::uint8_t>(c)));
  }
  if (DosError e = reach(drive, true)) return e;
  return drives_->setLabel(drive, text);
}

DosError DosServices::deleteVolumeLabel(DriveNumber drive) {
  if (DosError e = reach(drive, true)) return e;
  return removeLabel(drive);
}

// Expects the drive to have been reached by the caller, as deleteVolumeLabel and deleteMatching
// do, so that the critical error prompt has already had its turn.
DosError DosServices::removeLabel(DriveNumber drive) {
  if (drives_->label(drive).empty()) return dos_error::file_not_found;
  return drives_->setLabel(drive, "");
}

// Works on the text, the current directories and the list of drives; the path itself need not
// exist. Wildcards are allowed, so a mask can be made canonical too.
DosResult<std::string> DosServices::canonicalPath(std::string_view path) {
  auto resolved = resolve(path, true);
  if (!resolved.ok()) return DosResult<std::string>::failure(resolved.error);
  return {dos_error::none, resolved.value.canonical()};
}

DosResult<std::string> DosServices::translateUserPath(std::string_view path) {
  // A leading '/' marks a path of the host system, which only the back end can map to a drive. A
  // host path outside the drives gives path_not_found; other input is treated as a DOS path.
  if (!path.empty() && path.front() == '/') {
    auto dos = drives_->dosPathOfHost(path);
    if (!dos) return DosResult<std::string>::failure(dos_error::path_not_found);
    return {dos_error::none, *dos};
  }
  return canonicalPath(path);
}

}  // namespace dk

/*
 * Fallbacks for drives that do not override them: directories compared by path, and a batch
 * deleted one entry at a time through status() and deleteFile().
 */
#include "dk/platform/dos/drive_back_end.h"

namespace dk {

bool DriveBackEnd::sameDirectory(const ResolvedPath& a, const ResolvedPath& b) {
  // The drive is not asked, so one directory reached by two different paths counts as two.
  return a.drive == b.drive && a.components == b.components;
}

void DriveBackEnd::deleteFiles(std::span<const ResolvedPath> paths, std::span<std::optional<DriveAnswer>> answers) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto status = this->status(paths[i]);
    if (!status.ok()) {
      answers[i] = DriveAnswer::failed(status.error);
    } else if (!status.value.exists) {
      answers[i] = DriveAnswer::failed(dos_error::file_not_found);
    } else if (status.value.directory || status.value.read_only) {
      answers[i] = DriveAnswer::failed(dos_error::access_denied);
    } else {
      answers[i] = deleteFile(paths[i]);
      // Later answers stay untouched: if the second of three paths fails here, answers[2] keeps
      // what the caller put there, so it must start empty.
      if (answers[i]->critical) return;
    }
  }
}

}  // namespace dk

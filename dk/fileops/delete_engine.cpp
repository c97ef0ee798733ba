/*
 * Deletes one source per call, a file or a whole directory tree. A directory is first removed as
 * if it were empty; if that is denied and the user agrees, the quick pass clears its plain files,
 * a walk with this same engine takes the rest, and the removal is tried again. The shared state
 * carries the "All" answer and the `changed` mark through all levels. A critical error or a
 * cancelled diskette check becomes an abort that ends every walk above it.
 */
#include "dk/fileops/delete_engine.h"

#include <vector>

#include "dk/fileops/target_rules.h"

namespace dk {

namespace texts = fileop_texts;

namespace {
// Read-only is left out on purpose: those files must survive the quick pass so that deleteFile()
// can ask about them.
constexpr std::uint8_t hidden_and_system = attribute::hidden | attribute::system;
}

void DeleteEngine::invalidateOnce(std::string_view path) {
  state_.changed = true;
  // The tree file is invalidated for the first directory removed only, until the flag is cleared;
  // `changed` is set before this return in either case.
  if (state_.tree_file_flags != 0) return;
  state_.tree_file_flags = 1;
  env_.invalidateTreeFile(driveOfPath(path, driveLetter(env_.disk().currentDrive())));
}

EntryResult DeleteEngine::operator()(std::string_view source, std::uint8_t attributes) {
  const EntryResult result =
      (attributes & attribute::directory) != 0 ? deleteDirectory(source) : deleteFile(source);
  env_.closeProgress();
  return result;
}

EntryResult DeleteEngine::deleteFile(std::string_view source) {
  const std::string shown = displayPath(source);
  const std::vector<std::string> lines{std::string(texts::deleting_file), shown};
  env_.showProgress(texts::title_delete, lines, false);
  if (!env_.disketteCheck(source)) return EntryResult::abort;
  DosError e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(source); });
  if (e == dos_error::none) {
    state_.changed = true;
    return EntryResult::done;
  }
  if (e == dos_error::critical_error_failed) return EntryResult::abort;
  // Access can be denied for other reasons, so the attributes decide: only a read-only file gets
  // the question, the others go to the "can't delete" box.
  if (e == dos_error::access_denied) {
    auto attributes = env_.disk()([&](OsServices& dos) { return dos.getAttributes(source); });
    if (attributes.ok() && (attributes.value & attribute::read_only) != 0) {
      const std::uint8_t answer = env_.ask(texts::read_only_source, texts::title_delete, shown);
      if (answer == texts::answer::remove_skip) return EntryResult::not_done;
      if (answer != texts::answer::remove) return EntryResult::abort;
      // This replaces all the attributes, so hidden and system are cleared along with read-only.
      e = env_.disk()([&](OsServices& dos) { return dos.setAttributes(source, attribute::archive); });
      if (e == dos_error::none) {
        // Set before the second attempt, because the attributes have changed on disk even if the
        // deletion fails again.
        state_.changed = true;
        e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(source); });
      }
      if (e == dos_error::none) return EntryResult::done;
      if (e == dos_error::critical_error_failed) return EntryResult::abort;
    }
  }
  const std::uint8_t answer = env_.ask(texts::cant_delete_file, texts::title_delete, shown);
  return answer == texts::answer::ok ? EntryResult::not_done : EntryResult::abort;
}

DosError DeleteEngine::removeDirectory(std::string_view path) {
  DosError e = env_.disk()([&](OsServices& dos) { return dos.removeDirectory(path); });
  if (e != dos_error::remove_current_directory) return e;
  // The full path is taken before the directory change; a relative path would mean something else
  // afterwards.
  auto full = env_.disk()([&](OsServices& dos) { return dos.canonicalPath(path); });
  if (!full.ok()) return full.error;
  const std::string parent = parentOf(full.value);
  e = env_.disk()([&](OsServices& dos) { return dos.changeDirectory(parent.empty() ? full.value : parent); });
  if (e != dos_error::none) return e;
  return env_.disk()([&](OsServices& dos) { return dos.removeDirectory(full.value); });
}

QuickPassResult DeleteEngine::quickPass(std::string_view pattern) {
  const std::size_t nameAt = namePartStart(pattern);
  // A plain name must go through deleteFile(), which asks its questions.
  if (!hasWildcards(pattern.substr(nameAt))) return QuickPassResult::nothing_deleted;
  const std::vector<std::string> lines{std::string(texts::deleting_file) + "s", displayPath(pattern)};
  env_.showProgress(texts::title_delete, lines, false);
  if (!env_.disketteCheck(pattern)) return QuickPassResult::abort;
  auto deleted = env_.disk()([&](OsServices& dos) { return dos.deleteMatchingFiles(pattern, hidden_and_system); });
  if (deleted.error == dos_error::critical_error_failed) return QuickPassResult::abort;
  env_.closeProgress();
  // An error other than the critical one counts as nothing deleted, and the caller's loop or walk
  // goes on to the entries themselves.
  if (!deleted.ok() || deleted.value == 0) return QuickPassResult::nothing_deleted;
  state_.changed = true;
  return QuickPassResult::some_deleted;
}

EntryResult DeleteEngine::deleteDirectory(std::string_view source) {
  const std::string shown = displayPath(source);
  const std::vector<std::string> lines{std::string(texts::deleting_subdirectory), shown};
  env_.showProgress(texts::title_delete, lines, false);
  if (!env_.disketteCheck(source)) return EntryResult::abort;
  // Checked before any removal or walk, so the contents of the linked directory are never reached.
  if (env_.entryKind(source) == EntryKind::link) {
    // The link goes, never what it points to.
    DosError e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(source); });
    if (e == dos_error::none) {
      state_.changed = true;
      return EntryResult::done;
    }
    if (e == dos_error::critical_error_failed) return EntryResult::abort;
    const std::uint8_t answer = env_.ask(texts::cant_delete_subdirectory, texts::title_delete, shown);
    return answer == texts::answer::ok ? EntryResult::not_done : EntryResult::abort;
  }
  DosError e = removeDirectory(source);
  if (e == dos_error::none) {
    invalidateOnce(source);
    return EntryResult::done;
  }
  if (e == dos_error::critical_error_failed) return EntryResult::abort;
  // Access denied is taken to mean that the directory is not empty; other errors cannot be cured
  // by emptying it.
  if (e != dos_error::access_denied) {
    const std::uint8_t answer = env_.ask(texts::cant_delete_subdirectory, texts::title_delete, shown);
    return answer == texts::answer::ok ? EntryResult::not_done : EntryResult::abort;
  }
  if (!state_.overwrite_all) {
    const std::uint8_t answer = env_.ask(texts::not_empty, texts::title_delete, shown);
    if (answer == texts::answer::remove_all) state_.overwrite_all = true;
    else if (answer != texts::answer::remove) return EntryResult::not_done;
  }
  env_.closeProgress();
  if (quickPass(joinPath(source, "*.*")) == QuickPassResult::abort) return EntryResult::abort;
  // Entries left undone do not stop here: the removal below then fails and gives not_done without
  // another box.
  if (walkDirectory(env_, source, operation()) == WalkResult::abort) return EntryResult::abort;
  env_.showProgress(texts::title_delete, lines, false);
  e = removeDirectory(source);
  if (e == dos_error::none) {
    invalidateOnce(source);
    return EntryResult::done;
  }
  return e == dos_error::critical_error_failed ? EntryResult::abort : EntryResult::not_done;
}

}  // namespace dk

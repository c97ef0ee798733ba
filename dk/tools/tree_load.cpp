/*
 * Gets a drive's directory tree from its file or, when that is missing or invalid, by a scan whose
 * result is then saved. The file acts as a cache: changes to directories invalidate it by spoiling
 * its first byte, which makes the next load scan again. A critical error while reading ends the
 * load with the root alone, without a scan.
 */
#include "dk/tools/tree_load.h"

#include <vector>

#include "dk/core/safe_save.h"
#include "dk/tools/tree_file.h"

namespace dk {

namespace {

// Sets the suppression flag for a scope and puts the old value back.
class Suppressed {
 public:
  explicit Suppressed(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  Suppressed(const Suppressed&) = delete;
  Suppressed& operator=(const Suppressed&) = delete;
  // Restoring the old value instead of false lets these scopes nest.
  ~Suppressed() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

void beep(const TreeFileAccess& access) {
  if (access.beep) access.beep();
}

// A path without a drive letter belongs to the current drive.
char driveOf(DiskCall& disk, std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    const char c = path[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return driveLetter(disk.currentDrive());
}

enum class Read : std::uint8_t { valid, invalid, missing, aborted };

// Tells a critical error (aborted) apart from other open failures (missing), because loadTree
// scans after the second but not after the first.
Read readTreeFile(const TreeFileAccess& access, const std::string& path, TreeBuffer& tree) {
  DiskCall& disk = access.disk;
  const auto opened = disk.open(path, OpenAccess::read_only_deny_write);
  if (opened.error == dos_error::critical_error_failed) return Read::aborted;
  if (!opened.ok()) return Read::missing;
  DosFile file = disk.file(opened.value);
  // The buffer is larger than a valid file, so an oversized one fills it and is refused by the
  // decoder.
  std::vector<std::uint8_t> bytes(tree_file_buffer);
  std::size_t have = 0;
  while (have < bytes.size()) {
    const auto got = disk([&](OsServices& dos) { return dos.read(opened.value, std::span(bytes).subspan(have)); });
    if (got.error == dos_error::critical_error_failed) return Read::aborted;
    // Ends at the end of the file or on an ordinary read error; what was read so far still has to
    // pass the decoder's length and sum checks.
    if (!got.ok() || got.value == 0) break;
    have += got.value;
  }
  bytes.resize(have);
  return decodeTreeFile(bytes, tree) ? Read::valid : Read::invalid;
}

}  // namespace

std::string TreeFileAccess::pathFor(char drive) const {
  if (file_path) return file_path(drive);
  return std::string{drive, ':', '\\'} + std::string(tree_file_name);
}

TreeSource loadTree(const TreeLoadContext& context, char drive, TreeBuffer& tree) {
  const std::string root{drive, ':', '\\'};
  if (context.diskette_check && !context.diskette_check(root)) {
    tree.resetToRoot();
    return TreeSource::root_only;
  }
  const std::string file = context.file.pathFor(drive);
  // An empty path means there is no place for a tree file and counts as missing.
  switch (file.empty() ? Read::missing : readTreeFile(context.file, file, tree)) {
    case Read::valid: return TreeSource::file;
    case Read::aborted: tree.resetToRoot(); return TreeSource::root_only;
    case Read::missing:
    case Read::invalid: break;
  }
  const TreeScanContext scan{context.file.disk, context.screen, context.hidden_directories, context.may_enter};
  scanTree(scan, drive, tree);
  saveScannedTree(context, drive, tree);
  return TreeSource::scanned;
}

void saveScannedTree(const TreeLoadContext& context, char drive, const TreeBuffer& tree) {
  // An interrupted or aborted scan holds only part of the tree, so it is not written and an
  // existing file stays.
  if (tree.status != TreeStatus::complete) return;
  const TreeFileAccess& access = context.file;
  DiskCall& disk = access.disk;
  const std::string path = access.pathFor(drive);
  if (path.empty()) return;  // nowhere to keep it
  // A tree this small is not kept; an older file is deleted so that it cannot be loaded in its
  // place.
  if (tree.count < tree_progress_from) {
    disk([&](OsServices& dos) { return dos.deleteFile(path); });
    return;
  }
  // A pending interrupt key skips the saving, before the box is opened.
  if (context.screen.interruptKey()) return;
  context.screen.showSaving();
  {
    Suppressed quiet(access.critical_error_suppressed);
    const auto old = disk([&](OsServices& dos) { return dos.getAttributes(path); });
    // Keeps the attributes of the old file and adds the archive bit, which stands alone when they
    // cannot be read.
    const std::uint8_t attributes = old.ok() ? static_cast<std::uint8_t>(old.value | attribute::archive)
                                             : attribute::archive;
    const std::vector<std::uint8_t> bytes = encodeTreeFile(tree);
    if (!saveFileSafely(disk, path, bytes, attributes).saved) beep(access);
  }
  context.screen.closeBox();
}

DosError invalidateTreeFile(const TreeFileAccess& access, std::string_view path) {
  DiskCall& disk = access.disk;
  const std::string file = access.pathFor(driveOf(disk, path));
  if (file.empty()) return dos_error::none;
  Suppressed quiet(access.critical_error_suppressed);
  const auto opened = disk([&](OsServices& dos) { return dos.open(file, OpenAccess::write_only_deny_all); });
  if (opened.error == dos_error::critical_error_failed) return opened.error;
  // Without a file there is nothing to invalidate, so this counts as success.
  if (opened.error == dos_error::file_not_found || opened.error == dos_error::path_not_found)
    return dos_error::none;
  if (!opened.ok()) {
    beep(access);
    return opened.error;
  }
  DosFile handle = disk.file(opened.value);
  // A single zero replaces the first magic byte, which is enough for decodeTreeFile to refuse the
  // file.
  const std::uint8_t zero[1] = {0};
  const auto wrote = disk([&](OsServices& dos) { return dos.write(opened.value, zero); });
  if (wrote.error == dos_error::critical_error_failed) return wrote.error;
  if (!wrote.ok() || wrote.value != 1) beep(access);
  return disk([&](OsServices&) { return handle.close(); });
}

DosError invalidateTreeFileAfterChange(const TreeFileAccess& access, std::uint8_t keepTreeFile,
                                       std::string_view path) {
  // Zero leaves the tree file as it is; other values invalidate it.
  if (keepTreeFile == 0) return dos_error::none;
  return invalidateTreeFile(access, path);
}

}  // namespace dk

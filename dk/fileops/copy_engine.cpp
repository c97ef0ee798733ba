/*
 * Copies, moves or renames one entry per call, walking into directories by calling itself.
 * operator() resolves the target name, then directoryBranch or fileBranch chooses between a rename
 * on the same drive and a copy followed by deleting the source. The shared OperationState carries
 * the mode, the kind of target and the "overwrite all" answer from entry to entry. For a single
 * file copyFile, openTarget, writeBuffered and finish run in that order, and the source is deleted
 * only after finish has succeeded.
 */
#include <chrono>
#include "dk/fileops/copy_engine.h"

#include <algorithm>
#include <vector>

#include "dk/core/dos_names.h"
#include "dk/fileops/target_rules.h"

namespace dk {

namespace texts = fileop_texts;

namespace {

// Doubling stops once a step has reached this size. A step just below it is still doubled, so the
// last step can be almost twice as large.
constexpr std::size_t largest_step = std::size_t{1} << 30;

// The most that one read or write call is asked for, well inside the 16-bit byte count of a DOS
// call.
constexpr std::size_t dos_chunk = 32768;
// Bits of the DOS device information word: bit 7 tells a character device from a file, bits 0 and
// 1 mark the console's input and output.
constexpr std::uint16_t device_bit = 0x80;
constexpr std::uint16_t console_input_bit = 0x01;
constexpr std::uint16_t console_output_bit = 0x02;
constexpr std::uint8_t taken_over = 0x27;  // read-only, hidden, system, archive
// Ctrl-Z, which ends a text file by old DOS custom; openForAppend writes over it.
constexpr std::uint8_t end_of_file_mark = 0x1A;

bool isBareName(std::string_view path) { return path.find_first_of(":\\") == std::string_view::npos; }

// Gives a name the letter case used for panel entries: directory "docs" becomes "DOCS", file
// "README.TXT" becomes "readme.txt". Characters outside A to Z stay as they are.
std::string entryName(std::string_view name, bool directory) {
  std::string out(name);
  for (char& c : out) {
    if (directory && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!directory && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
}  // namespace

// One file on its way: handles, counters and what the target gets at the end.
struct CopyEngine::FileCopy {
  std::string source;
  std::string target;
  DosFile source_file;
  DosFile target_file;
  bool source_is_device = false;
  bool target_is_device = false;
  // Set when data goes behind an existing file; the target then keeps its own attributes and the
  // source's details are not copied to it.
  bool appending = false;
  // Set after a change of disks, so that finish leaves the later parts of a split file with the
  // current date.
  bool keep_current_date = false;
  bool made = false;  // the target was made by this copy, with the archive bit alone
  std::uint64_t size = 0;  // undetermined (all ones) for a device source
  std::uint64_t read = 0;
  std::uint64_t written = 0;
  // Counts only the part on the disk now in use and restarts at each new disk, while `written`
  // runs on for the progress bar.
  std::uint64_t written_to_this_target = 0;
  OsServices::FileTime stamp{};
  std::uint8_t target_attributes = attribute::archive;
};

// The other panel's path is upper-cased once here because resolveTarget compares it with an
// upper-cased target.
CopyEngine::CopyEngine(FileOpsEnvironment& env, OperationState& state, std::string otherPanelPath,
                       PanelRecord* active)
    : env_(env), state_(state), other_panel_path_(upperCased(otherPanelPath)), active_(active) {}

std::string_view CopyEngine::title() const {
  return state_.mode == OperationMode::copy ? texts::title_copy : texts::title_move;
}

// Maps a message box to a result: OK gives up this entry and lets the others go on, another answer
// ends the whole operation. An empty title stands for the title of the current mode.
EntryResult CopyEngine::okCancel(const texts::Question& question, std::string_view path, std::string_view title) {
  const std::uint8_t answer = env_.ask(question, title.empty() ? this->title() : title, displayPath(path));
  return answer == texts::answer::ok ? EntryResult::not_done : EntryResult::abort;
}

// The callers pass bit 1 for the source drive and bit 2 for the target drive. The flags live in
// the state, so a tree of a hundred directories invalidates each drive's tree file once.
void CopyEngine::invalidateOnce(char drive, std::uint8_t bit) {
  state_.changed = true;
  if ((state_.tree_file_flags & bit) != 0) return;
  state_.tree_file_flags |= bit;
  env_.invalidateTreeFile(drive);
}

// Turns the typed target into the full target of one source. The source's part from
// source_name_start on is what gets appended, so with a start of 8 "C:\DOCS\A\B.TXT" sent to
// "D:\X\" becomes "D:\X\A\B.TXT". Returns nothing only when a disk check or a critical error stops
// it.
std::optional<std::string> CopyEngine::resolveTarget(std::string_view source) {
  const std::string spec = upperCased(state_.target_spec);
  // A rename in the tree names the complete new path.
  if (state_.mode == OperationMode::rename) return spec;
  // substr throws when the start lies beyond the end, hence the limit to the path's length.
  const std::string_view naming = source.substr(std::min(state_.source_name_start, source.size()));
  const std::size_t nameAt = namePartStart(spec);
  const std::string_view namePart = std::string_view(spec).substr(nameAt);
  const std::string prefix = spec.substr(0, nameAt);
  if (namePart.empty()) return spec + std::string(naming);
  if (namePart == "..") return spec + "\\" + std::string(naming);
  if (hasWildcards(namePart)) return prefix + mapWildcards(namePart, naming);
  // A target equal to the other panel's path is taken as a directory without asking the disk.
  if (!other_panel_path_.empty() && spec == other_panel_path_) return joinPath(spec, naming);

  // The kind is found out once per operation and kept. Copying C:\SRC to a new C:\NEW creates that
  // directory; if it were examined again, the files inside would count as going into an existing
  // directory and land in C:\NEW\SRC.
  if (state_.target_kind == TargetKind::undetermined) {
    if (!env_.disketteCheck(spec)) return std::nullopt;
    // Opening is the way to recognise a device such as a printer. A directory or a missing name
    // fails to open, and the attributes below then decide.
    auto handle = env_.disk().open(spec, OpenAccess::read_only_deny_none);
    if (handle.error == dos_error::critical_error_failed) return std::nullopt;
    if (handle.ok()) {
      DosFile probe = env_.disk().file(handle.value);
      auto info = env_.disk()([&](OsServices& dos) { return dos.deviceInformation(handle.value); });
      if (info.ok() && (info.value & device_bit) != 0) {
        state_.target_kind = TargetKind::existing_file;
        state_.target_is_device = true;
      }
    }
    if (state_.target_kind == TargetKind::undetermined) {
      auto attributes = env_.disk()([&](OsServices& dos) { return dos.getAttributes(spec); });
      if (attributes.error == dos_error::critical_error_failed) return std::nullopt;
      state_.target_kind = !attributes.ok()                                   ? TargetKind::new_name
                           : (attributes.value & attribute::directory) != 0 ? TargetKind::existing_directory
                                                                             : TargetKind::existing_file;
    }
  }
  // An existing directory receives the source under its own name, an existing file or device is
  // the target for each source as it is, and a new name is combined with the source's name by
  // mapWildcards.
  switch (state_.target_kind) {
    case TargetKind::existing_directory: return joinPath(spec, naming);
    case TargetKind::existing_file: return spec;
    default: return prefix + mapWildcards(namePart, naming);
  }
}

// Decides whether a move may be a rename. Network paths are refused outright and end up as copy
// and delete; a path without a drive counts as being on the current one.
bool CopyEngine::sameDrive(std::string_view source, std::string_view target) {
  if (isNetworkPath(source) || isNetworkPath(target)) return false;
  const char current = driveLetter(env_.disk().currentDrive());
  return driveOfPath(source, current) == driveOfPath(target, current);
}

// Goes from cheap to costly: equal spelling settles it first, different drive letters next, and
// only then is DOS asked for both canonical paths. If either request fails, the two are taken as
// different.
bool CopyEngine::isItself(std::string_view source, std::string_view target) {
  const std::string& current = currentDirectory();
  const std::string from = canonicalForm(source, current);
  const std::string to = canonicalForm(target, current);
  if (from == to) return true;
  // (Canonical paths of two drives never agree.)
  if (!from.empty() && !to.empty() && from[0] != to[0]) return false;
  // The same entry under another spelling ("..", a second name of the same
  // directory) would be truncated by its own copy.
  auto a = env_.disk()([&](OsServices& dos) { return dos.canonicalPath(source); });
  auto b = env_.disk()([&](OsServices& dos) { return dos.canonicalPath(target); });
  return a.ok() && b.ok() && a.value == b.value;
}

// Guards against copying a directory into its own tree, which would feed the walk with its own
// output. DOS's canonical paths are used only when both are available, so that two different forms
// are not compared.
bool CopyEngine::isInside(std::string_view source, std::string_view target) {
  auto a = env_.disk()([&](OsServices& dos) { return dos.canonicalPath(source); });
  auto b = env_.disk()([&](OsServices& dos) { return dos.canonicalPath(target); });
  std::string from, to;
  if (a.ok() && b.ok()) {
    from = a.value;
    to = b.value;
  } else {
    const std::string& current = currentDirectory();
    from = canonicalForm(source, current);
    to = canonicalForm(target, current);
  }
  // The added backslash makes the comparison stop at a whole name: "C:\A\" is a prefix of "C:\A\B"
  // but not of "C:\AB".
  if (!from.empty() && from.back() != '\\') from += '\\';
  return to.starts_with(from);
}

// Read once and then reused for a whole tree; operator() drops the stored path when a new
// top-level entry begins.
const std::string& CopyEngine::currentDirectory() {
  if (!current_directory_) current_directory_ = currentDirectoryPath(env_.disk());
  return *current_directory_;
}

// The entry point for each source, including those that walkDirectory finds inside a directory.
// Depth 1 is the entry given by the caller, and anything deeper belongs to its tree.
EntryResult CopyEngine::operator()(std::string_view source, std::uint8_t attributes) {
  // Each entry the operation is given starts afresh; its tree's own entries do not.
  if (depth_ == 0) current_directory_.reset();
  // Counts the depth down on every way out, so an abort in the middle of a tree does not leave the
  // engine believing it is still inside one.
  struct Nested {
    int& depth;
    explicit Nested(int& d) : depth(++d) {}
    ~Nested() { --depth; }
  } nested{depth_};
  auto target = resolveTarget(source);
  if (!target) return EntryResult::abort;
  const EntryResult result = (attributes & attribute::directory) != 0 && !state_.target_is_device
                                 ? directoryBranch(source, *target, attributes)
                                 : fileBranch(source, *target, attributes);
  // These two modes hold for a single entry, after a rename turned out impossible or possible.
  // Going back to move lets the next entry try a rename again.
  if (state_.mode == OperationMode::copy_and_delete || state_.mode == OperationMode::rename)
    state_.mode = OperationMode::move;
  // Within a tree the next entry's box follows at once.
  if (depth_ > 1) {
    // Leaves the box to be replaced by the one of the next entry; at the top level it is closed
    // right away.
    env_.closeProgressLater();
  } else {
    env_.closeProgress();
  }
  return result;
}

EntryResult CopyEngine::fileBranch(std::string_view source, const std::string& target, std::uint8_t attributes) {
  if ((attributes & attribute::directory) != 0) {
    // A directory whose target is a device: every nested file goes to the device.
    const WalkResult walked = walkDirectory(env_, source, operation());
    return walked == WalkResult::abort ? EntryResult::abort
           : walked == WalkResult::all_done ? EntryResult::done
                                            : EntryResult::not_done;
  }
  if (state_.mode == OperationMode::move && !state_.target_is_device && sameDrive(source, target))
    return renameFile(source, target, attributes);
  // From here the copy knows it has to remove the source; operator() sets the mode back
  // afterwards.
  if (state_.mode == OperationMode::move) state_.mode = OperationMode::copy_and_delete;
  return copyFile(source, target, attributes);
}

// Applies only when both names are free of drive and directory, since only then is the entry still
// in the panel's own directory. Typed names and tree copies have no panel and change nothing here.
void CopyEngine::renameEntryInPlace(std::string_view source, std::string_view target, bool directory) {
  if (active_ == nullptr || !isBareName(source) || !isBareName(target)) return;
  if (auto index = findEntryByName(*active_, source))
    active_->entries[*index].setName(entryName(target, directory));
}

// Tries the rename first and looks at the target only if DOS denies access, its answer when the
// name is taken. An existing file is then overwritten, appended to or skipped as the user says.
// Errors other than a denied access or a critical one fall through to copy and delete.
EntryResult CopyEngine::renameFile(std::string_view source, const std::string& target, std::uint8_t attributes) {
  state_.mode = OperationMode::rename;
  const std::vector<std::string> lines{std::string(texts::renaming_file), displayPath(source) + " to",
                                       displayPath(target)};
  env_.showProgress(texts::title_rename, lines, false);
  if (target.size() > target_path_maximum) return okCancel(texts::cant_rename, target, texts::title_rename);
  // Renaming a file to its own name counts as done; the overwrite path below would otherwise
  // delete the very file being moved.
  if (isItself(source, target)) return EntryResult::done;
  if (!env_.disketteCheck(source)) return EntryResult::abort;

  auto tryRename = [&] { return env_.disk()([&](OsServices& dos) { return dos.rename(source, target); }); };
  DosError error = tryRename();
  if (error == dos_error::none) {
    state_.changed = true;
    renameEntryInPlace(source, target, false);
    return EntryResult::done;
  }
  if (error == dos_error::critical_error_failed) return EntryResult::abort;
  if (error == dos_error::access_denied) {
    auto existing = env_.disk()([&](OsServices& dos) { return dos.getAttributes(target); });
    if (existing.error == dos_error::critical_error_failed) return EntryResult::abort;
    // Access was denied but there is no file in the way that could be replaced, so asking about
    // overwriting would make no sense.
    if (!existing.ok() || (existing.value & attribute::directory) != 0)
      return okCancel(texts::cant_rename, target, texts::title_rename);
    if (!state_.overwrite_all) {
      const std::uint8_t answer = env_.ask(texts::file_exists, texts::title_rename, displayPath(target));
      // The mode is still rename at this point, and openTarget takes that as the order to append
      // without asking a second time. The source is deleted after the data has been added.
      if (answer == texts::answer::append) return copyFile(source, target, attributes);  // mode 3: appends
      if (answer == texts::answer::all) state_.overwrite_all = true;
      else if (answer != texts::answer::overwrite) return EntryResult::not_done;
    }
    error = env_.disk()([&](OsServices& dos) { return dos.deleteFile(target); });
    // Only a target that is really read-only gets this question. Its attributes are reduced to
    // archive and the deletion is tried once more.
    if (error == dos_error::access_denied && (existing.value & attribute::read_only) != 0) {
      if (env_.ask(texts::read_only_target, texts::title_rename, displayPath(target)) != texts::answer::yes)
        return EntryResult::not_done;
      error = env_.disk()([&](OsServices& dos) { return dos.setAttributes(target, attribute::archive); });
      if (error == dos_error::none) error = env_.disk()([&](OsServices& dos) { return dos.deleteFile(target); });
    }
    if (error == dos_error::critical_error_failed) return EntryResult::abort;
    if (error != dos_error::none) return okCancel(texts::cant_delete_file, target, texts::title_rename);
    // Set before the second try: the old target is gone from the disk even if the rename fails
    // again.
    state_.changed = true;
    error = tryRename();
    if (error == dos_error::none) {
      renameEntryInPlace(source, target, false);
      return EntryResult::done;
    }
    if (error == dos_error::critical_error_failed) return EntryResult::abort;
    return okCancel(texts::cant_rename, target, texts::title_rename);
  }
  state_.mode = OperationMode::copy_and_delete;
  return copyFile(source, target, attributes);
}

// --- Copying one file ---------------------------------------------------------

void CopyEngine::discardTarget(FileCopy& file) {
  // The file has to be closed before it can be deleted by name. The result of closing does not
  // matter, as the contents are to go anyway.
  if (file.target_file.isOpen()) (void)file.target_file.close();
  if (file.target_is_device) return;
  // Never leave a target that looks complete: what was written goes.
  DosError e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(file.target); });
  if (e == dos_error::access_denied) {
    (void)env_.disk()([&](OsServices& dos) { return dos.setAttributes(file.target, attribute::archive); });
    (void)env_.disk()([&](OsServices& dos) { return dos.deleteFile(file.target); });
  }
  state_.changed = true;
}

// Opens an existing target so that writing starts behind its data. Its own attributes and date
// replace those taken from the source, and finish writes them back, which also restores a
// read-only bit cleared here.
CopyEngine::Opened CopyEngine::openForAppend(FileCopy& file) {
  auto existing = env_.disk()([&](OsServices& dos) { return dos.getAttributes(file.target); });
  if (existing.error == dos_error::critical_error_failed) return Opened::abort;
  file.target_attributes = static_cast<std::uint8_t>((existing.value & taken_over) | attribute::archive);
  // Reading is needed as well as writing, because the last byte is examined below.
  auto handle = env_.disk().open(file.target, OpenAccess::read_write_deny_write);
  if (handle.error == dos_error::access_denied) {
    if (env_.ask(texts::read_only_target, title(), displayPath(file.target)) != texts::answer::yes)
      return Opened::not_done;
    (void)env_.disk()([&](OsServices& dos) { return dos.setAttributes(file.target, 0); });
    handle = env_.disk().open(file.target, OpenAccess::read_write_deny_write);
  }
  if (handle.error == dos_error::critical_error_failed) return Opened::abort;
  if (!handle.ok()) return okCancel(texts::cant_open, file.target) == EntryResult::abort ? Opened::abort : Opened::not_done;
  file.target_file = env_.disk().file(handle.value);
  file.appending = true;
  file.made = false;
  auto own = env_.disk()([&](OsServices& dos) { return dos.getFileTime(handle.value); });
  if (own.ok()) file.stamp = own.value;
  auto end = env_.disk()([&](OsServices& dos) { return dos.seek(handle.value, 0, SeekOrigin::end); });
  if (!end.ok()) return Opened::abort;
  // Reading the last byte leaves the position at the end. If that byte is 1Ah the position goes
  // back by one, so in a file of 100 bytes the new data starts at offset 99 and replaces the mark.
  if (end.value > 0) {
    std::uint8_t last = 0;
    (void)env_.disk()([&](OsServices& dos) { return dos.seek(handle.value, -1, SeekOrigin::end); });
    auto got = env_.disk()([&](OsServices& dos) { return dos.read(handle.value, std::span<std::uint8_t>(&last, 1)); });
    if (!got.ok()) return Opened::abort;
    if (got.value == 1 && last == end_of_file_mark)
      (void)env_.disk()([&](OsServices& dos) { return dos.seek(handle.value, -1, SeekOrigin::end); });
  }
  return Opened::opened;
}

// Opens or creates the target once the first buffer has been read. The result `not_done` means the
// user or a refusal skipped this file, `abort` that everything stops. fullDisk calls it again for
// each further disk, so its questions can come up there too.
CopyEngine::Opened CopyEngine::openTarget(FileCopy& file) {
  auto refused = [&](const texts::Question& question) {
    return okCancel(question, file.target) == EntryResult::abort ? Opened::abort : Opened::not_done;
  };
  if (!env_.disketteCheck(file.target)) return Opened::abort;
  DosResult<FileHandle> handle;
  if (state_.target_is_device) {
    handle = env_.disk().open(file.target, OpenAccess::write_only_deny_all);
    file.target_is_device = true;
  } else {
    // A target that is not there yet is simply made; one that is there is
    // looked at first.
    bool made = false;
    // A device name must not go through createNew, so it takes the path for names that are already
    // there.
    if (!deviceName(file.target)) {
      // Creating the file without looking first spares a request in the common case. Only the
      // answer that it exists leads to the questions below; other errors refuse the target.
      handle = env_.disk()([&](OsServices& dos) { return dos.createNew(file.target, attribute::archive); });
      if (handle.error == dos_error::critical_error_failed) return Opened::abort;
      made = handle.ok();
      if (!made && handle.error != dos_error::file_exists) return refused(texts::cant_open);
    }
    if (!made) {
      auto existing = env_.disk()([&](OsServices& dos) { return dos.getAttributes(file.target); });
      if (existing.error == dos_error::critical_error_failed) return Opened::abort;
      // A FIFO, socket or device node in the target's place is neither
      // written to nor replaced.
      if (existing.ok() && env_.entryKind(file.target) == EntryKind::special) return refused(texts::cant_open);
      if (existing.ok()) {
        // Reached from renameFile after the user has already chosen to append.
        if (state_.mode == OperationMode::rename) return openForAppend(file);
        if (!state_.overwrite_all) {
          const std::uint8_t answer = env_.ask(texts::file_exists, title(), displayPath(file.target));
          if (answer == texts::answer::append) return openForAppend(file);
          if (answer == texts::answer::all) state_.overwrite_all = true;
          else if (answer != texts::answer::overwrite) return Opened::not_done;
        }
        // Asked even after "all", because that answer covers overwriting but not read-only files.
        if ((existing.value & attribute::read_only) != 0) {
          if (env_.ask(texts::read_only_target, title(), displayPath(file.target)) != texts::answer::yes)
            return Opened::not_done;
          DosError e = env_.disk()([&](OsServices& dos) { return dos.setAttributes(file.target, attribute::archive); });
          if (e == dos_error::critical_error_failed) return Opened::abort;
          if (e != dos_error::none) return refused(texts::cant_delete_file);
        }
        // The old file is deleted and a new one created in its place, so the new one does not
        // inherit the old attributes.
        DosError e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(file.target); });
        if (e == dos_error::critical_error_failed) return Opened::abort;
        if (e != dos_error::none) return refused(texts::cant_delete_file);
        state_.changed = true;
      } else if (existing.error != dos_error::file_not_found && existing.error != dos_error::path_not_found) {
        return refused(texts::cant_open);
      }
      handle = env_.disk()([&](OsServices& dos) { return dos.create(file.target, attribute::archive); });
    }
  }
  if (handle.error == dos_error::critical_error_failed) return Opened::abort;
  if (!handle.ok()) return refused(texts::cant_open);
  file.target_file = env_.disk().file(handle.value);
  state_.changed = true;
  // A name can turn out to be a device only after it has been opened. The console as output is
  // refused, since it is in use for the screen.
  auto info = env_.disk()([&](OsServices& dos) { return dos.deviceInformation(handle.value); });
  if (info.ok() && (info.value & device_bit) != 0) {
    file.target_is_device = true;
    if ((info.value & console_output_bit) != 0) {
      (void)file.target_file.close();
      return refused(texts::cant_open);
    }
  }
  file.made = !file.target_is_device;
  return Opened::opened;
}

// Ends the part on a full disk and, if the user carries on, opens the same name on the next one.
// `position` moves on by what still fitted, so the caller resumes with the first byte not yet
// written. `done` means that a new target is open.
EntryResult CopyEngine::fullDisk(FileCopy& file, std::span<const std::uint8_t> rest, std::size_t& position) {
  const char drive = driveOfPath(file.target, driveLetter(env_.disk().currentDrive()));
  auto space = env_.disk()([&](OsServices& dos) { return dos.freeSpace(static_cast<DriveNumber>(drive - 'A')); });
  if (space.ok()) {
    // For example, 4 sectors per cluster of 512 bytes with 3 free clusters leave 6144 bytes, and
    // that many of a 32768-byte chunk are still written. With no space, or with enough for the
    // whole chunk, nothing is written here.
    const std::uint64_t free = std::uint64_t{space.value.sectors_per_cluster} * space.value.bytes_per_sector *
                               space.value.free_clusters;
    const std::size_t chunk = std::min(rest.size(), dos_chunk);
    if (free > 0 && free < chunk) {
      auto wrote = env_.disk()([&](OsServices& dos) {
        return dos.write(file.target_file.handle(), rest.subspan(0, static_cast<std::size_t>(free)));
      });
      if (wrote.error == dos_error::critical_error_failed) return EntryResult::abort;
      if (wrote.ok()) {
        position += wrote.value;
        file.written += wrote.value;
        file.written_to_this_target += wrote.value;
      }
    }
  }
  // The part on this disk is kept as it is: a file of its own.
  if (!file.keep_current_date)
    (void)env_.disk()([&](OsServices& dos) { return dos.setFileTime(file.target_file.handle(), file.stamp); });
  (void)file.target_file.close();
  // An empty part is deleted so that no zero-length file stays on the disk; otherwise the part
  // gets its final attributes now, because finish sees only the last one.
  if (file.written_to_this_target == 0)
    (void)env_.disk()([&](OsServices& dos) { return dos.deleteFile(file.target); });
  else
    (void)env_.disk()([&](OsServices& dos) { return dos.setAttributes(file.target, file.target_attributes); });

  const std::uint8_t answer = env_.ask(texts::no_room, title(), displayPath(file.source), displayPath(file.target));
  if (answer != texts::answer::carry_on) {
    // Without the other parts this one is useless. An empty part has already been deleted above.
    if (file.written_to_this_target != 0) discardTarget(file);
    return EntryResult::abort;
  }
  file.keep_current_date = true;
  file.written_to_this_target = 0;
  // The disk now in the drive may lack the target's directories.
  for (std::size_t at = file.target.find('\\', 3); at != std::string::npos; at = file.target.find('\\', at + 1)) {
    // The search starts at 3 to pass over the root: "A:\X\Y\F.TXT" gives "A:\X" and then "A:\X\Y".
    // Errors are ignored, since a directory may exist already and a real failure shows when the
    // target is opened.
    const std::string level = file.target.substr(0, at);
    (void)env_.disk()([&](OsServices& dos) { return dos.makeDirectory(level); });
  }
  const Opened opened = openTarget(file);
  if (opened == Opened::abort) return EntryResult::abort;
  if (opened == Opened::not_done) return EntryResult::not_done;
  return EntryResult::done;
}

// Writes one buffer in chunks and goes on after a short write from where it stopped. The handle is
// fetched anew for each chunk because fullDisk may have put another file in its place.
EntryResult CopyEngine::writeBuffered(FileCopy& file, std::span<const std::uint8_t> data) {
  std::size_t position = 0;
  while (position < data.size()) {
    if (env_.interrupted()) return EntryResult::abort;
    const std::span<const std::uint8_t> chunk = data.subspan(position, std::min(dos_chunk, data.size() - position));
    auto wrote = env_.disk()([&](OsServices& dos) { return dos.write(file.target_file.handle(), chunk); });
    if (!wrote.ok()) return EntryResult::abort;
    // A count of zero without an error means a full disk. A device has no free space to ask about
    // or disk to change, so there it ends the copy.
    if (wrote.value == 0) {
      if (file.target_is_device) return EntryResult::abort;
      const EntryResult next = fullDisk(file, data.subspan(position), position);
      if (next != EntryResult::done) return next;
      continue;
    }
    position += wrote.value;
    file.written += wrote.value;
    file.written_to_this_target += wrote.value;
    // Reading and writing each count for half: a file of 100000 bytes with 65536 read and 32768
    // written stands at 98304 of 200000. For a device the doubled size wraps to 2^64 - 2, so the
    // bar hardly moves.
    env_.setProgressBar(file.read + file.written, 2 * file.size);
  }
  return EntryResult::done;
}

// The order is fixed: the date is set through the open handle, the file is closed, and the
// attributes follow by name. Failing to set the date is tolerated unless the error is critical,
// but an error on closing counts as a failed copy.
EntryResult CopyEngine::finish(FileCopy& file) {
  const FileHandle handle = file.target_file.handle();
  if (!file.keep_current_date && !file.target_is_device) {
    DosError e = env_.disk()([&](OsServices& dos) { return dos.setFileTime(handle, file.stamp); });
    if (e == dos_error::critical_error_failed) return EntryResult::abort;
  }
  if (DosError e = file.target_file.close(); e != dos_error::none) return EntryResult::abort;
  // (A target made by this copy has the archive bit already.)
  if (!file.target_is_device && !(file.made && file.target_attributes == attribute::archive)) {
    DosError e = env_.disk()([&](OsServices& dos) { return dos.setAttributes(file.target, file.target_attributes); });
    // A denied change of attributes is accepted, because the data itself is complete by now.
    if (e != dos_error::none && e != dos_error::access_denied) return EntryResult::abort;
  }
  return EntryResult::done;
}

// By now the data is at the target, so leaving the source in place still counts as done: that is
// the result when the user skips a read-only source or answers OK to the final message. A
// directory holding such a file is then found not empty.
EntryResult CopyEngine::deleteSource(std::string_view source) {
  if (!env_.disketteCheck(source)) return EntryResult::abort;
  DosError e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(source); });
  if (e == dos_error::none) return EntryResult::done;
  if (e == dos_error::critical_error_failed) return EntryResult::abort;
  if (e == dos_error::access_denied) {
    const std::uint8_t answer = env_.ask(texts::read_only_source, texts::title_move, displayPath(source));
    if (answer == texts::answer::remove_skip) return EntryResult::done;
    if (answer != texts::answer::remove) return EntryResult::abort;
    e = env_.disk()([&](OsServices& dos) { return dos.setAttributes(source, 0); });
    if (e == dos_error::none) e = env_.disk()([&](OsServices& dos) { return dos.deleteFile(source); });
    if (e == dos_error::none) return EntryResult::done;
    if (e == dos_error::critical_error_failed) return EntryResult::abort;
  }
  const std::uint8_t answer = env_.ask(texts::cant_delete_file, title(), displayPath(source));
  return answer == texts::answer::ok ? EntryResult::done : EntryResult::abort;
}

// Copies one file or device, and in the other modes deletes the source at the end. The first
// buffer is filled before the target is opened, so a source that cannot be read neither creates
// nor replaces a target.
EntryResult CopyEngine::copyFile(std::string_view source, const std::string& target, std::uint8_t attributes) {
  const bool moving = state_.mode != OperationMode::copy;
  const std::vector<std::string> lines{std::string(moving ? texts::moving_file : texts::copying_file),
                                       displayPath(source), std::string(texts::to), displayPath(target)};
  env_.showProgress(title(), lines, true);
  if (target.size() > target_path_maximum) return okCancel(texts::cant_open, target);
  // Has to be settled before the target is opened, as openTarget may delete what is there.
  if (isItself(source, target)) return okCancel(texts::copy_to_itself, source);

  FileCopy file;
  file.source = std::string(source);
  file.target = target;
  if (!env_.disketteCheck(source)) return EntryResult::abort;
  // (A FIFO, socket or device node is refused by the open.)
  auto opened = env_.disk().open(source, OpenAccess::read_only_deny_none);
  if (opened.error == dos_error::critical_error_failed) return EntryResult::abort;
  if (!opened.ok()) return okCancel(texts::cant_open, source);
  file.source_file = env_.disk().file(opened.value);
  const FileHandle in = opened.value;
  auto info = env_.disk()([&](OsServices& dos) { return dos.deviceInformation(in); });
  file.source_is_device = info.ok() && (info.value & device_bit) != 0;
  if (file.source_is_device && (info.value & console_input_bit) != 0) {
    (void)file.source_file.close();
    return okCancel(texts::cant_open, source);
  }
  if (file.source_is_device) {
    file.target_attributes = attribute::archive;
    // A device has no length, so the largest number stands in until reading comes to an end and
    // the true count is known.
    file.size = ~std::uint64_t{0};
  } else {
    file.target_attributes = static_cast<std::uint8_t>((attributes & taken_over) | attribute::archive);
    // The size is found by seeking to the end. The return to the start is checked too, because
    // from the end the copy would read nothing.
    auto end = env_.disk()([&](OsServices& dos) { return dos.seek(in, 0, SeekOrigin::end); });
    if (!end.ok()) return EntryResult::abort;
    file.size = end.value;
    if (!env_.disk()([&](OsServices& dos) { return dos.seek(in, 0, SeekOrigin::start); }).ok())
      return EntryResult::abort;
    auto stamp = env_.disk()([&](OsServices& dos) { return dos.getFileTime(in); });
    if (stamp.ok()) file.stamp = stamp.value;
  }
  env_.setProgressBar(0, file.size);

  const std::span<std::uint8_t> buffer = env_.workBuffer();
  bool targetOpen = false;
  // After the first buffer, the machine may copy the data itself, a
  // buffer's worth at a time; whatever it cannot do (a full disk, a read
  // error) reading and writing take over where it stopped.
  bool inMachine = !file.source_is_device;
  // A step starts at the buffer's size and doubles while it takes less than
  // a tenth of a second, so that the progress bar and the interrupt keys
  // stay as lively as with the buffer.
  std::size_t step = buffer.size();
  // Only a target this call has opened may be discarded. Before that the name can still belong to
  // a file the user wants to keep.
  auto failed = [&](EntryResult result) {
    if (targetOpen) discardTarget(file);
    return result;
  };
  for (;;) {
    // Skipped on the first round, when no target is open yet. Each copyRange carries on at the
    // current positions of both handles, so the buffered loop below can take over at any point.
    for (; targetOpen && inMachine; inMachine = file.read < file.size) {
      if (env_.interrupted()) return failed(EntryResult::abort);
      const FileHandle out = file.target_file.handle();
      const auto began = std::chrono::steady_clock::now();
      auto moved = env_.disk()([&](OsServices& dos) { return dos.copyRange(in, out, step); });
      if (moved.error == dos_error::critical_error_failed) return failed(EntryResult::abort);
      if (!moved.ok()) {
        inMachine = false;
        break;
      }
      file.read += moved.value;
      file.written += moved.value;
      file.written_to_this_target += moved.value;
      env_.setProgressBar(file.read + file.written, 2 * file.size);
      // A short count may mean the end or an obstacle. The read phase finds out which: it either
      // gets zero bytes or continues with the remaining data.
      if (moved.value < step) {
        inMachine = false;  // the end is found by reading
        break;
      }
      // Only a step that took less than 50 ms is doubled, so at the same speed the next one stays
      // below about 100 ms.
      if (std::chrono::steady_clock::now() - began < std::chrono::milliseconds(100) / 2 && step < largest_step)
        step *= 2;
    }
    // Read phase: the whole buffer before anything is written.
    std::size_t filled = 0;
    bool ended = false;
    while (filled < buffer.size()) {
      if (env_.interrupted()) return failed(EntryResult::abort);
      const std::size_t want = std::min(dos_chunk, buffer.size() - filled);
      auto got = env_.disk()([&](OsServices& dos) { return dos.read(in, buffer.subspan(filled, want)); });
      if (!got.ok()) return failed(EntryResult::abort);
      if (got.value == 0) {
        ended = true;
        break;
      }
      filled += got.value;
      file.read += got.value;
      env_.setProgressBar(file.read + file.written, 2 * file.size);
      // A file's read that comes short at its size has reached the end (a
      // device's ends when it gives nothing).
      if (!file.source_is_device && got.value < want && file.read >= file.size) {
        ended = true;
        break;
      }
    }
    if (ended && file.source_is_device) {
      // A device that delivers nothing is treated as a failure, so no empty target is created from
      // it.
      if (file.read == 0) return failed(EntryResult::abort);
      file.size = file.read;
    }
    if (!targetOpen) {
      const Opened result = openTarget(file);
      // No target has been opened in these cases, so there is nothing to discard and the result
      // goes straight back.
      if (result == Opened::abort) return EntryResult::abort;
      if (result == Opened::not_done) return EntryResult::not_done;
      targetOpen = true;
      // The target can turn out to be a device only when it is opened; from then on its data goes
      // through the buffer.
      if (file.target_is_device) inMachine = false;
      // Only a fresh ordinary file takes over further details of the source. A failure is ignored,
      // since date and attributes are set separately in finish.
      if (!file.source_is_device && !file.target_is_device && !file.appending) {
        const FileHandle out = file.target_file.handle();
        (void)env_.disk()([&](OsServices& dos) { return dos.copyFileDetails(in, out); });
      }
    }
    // Closed as soon as its end has been read, so the file is no longer open when deleteSource
    // removes it.
    if (ended) (void)file.source_file.close();
    const EntryResult wrote = writeBuffered(file, buffer.subspan(0, filled));
    if (wrote != EntryResult::done) {
      if (wrote == EntryResult::not_done) {
        // The rest of a split file was refused on the new disk.
        return EntryResult::not_done;
      }
      // An abort after a full disk has already dealt with its part.
      if (file.target_file.isOpen()) return failed(EntryResult::abort);
      return EntryResult::abort;
    }
    if (ended) break;
  }
  if (file.size == 0) env_.setProgressBar(0, 0);
  const EntryResult finished = finish(file);
  if (finished != EntryResult::done) return failed(finished);
  state_.changed = true;
  if (!moving) return EntryResult::done;
  return deleteSource(source);
}

// --- Many small files at once --------------------------------------------------

namespace {
// A file up to this size goes with others; a batch holds up to this many
// files and bytes (the interrupt keys are looked at between batches).
constexpr std::uint32_t batched_file_size = 1u << 20;
// A batch is sent off when either limit is reached. As the check follows the adding and one file
// has at most 1 MiB, a batch stays below 9 MiB.
constexpr std::size_t batch_files = 128;
constexpr std::uint64_t batch_bytes = std::uint64_t{8} << 20;
constexpr std::uint8_t kept_attributes = attribute::read_only | attribute::hidden | attribute::system;
}  // namespace

// Collects the small files of a directory just created and copies them in batches. A collected
// file is reported as done to the walk before it has been copied, so later refusals are remembered
// in allDone and lower the final result.
WalkResult CopyEngine::walkIntoNewDirectory(std::string_view source, const std::string& made) {
  std::vector<PendingCopy> pending;
  std::uint64_t bytes = 0;
  bool allDone = true;
  auto flush = [&] {
    bytes = 0;
    const EntryResult result = copyPending(pending, made);
    if (result == EntryResult::not_done) allDone = false;
    return result;
  };
  const WalkResult walked =
      walkDirectoryRecords(env_, source, [&](std::string_view path, const FindRecord& record) {
        // A file that keeps attributes beyond the archive bit, a large one and
        // a directory go on their own, after the files before them.
        const bool small = (record.attribute & (attribute::directory | kept_attributes)) == 0 &&
                           record.size <= batched_file_size;
        if (small) {
          pending.push_back({std::string(path), record.attribute});
          bytes += record.size;
          if (pending.size() < batch_files && bytes < batch_bytes) return EntryResult::done;
          return flush();
        }
        // Sending the collected files off first keeps the order of the directory, and the entry
        // that follows may need questions or its own progress box.
        if (flush() == EntryResult::abort) return EntryResult::abort;
        return (*this)(path, record.attribute);
      });
  if (walked == WalkResult::abort) return walked;
  // The walk usually ends with a batch that is not full; without this call those files would be
  // left behind.
  if (flush() == EntryResult::abort) return WalkResult::abort;
  return walked == WalkResult::all_done && allDone ? WalkResult::all_done : WalkResult::some_not_done;
}

// Each file the machine copied (and, for a move, whose source it deleted) is
// done; every other one is copied on its own as if the batch had not been:
// it meets there whatever stopped it (a full disk, an error, a question).
EntryResult CopyEngine::copyPending(std::vector<PendingCopy>& pending, const std::string& made) {
  if (pending.empty()) return EntryResult::done;
  const bool moving = state_.mode != OperationMode::copy;
  std::vector<OsServices::NewFileCopy> files;
  files.reserve(pending.size());
  for (const PendingCopy& p : pending) {
    // An empty target marks a file that may not go with the batch. With "D:\NEW" as the new
    // directory, "D:\NEW\A.TXT" qualifies; "D:\NEW2\A.TXT" fails at the character after the prefix
    // and "D:\NEW\S\B.TXT" at its second backslash.
    auto target = resolveTarget(p.source);
    // (Only a target in the directory made, with a name of its own.)
    const bool inMade = target && target->size() <= target_path_maximum && target->size() > made.size() &&
                        target->starts_with(made) && (*target)[made.size()] == '\\' &&
                        target->find('\\', made.size() + 1) == std::string::npos;
    files.push_back({p.source, inMade ? *target : std::string{}});
  }
  if (!env_.disketteCheck(files.front().source) || !env_.disketteCheck(made)) return EntryResult::abort;
  const std::vector<std::string> lines{std::string(moving ? texts::moving_file : texts::copying_file),
                                       displayPath(files.front().source), std::string(texts::to),
                                       displayPath(files.front().target.empty() ? made : files.front().target)};
  env_.showProgress(title(), lines, true);
  // Holds one result per file at the same index. The call as a whole reports no error, so these
  // entries alone tell what happened.
  std::vector<OsServices::NewFileCopied> done(files.size());
  (void)env_.disk()([&](OsServices& dos) {
    dos.copyNewFiles(files, moving, done);
    return dos_error::none;
  });
  EntryResult result = EntryResult::done;
  for (std::size_t i = 0; i < files.size(); ++i) {
    EntryResult one = EntryResult::done;
    if (done[i].copied) {
      state_.changed = true;
      // The copy succeeded but the source is still there, perhaps because it is protected;
      // deleteSource tries again and asks the user if need be.
      if (moving && !done[i].source_deleted) one = deleteSource(files[i].source);
    } else {
      one = (*this)(files[i].source, pending[i].attributes);
    }
    if (one == EntryResult::abort) {
      // An abort drops the whole list, so no later flush can take up files the user has just
      // stopped.
      pending.clear();
      return EntryResult::abort;
    }
    if (one == EntryResult::not_done) result = EntryResult::not_done;
  }
  env_.setProgressBar(1, 1);
  env_.closeProgressLater();
  pending.clear();
  return result;
}

// --- Directories -------------------------------------------------------------------

// A link to a directory is never followed: the target becomes a link with
// the same text; a move then removes the source link alone.
EntryResult CopyEngine::copyLink(std::string_view source, const std::string& target) {
  if (!env_.disketteCheck(target)) return EntryResult::abort;
  const DosError e = env_.disk()([&](OsServices& dos) { return dos.copyLink(source, target); });
  if (e == dos_error::critical_error_failed) return EntryResult::abort;
  if (e == dos_error::invalid_function) return okCancel(texts::cant_open, source);
  if (e != dos_error::none) {
    env_.ask(texts::cant_create_directory, title(), displayPath(target));
    return EntryResult::not_done;
  }
  invalidateOnce(driveOfPath(target, driveLetter(env_.disk().currentDrive())), 2);
  if (state_.mode == OperationMode::copy) return EntryResult::done;
  return deleteSource(source);
}

// Tries the cheapest way first: a rename of the whole directory, then a new directory with the
// contents walked into it. An existing target directory is merged with the source. A moved source
// directory is removed last, when its entries have gone.
EntryResult CopyEngine::directoryBranch(std::string_view source, const std::string& target, std::uint8_t attributes) {
  const bool moving = state_.mode != OperationMode::copy;
  const std::vector<std::string> lines{std::string(moving ? texts::moving_directory : texts::copying_directory),
                                       displayPath(source), std::string(texts::to), displayPath(target)};
  env_.showProgress(title(), lines, false);
  if (target.size() > target_path_maximum) {
    env_.ask(texts::cant_create_directory, title(), displayPath(target));
    return EntryResult::not_done;
  }
  if (isItself(source, target)) return EntryResult::done;
  const char current = driveLetter(env_.disk().currentDrive());
  const char sourceDrive = driveOfPath(source, current);
  const char targetDrive = driveOfPath(target, current);

  const bool renaming = state_.mode == OperationMode::rename;
  // A move on one drive that cannot be renamed, for instance because the target exists, goes on
  // below as a merge, entry by entry.
  if (renaming || (state_.mode == OperationMode::move && sameDrive(source, target))) {
    DosError e = env_.disk()([&](OsServices& dos) { return dos.rename(source, target); });
    if (e == dos_error::none) {
      invalidateOnce(sourceDrive, 1);
      renameEntryInPlace(source, target, true);
      return EntryResult::done;
    }
    if (e == dos_error::critical_error_failed) return EntryResult::abort;
    // A new name in the tree that cannot be given (taken by another entry,
    // not a DOS name) is refused: nothing is merged or copied under it.
    if (renaming) return okCancel(texts::cant_rename, target, texts::title_rename);
  }
  // Comes after the rename attempt but before anything is created, so a refused copy leaves no
  // directory behind.
  if (isInside(source, target)) return okCancel(texts::copy_to_itself, source);
  if (env_.entryKind(source) == EntryKind::link) return copyLink(source, target);

  if (!env_.disketteCheck(target)) return EntryResult::abort;
  auto own = env_.disk()([&](OsServices& dos) { return dos.getAttributes(source); });
  if (own.error == dos_error::critical_error_failed) return EntryResult::abort;
  // The attributes are read afresh from the disk; those passed in serve only when that fails.
  const std::uint8_t sourceAttributes = own.ok() ? own.value : attributes;
  DosError made = env_.disk()([&](OsServices& dos) { return dos.makeDirectory(target); });
  if (made == dos_error::critical_error_failed) return EntryResult::abort;
  // Creation also fails when the directory is already there. That is acceptable, whereas a file of
  // that name or no entry at all is reported.
  if (made != dos_error::none) {
    auto there = env_.disk()([&](OsServices& dos) { return dos.getAttributes(target); });
    if (!there.ok() || (there.value & attribute::directory) == 0) {
      env_.ask(texts::cant_create_directory, title(), displayPath(target));
      return EntryResult::not_done;
    }
  } else {
    const std::uint8_t kept = static_cast<std::uint8_t>(sourceAttributes & taken_over);
    if (kept != 0) (void)env_.disk()([&](OsServices& dos) { return dos.setAttributes(target, kept); });
    invalidateOnce(targetDrive, 2);
  }

  if (moving) {
    // Succeeds only if the source directory is empty, and then the move is complete without a
    // walk. Access denied means it still has contents, so the walk follows, as it does for the
    // current directory.
    DosError e = env_.disk()([&](OsServices& dos) { return dos.removeDirectory(source); });
    if (e == dos_error::none) {
      invalidateOnce(sourceDrive, 1);
      return EntryResult::done;
    }
    if (e == dos_error::critical_error_failed) return EntryResult::abort;
    if (e != dos_error::access_denied && e != dos_error::remove_current_directory) return EntryResult::not_done;
  }

  env_.closeProgress();
  // Into a directory this copy has just made no target is there yet, so no
  // question can arise for its files.
  const bool intoNew = made == dos_error::none && (state_.mode == OperationMode::copy ||
                                                   (state_.mode == OperationMode::move && !sameDrive(source, target)));
  // The batched way needs drive letters for its question to the system, so network paths take the
  // ordinary walk. Drives are numbered from zero there: 'C' - 'A' is 2.
  const WalkResult walked = intoNew && !isNetworkPath(source) && !isNetworkPath(target) &&
                                    env_.disk()([&](OsServices& dos) {
                                      return DosResult<bool>{dos_error::none,
                                                             dos.copiesNewFiles(static_cast<DriveNumber>(sourceDrive - 'A'),
                                                                                static_cast<DriveNumber>(targetDrive - 'A'))};
                                    }).value
                                ? walkIntoNewDirectory(source, target)
                                : walkDirectory(env_, source, operation());
  if (walked == WalkResult::abort) return EntryResult::abort;
  if (!moving) return walked == WalkResult::all_done ? EntryResult::done : EntryResult::not_done;

  const std::vector<std::string> deleting{std::string(texts::deleting_subdirectory), displayPath(source)};
  env_.showProgress(texts::title_move, deleting, false);
  DosError e = env_.disk()([&](OsServices& dos) { return dos.removeDirectory(source); });
  if (e == dos_error::none) {
    invalidateOnce(sourceDrive, 1);
    return EntryResult::done;
  }
  if (e == dos_error::critical_error_failed) return EntryResult::abort;
  // Looks for the reason of the refusal. 37h includes hidden entries and directories, and names
  // beginning with a dot are passed over. Anything else found is an entry that was not moved, so
  // the directory stays without another message; if nothing is found the user is told.
  if (e == dos_error::access_denied) {
    FindRecord record;
    const std::string mask = joinPath(source, "*.*");
    DosError found = env_.disk()([&](OsServices& dos) { return dos.findFirst(mask, 0x37, record); });
    while (found == dos_error::none && record.name[0] == '.')
      found = env_.disk()([&](OsServices& dos) { return dos.findNext(record); });
    if (found == dos_error::none) return EntryResult::not_done;  // skipped entries keep it
  }
  env_.ask(texts::cant_delete_subdirectory, title(), displayPath(source));
  return EntryResult::not_done;
}

}  // namespace dk

/*
 * Carries out DOS file calls on top of a drive back end, giving the results and error codes a DOS
 * program expects. A call typically resolves its path against the current drive and directories,
 * reaches the drive, checks the entry's status and then runs the back end's operation. Operations
 * that can meet a hardware-level failure go through withRetries or raise, where the critical error
 * handler chooses between another try and failure. Open files live in a table keyed by handle, and
 * a search's matches are gathered in full before the first one is returned. The order of the
 * checks decides which error a caller sees, so it matters when changing a method.
 */
#include "dk/platform/dos/dos_services.h"
#include "dk/platform/dos/dos_services_common.h"

#include <algorithm>
#include <cstring>

namespace dk {

// One entry of the handle table, which owns the back end's file. An empty device name marks a disk
// file, and only then does drive mean anything. The written flag is passed to the back end at
// close.
struct DosServices::OpenFile {
  std::unique_ptr<DriveFile> file;
  DriveNumber drive = 0;
  std::string device;  // "NUL", "CON", ... for devices
  OpenAccess access = OpenAccess::read_only;
  bool written = false;
  std::optional<FileTime> pending_time;  // applied at close, as DOS does
};

namespace {

// Handles below 5 are the standard ones and never enter the table. Files get 5 to 19, so at most
// 15 are open at once.
constexpr FileHandle first_file_handle = 5;
constexpr FileHandle handle_limit = 20;
constexpr std::uint8_t device_attribute = 0x40;

FindRecord recordOf(std::uint8_t attributes, OsServices::FileTime stamp, std::uint64_t size) {
  FindRecord r;
  r.attribute = attributes;
  r.time = stamp.time;
  r.date = stamp.date;
  // The record holds 32 bits, so a file of 4 GB or more shows the largest value instead of its
  // size modulo 4 GB.
  r.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  return r;
}

FindRecord recordOf(std::string_view name, std::uint8_t attributes, OsServices::FileTime stamp, std::uint64_t size) {
  FindRecord r = recordOf(attributes, stamp, size);
  // Twelve characters are the longest 8.3 name with its dot, such as "ABCDEFGH.TXT".
  std::memcpy(r.name.data(), name.data(), std::min<std::size_t>(name.size(), 12));
  return r;
}

// "README  TXT" as "README.TXT".
FindRecord recordOf(const FcbName& name, std::uint8_t attributes, OsServices::FileTime stamp, std::uint64_t size) {
  FindRecord r = recordOf(attributes, stamp, size);
  std::size_t at = 0;
  for (std::size_t i = 0; i < 8 && name[i] != ' '; ++i) r.name[at++] = name[i];
  // Without an extension no dot is written, so "README" does not become "README.".
  if (name[8] != ' ') {
    r.name[at++] = '.';
    for (std::size_t i = 8; i < 11 && name[i] != ' '; ++i) r.name[at++] = name[i];
  }
  return r;
}

// A label (or a device name) in the 11-character directory form.
FcbName blankPadded(std::string_view text) {
  FcbName out;
  out.fill(' ');
  for (std::size_t i = 0; i < text.size() && i < out.size(); ++i) out[i] = text[i];
  return out;
}

}  // namespace

DosServices::DosServices(std::unique_ptr<DriveBackEnd> drives) : drives_(std::move(drives)) {}

DosServices::~DosServices() = default;

// --- Paths and critical errors ----------------------------------------------------

DosResult<ResolvedPath> DosServices::resolve(std::string_view path, bool wildcards) const {
  // Only the text is resolved here, and then the drive's existence checked; no disk is touched.
  // The current directory is looked up by a function because the drive is known only once the path
  // has been parsed.
  auto resolved = resolveDosPath(
      path, current_drive_, [&](DriveNumber drive) { return current_directories_[drive]; }, wildcards);
  if (resolved.ok() && !drives_->hasDrive(resolved.value.drive))
    return DosResult<ResolvedPath>::failure(dos_error::invalid_drive);
  return resolved;
}

// Puts a failure before the critical error handler. The result tells the caller how to go on:
// critical_error_failed ends the operation, and none means that it is to be tried again.
DosError DosServices::raise(DriveNumber drive, const std::string& device, bool writing, std::uint8_t code) {
  CriticalError error;
  error.drive = drive;
  if (!device.empty()) {
    error.character_device = true;
    // Device names are padded with blanks, as in a DOS device header: "NUL" becomes "NUL" and five
    // blanks.
    std::fill(error.device_name.begin(), error.device_name.end(), ' ');
    std::copy_n(device.begin(), std::min<std::size_t>(device.size(), 8), error.device_name.begin());
  }
  // A write-protect failure can only come from a write, so the flag is set even if the caller was
  // just reading.
  error.writing = writing || code == critical_code::write_protected;
  error.error_code = code;
  drives_->criticalErrorRaised(error);
  return raiseCriticalError(error) == CriticalAnswer::fail ? dos_error::critical_error_failed : dos_error::none;
}

// Makes sure a drive can be used before anything on it is examined, so that a missing diskette is
// met here rather than reported as a missing file. The range check comes first, which lets callers
// pass an unchecked drive number.
DosError DosServices::reach(DriveNumber drive, bool writing) {
  if (drive >= drive_count || !drives_->hasDrive(drive)) return dos_error::invalid_drive;
  return withRetries(drive, {}, writing, [&] { return drives_->reach(drive, writing); });
}

// Turns a program's path into a resolved one only if it names an existing file. A directory or the
// root gives access_denied, as an attempt to open it would.
DosResult<ResolvedPath> DosServices::programFile(std::string_view program) {
  using Result = DosResult<ResolvedPath>;
  auto resolved = resolve(program);
  if (!resolved.ok()) return resolved;
  if (DosError e = reach(resolved.value.drive, false)) return Result::failure(e);
  auto status = drives_->status(resolved.value);
  if (!status.ok()) return Result::failure(status.error);
  if (!status.value.exists) return Result::failure(dos_error::file_not_found);
  if (status.value.directory || resolved.value.isRoot()) return Result::failure(dos_error::access_denied);
  return resolved;
}

// --- Directory search ---------------------------------------------------------------

DosError DosServices::findFirst(std::string_view mask, std::uint8_t attributes, FindRecord& record) {
  return search(mask, attributes, record, WalkSearch::every_entry, true);
}

DosError DosServices::findFirstDirectory(std::string_view mask, std::uint8_t attributes, FindRecord& record) {
  return search(mask, attributes, record, WalkSearch::directories, true);
}

DosError DosServices::findFirstInWalk(std::string_view mask, std::uint8_t attributes, WalkSearch kind,
                                      FindRecord& record) {
  // A walk passes over "." and "..": they are not made (nor the directory's
  // stamp looked at for them). Records without their stored attributes
  // serve only a search that does not tell entries apart by them.
  const std::uint8_t told = attribute::hidden | attribute::system;
  // Both bits must be asked for before the cheaper listings may be used. With hidden alone in the
  // mask, system entries still have to be left out, and that needs their stored attributes.
  if ((attributes & told) != told) {
    if (kind == WalkSearch::sizes) kind = WalkSearch::every_entry;
    if (directoriesAlone(kind)) kind = WalkSearch::directories;
  }
  return search(mask, attributes, record, kind, false);
}

// Gathers every match into one list, then hands the list to searches_ and returns its first
// record. Device names, the volume label and the dot entries are settled before the directory is
// listed, since none of them comes from an ordinary listing.
DosError DosServices::search(std::string_view mask, std::uint8_t attributes, FindRecord& record, WalkSearch kind,
                             bool dotEntries) {
  const bool directoriesOnly = directoriesAlone(kind);
  auto resolved = resolve(mask, true);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& path = resolved.value;
  if (DosError e = reach(path.drive, false)) return e;
  // A path that is just the root has no last component to use as a pattern, so it is searched as
  // if it ended in *.*.
  FcbName pattern = path.isRoot() ? parseFileName("*.*") : parseFileName(path.lastComponent());
  std::vector<FindRecord> found;
  // A device name is found in any directory, even one that does not exist, because this returns
  // before the directory is checked. With wildcards the name is only a pattern, and devices are
  // not matched.
  if (!path.isRoot() && !hasWildcards(pattern)) {
    if (auto device = deviceName(path.lastComponent())) {
      if (!directoriesOnly) found.push_back(recordOf(*device, device_attribute, drives_->now(), 0));
      return searches_.start(std::move(found), record);
    }
  }
  ResolvedPath directory = path.parent();
  auto status = drives_->kind(directory);
  if (!status.ok()) return asPathError(status.error);
  if (!status.value.exists || !status.value.directory) return dos_error::path_not_found;
  // An attribute mask of exactly the label bit finds the label alone, in the root.
  if (attributes == attribute::volume_label) {
    std::string label = drives_->label(path.drive);
    if (!directoriesOnly && directory.isRoot() && !label.empty() && matchesPattern(pattern, blankPadded(label))) {
      // The label is matched as 11 blank-padded characters but returned in file name form:
      // "ABCDEFGHIJK" becomes "ABCDEFGH.IJK".
      std::string name = label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
      found.push_back(recordOf(name, attribute::volume_label, {}, 0));
    }
    return searches_.start(std::move(found), record);
  }
  // As on a DOS disk, "." and ".." carry the stamp of the directory itself
  // (both are written when the directory is made), not that of its parent.
  if (dotEntries && !directory.isRoot() && (attributes & attribute::directory) != 0 && !drives_->listsDotEntries(directory)) {
    std::optional<OsServices::FileTime> stamp;
    for (bool parent : {false, true})
      if (matchesPattern(pattern, dotEntryName(parent))) {
        // The stamp is fetched at the first match and then shared, so a pattern such as *.TXT,
        // which fits neither entry, costs no extra look at the disk.
        if (!stamp) stamp = drives_->directoryStamp(directory);
        found.push_back(recordOf(parent ? ".." : ".", attribute::directory, *stamp, 0));
      }
  }
  // Hidden, system and directory entries only when the mask asks for them.
  const std::uint8_t special = attribute::hidden | attribute::system | attribute::directory;
  // Receives the listing entry by entry and keeps what the caller asked for. It tests pattern and
  // attributes itself, so the result does not depend on how much the back end has already
  // filtered.
  struct Found final : DriveBackEnd::EntrySink {
    std::vector<FindRecord>& records;
    const FcbName& pattern;
    // The special bits the mask did not ask for. A mask with the directory bit alone makes this
    // hidden and system, so plain directories pass and hidden ones do not.
    std::uint8_t refused;
    bool directories_only;
    // Counts the entries received, including those filtered out, so that a listing which broke off
    // can be told from one that never began.
    std::size_t handed = 0;
    Found(std::vector<FindRecord>& r, const FcbName& p, std::uint8_t x, bool d)
        : records(r), pattern(p), refused(x), directories_only(d) {}
    // Adds to the present size because the dot entries may already be in the list.
    void expect(std::size_t count) override { records.reserve(records.size() + count); }
    void take(const DirectoryEntry& entry) override {
      ++handed;
      if ((entry.attributes & refused) != 0 || !matchesPattern(pattern, entry.name)) return;
      if (directories_only && (entry.attributes & attribute::directory) == 0) return;
      records.push_back(recordOf(entry.name, entry.attributes, entry.stamp, entry.size));
    }
  } sink{found, pattern, static_cast<std::uint8_t>(special & ~attributes), directoriesOnly};
  // Marks where the dot entries end. They are made once, outside the retried part, and must
  // outlive a retry.
  const std::size_t dots = found.size();
  DosError error = withRetries(path.drive, {}, false, [&] {
    // A retry lists the directory from its beginning, so entries from the broken attempt are
    // dropped; otherwise they would appear twice.
    found.resize(dots);
    sink.handed = 0;
    switch (kind) {
      case WalkSearch::directories:
        return drives_->listDirectories(directory, pattern, sink);
      case WalkSearch::directory_names:
      case WalkSearch::directory_names_hidden:
        return drives_->listDirectoryNames(directory, pattern, kind, sink);
      case WalkSearch::sizes:
        return drives_->listSizes(directory, pattern, sink);
      case WalkSearch::every_entry:
        break;
    }
    return drives_->list(directory, pattern, sink);
  });
  // A listing that broke off after some entries gives them, then the error.
  if (error == dos_error::critical_error_failed || (error && sink.handed == 0)) return error;
  // The last argument is the code that follows the final record: no_more_files after a full
  // listing, or the error that cut it short.
  return searches_.start(std::move(found), record, error ? error : dos_error::no_more_files);
}

DosError DosServices::findNext(FindRecord& record) { return searches_.next(record); }

// --- Handles -----------------------------------------------------------------------

DosServices::OpenFile* DosServices::openFile(FileHandle handle) {
  auto it = files_.find(handle);
  return it == files_.end() ? nullptr : it->second.get();
}

// Lends out the back end's file. The table keeps ownership, so the pointer is valid until the
// handle is closed; access is left untouched when the handle is unknown.
DriveFile* DosServices::driveFile(FileHandle handle, OpenAccess* access) {
  OpenFile* file = openFile(handle);
  if (file == nullptr) return nullptr;
  if (access != nullptr) *access = file->access;
  return file->file.get();
}

// Gives out the lowest free handle, as DOS does: with 5, 6 and 8 in use the next is 7. On failure
// the file passed in is destroyed, which is why callers ask handleLeft before they change anything
// on disk.
DosResult<FileHandle> DosServices::addHandle(std::unique_ptr<OpenFile> file) {
  FileHandle handle = first_file_handle;
  while (files_.count(handle) != 0) ++handle;
  if (handle >= handle_limit) return DosResult<FileHandle>::failure(dos_error::too_many_open_files);
  files_[handle] = std::move(file);
  return {dos_error::none, handle};
}

namespace {

// Whether a handle is left for one more open file (asked before a file is
// created or truncated, so that running out of handles changes nothing).
bool handleLeft(std::size_t open) { return open < handle_limit - first_file_handle; }

}  // namespace

DosResult<FileHandle> DosServices::openDevice(const std::string& device) {
  if (!handleLeft(files_.size())) return DosResult<FileHandle>::failure(dos_error::too_many_open_files);
  auto file = std::make_unique<OpenFile>();
  file->device = device;
  // Devices are opened for both directions whatever the caller asked for; read and write skip the
  // access check for them too.
  file->access = OpenAccess::read_write;
  file->file = drives_->openDevice(device);
  return addHandle(std::move(file));
}

// --- Files -------------------------------------------------------------------------

DosResult<FileHandle> DosServices::open(std::string_view path, OpenAccess mode) {
  using Result = DosResult<FileHandle>;
  // The access part of the mode is 0 for reading, 1 for writing and 2 for both; read and write
  // test these same numbers later.
  if (accessOf(mode) > 2) return Result::failure(dos_error::invalid_access);
  // Looked for before the path is resolved, so a device opens even when the directory in front of
  // its name does not exist.
  if (auto device = deviceName(path)) return openDevice(*device);
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  const ResolvedPath& where = resolved.value;
  if (DosError e = reach(where.drive, false)) return Result::failure(e);
  // Only an open for writing asks whether the file is read-only.
  auto status = accessOf(mode) == 0 ? drives_->kind(where) : drives_->status(where);
  if (!status.ok()) return Result::failure(status.error);
  if (!status.value.exists) return Result::failure(dos_error::file_not_found);
  // A FIFO, socket or device node is no file DOS could open.
  if (where.isRoot() || status.value.directory || status.value.special) return Result::failure(dos_error::access_denied);
  if (accessOf(mode) != 0 && status.value.read_only) return Result::failure(dos_error::access_denied);
  // A file another program holds open: compatibility mode goes ahead, a
  // sharing mode is refused.
  if (sharingOf(mode) != 0 && drives_->heldElsewhere(where)) return Result::failure(dos_error::sharing_violation);
  // Asked before the back end opens the file, so that a full table costs no disk access.
  if (!handleLeft(files_.size())) return Result::failure(dos_error::too_many_open_files);
  auto file = std::make_unique<OpenFile>();
  // The back end fills file->file. If the open fails, the half-made entry is destroyed on return
  // and never reaches the table.
  DosError error = withRetries(where.drive, {}, accessOf(mode) != 0, [&] { return drives_->open(where, mode, file->file); });
  if (error) return Result::failure(error);
  file->drive = where.drive;
  file->access = mode;
  return addHandle(std::move(file));
}

// Serves both create and createNew, which differ in what an existing file means: createNew refuses
// it with file_exists, while create empties it unless it is a directory or read-only.
DosResult<FileHandle> DosServices::createFile(std::string_view path, std::uint8_t attributes, bool mustBeNew) {
  using Result = DosResult<FileHandle>;
  if (auto device = deviceName(path)) return openDevice(*device);
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  const ResolvedPath& where = resolved.value;
  if (where.isRoot()) return Result::failure(dos_error::access_denied);
  // Creating a file with the label bit in the root sets the drive's label.
  if ((attributes & attribute::volume_label) != 0) {
    // A label exists only in the root, so the path must consist of exactly one component.
    if (where.components.size() != 1) return Result::failure(dos_error::access_denied);
    std::string label = where.components[0];
    // The dot belongs to the file name form alone: "BACKUP12.A" sets the label "BACKUP12A".
    std::erase(label, '.');
    if (DosError e = setVolumeLabel(where.drive, label)) return Result::failure(e);
    // The caller expects a handle it can write to and close, so it gets one on NUL; no file stands
    // behind a label.
    return openDevice("NUL");
  }
  if (DosError e = reach(where.drive, true)) return Result::failure(e);
  auto status = drives_->status(where);
  if (!status.ok()) return Result::failure(asPathError(status.error));
  if (status.value.exists) {
    if (mustBeNew) return Result::failure(dos_error::file_exists);
    if (status.value.directory || status.value.read_only) return Result::failure(dos_error::access_denied);
  }
  if (!handleLeft(files_.size())) return Result::failure(dos_error::too_many_open_files);
  auto file = std::make_unique<OpenFile>();
  // Attribute bits outside 0x27 are dropped, among them directory and label, and archive is always
  // set: a request for 0 creates a file with archive alone.
  auto wanted = static_cast<std::uint8_t>((attributes & 0x27) | attribute::archive);
  DosError error = withRetries(where.drive, {}, true, [&] {
    // mustBeNew and the state seen above go along, so the back end knows whether it is to make a
    // new file or empty an old one.
    return drives_->create(where, wanted, mustBeNew, status.value.exists, file->file);
  });
  if (error) return Result::failure(error);
  file->drive = where.drive;
  file->access = OpenAccess::read_write;
  return addHandle(std::move(file));
}

DosResult<FileHandle> DosServices::create(std::string_view path, std::uint8_t attributes) {
  return createFile(path, attributes, false);
}

DosResult<FileHandle> DosServices::createNew(std::string_view path, std::uint8_t attributes) {
  return createFile(path, attributes, true);
}

DosError DosServices::close(FileHandle handle) {
  // Closing a standard handle succeeds and does nothing, since the table does not hold it.
  if (handle < first_file_handle) return dos_error::none;
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  OpenFile& file = *it->second;
  if (file.device.empty()) {
    // Applied after the last write, so that writing cannot replace the time the caller set, and
    // before closing, which is told whether the file was written to.
    if (file.pending_time) drives_->setFileTime(*file.file, *file.pending_time);
    drives_->closing(*file.file, file.written);
  }
  // Destroys the entry and the back end's file with it; the reference taken above must not be used
  // after this.
  files_.erase(it);
  return dos_error::none;
}

DosResult<std::size_t> DosServices::read(FileHandle handle, std::span<std::uint8_t> buffer) {
  using Result = DosResult<std::size_t>;
  if (handle < first_file_handle) return {dos_error::none, drives_->readStandard(handle, buffer)};
  OpenFile* file = openFile(handle);
  if (file == nullptr) return Result::failure(dos_error::invalid_handle);
  // Only disk files carry a real access mode; 1 is write-only.
  if (file->device.empty() && accessOf(file->access) == 1) return Result::failure(dos_error::access_denied);
  std::size_t got = 0;
  DosError error = withRetries(file->drive, file->device, false, [&] {
    // Each attempt counts afresh, so a broken attempt's bytes are not added to those of the next.
    got = 0;
    return drives_->read(*file->file, buffer, got);
  });
  if (error) return Result::failure(error);
  return {dos_error::none, got};
}

DosResult<std::size_t> DosServices::write(FileHandle handle, std::span<const std::uint8_t> buffer) {
  using Result = DosResult<std::size_t>;
  // Standard handles go straight to the back end, without the table, access checks or critical
  // errors.
  if (handle < first_file_handle) return {dos_error::none, drives_->writeStandard(handle, buffer)};
  OpenFile* file = openFile(handle);
  if (file == nullptr) return Result::failure(dos_error::invalid_handle);
  const bool device = !file->device.empty();
  if (!device && accessOf(file->access) == 0) return Result::failure(dos_error::access_denied);
  if (buffer.empty()) {
    // A write of nothing sets the end of the file at the current position.
    if (device) return {dos_error::none, 0};
    if (DosError e = withRetries(file->drive, {}, true, [&] { return drives_->truncate(*file->file); }))
      return Result::failure(e);
    // Cutting a file changes it just as writing does, so close must pass this on to the back end.
    file->written = true;
    return {dos_error::none, 0};
  }
  std::size_t done = 0;
  DosError error = withRetries(file->drive, file->device, true, [&] {
    std::size_t put = 0;
    // Each attempt goes on where the last one stopped. If 200 of 512 bytes were put before a
    // failure, the retry writes the remaining 312 and done ends at 512.
    DriveAnswer answer = drives_->write(*file->file, buffer.subspan(done), put);
    done += put;
    return answer;
  });
  if (error) return Result::failure(error);
  file->written = true;
  return {dos_error::none, done};
}

DosResult<std::uint64_t> DosServices::seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) {
  OpenFile* file = openFile(handle);
  if (file == nullptr) return DosResult<std::uint64_t>::failure(dos_error::invalid_handle);
  return drives_->seek(*file->file, offset, origin);
}

// Relies on the DOS rule that writing nothing cuts the file at its position, so the handle and
// access checks in write apply here as well.
DosError DosServices::truncate(FileHandle handle) { return write(handle, {}).error; }

DosResult<OsServices::FileTime> DosServices::getFileTime(FileHandle handle) {
  OpenFile* file = openFile(handle);
  if (file == nullptr) return DosResult<FileTime>::failure(dos_error::invalid_handle);
  // A time that was set but not yet applied comes first, so a caller reads back what it has just
  // stored. A device without one reports the present time.
  if (file->pending_time) return {dos_error::none, *file->pending_time};
  if (!file->device.empty()) return {dos_error::none, drives_->now()};
  return {dos_error::none, drives_->fileTime(*file->file)};
}

// Only notes the time; close applies it. Until then the file on disk keeps its own stamp, and on a
// device the noted time is never passed on.
DosError DosServices::setFileTime(FileHandle handle, FileTime stamp) {
  OpenFile* file = openFile(handle);
  if (file == nullptr) return dos_error::invalid_handle;
  file->pending_time = stamp;
  return dos_error::none;
}

DosResult<std::uint16_t> DosServices::deviceInformation(FileHandle handle) {
  // The standard handles get the same answer as an opened CON.
  if (handle < first_file_handle) return {dos_error::none, 0x80D3};
  OpenFile* file = openFile(handle);
  if (file == nullptr) return DosResult<std::uint16_t>::failure(dos_error::invalid_handle);
  if (file->device == "NUL") return {dos_error::none, 0x8084};
  if (file->device == "CON") return {dos_error::none, 0x80D3};
  if (!file->device.empty()) return {dos_error::none, 0x80C0};
  // For a disk file the low bits hold the drive number, such as 0x0002 for drive 2. The mask keeps
  // bit 7 clear, which is the bit that marks a device in the words above.
  return {dos_error::none, static_cast<std::uint16_t>(file->drive & 0x3F)};
}

// --- Entries -------------------------------------------------------------------------

DosError DosServices::deleteFile(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& where = resolved.value;
  if (where.isRoot()) return dos_error::access_denied;
  if (DosError e = reach(where.drive, true)) return e;
  auto status = drives_->status(where);
  if (!status.ok()) return status.error;
  if (!status.value.exists) return dos_error::file_not_found;
  // A link to a directory is deleted as the link it is.
  if ((status.value.directory && !status.value.link) || status.value.read_only) return dos_error::access_denied;
  return withRetries(where.drive, {}, true, [&] { return drives_->deleteFile(where); });
}

// The older form of deletion, by drive code and 11-character pattern, which works in the drive's
// current directory. With the label bit set it deletes only the volume label, and files are left
// alone whatever the pattern matches.
DosError DosServices::deleteMatching(std::uint8_t driveCode, const FcbName& pattern, std::uint8_t attributes) {
  DriveNumber drive = driveCode == 0 ? current_drive_ : static_cast<DriveNumber>(driveCode - 1);
  if (drive >= drive_count || !drives_->hasDrive(drive)) return dos_error::invalid_drive;
  if (DosError e = reach(drive, true)) return e;
  if ((attributes & attribute::volume_label) != 0) {
    std::string label = drives_->label(drive);
    if (label.empty() || !matchesPattern(pattern, blankPadded(label))) return dos_error::file_not_found;
    return removeLabel(drive);
  }
  // The stored current directory may have vanished since it was set, so it is resolved and checked
  // again before anything is listed.
  auto directory = resolveDosPathFrom("", drive, current_directories_[drive], false);
  if (!directory.ok()) return dos_error::path_not_found;
  auto status = drives_->status(directory.value);
  if (!status.ok() || !status.value.exists || !status.value.directory) return dos_error::path_not_found;
  auto deleted = deleteListed(directory.value, pattern, attributes);
  if (!deleted.ok()) return deleted.error;
  // This call reports success only if something was deleted; deleteMatchingFiles returns the count
  // instead and treats 0 as no error.
  return deleted.value != 0 ? dos_error::none : dos_error::file_not_found;
}

// Deletes what a mask matches in the directory it names: "C:\A\*.BAK" lists C:\A with the pattern
// *.BAK. The root by itself names no files, so nothing is deleted and the count is 0.
DosResult<std::size_t> DosServices::deleteMatchingFiles(std::string_view mask, std::uint8_t attributes) {
  using Result = DosResult<std::size_t>;
  auto resolved = resolve(mask, true);
  if (!resolved.ok()) return Result::failure(resolved.error);
  const ResolvedPath& path = resolved.value;
  if (path.isRoot()) return {dos_error::none, 0};
  if (DosError e = reach(path.drive, true)) return Result::failure(e);
  const ResolvedPath directory = path.parent();
  auto status = drives_->kind(directory);
  if (!status.ok()) return Result::failure(asPathError(status.error));
  if (!status.value.exists || !status.value.directory) return Result::failure(dos_error::path_not_found);
  return deleteListed(directory, parseFileName(path.lastComponent()), attributes);
}

// Works in two steps: the matching entries are listed into full paths, then deleted in batches.
// The directory is thus not changed while it is being read. Both callers have reached the drive
// and checked the directory before this.
DosResult<std::size_t> DosServices::deleteListed(const ResolvedPath& directory, const FcbName& pattern,
                                                 std::uint8_t attributes) {
  using Result = DosResult<std::size_t>;
  // Directories and read-only files stay; hidden and system ones only when
  // allowed. When both are, the entries' names are all the listing needs:
  // the deletion itself looks at each entry.
  const std::uint8_t allowed = attributes & (attribute::hidden | attribute::system);
  const bool namesOnly = allowed == (attribute::hidden | attribute::system);
  // With hidden alone allowed, this comes to directory, read-only and system. With both allowed it
  // is directory and read-only, which a listing of names cannot filter, so the deletion has to.
  const std::uint8_t refused =
      attribute::directory | attribute::read_only | ((attribute::hidden | attribute::system) & ~allowed);
  struct Doomed final : DriveBackEnd::EntrySink {
    std::vector<ResolvedPath> paths;
    const ResolvedPath& directory;
    const FcbName& pattern;
    std::uint8_t kept;
    Doomed(const ResolvedPath& d, const FcbName& p, std::uint8_t k) : directory(d), pattern(p), kept(k) {}
    void expect(std::size_t count) override { paths.reserve(count); }
    void take(const DirectoryEntry& entry) override {
      if ((entry.attributes & kept) != 0 || !matchesPattern(pattern, entry.name)) return;
      // Copies the directory's path and adds the entry's name, so each path stands on its own and
      // can be handed to the back end after the listing is gone.
      ResolvedPath& path = paths.emplace_back(directory);
      path.components.push_back(fromFcbName(entry.name));
    }
  } doomed{directory, pattern, refused};
  const DriveNumber drive = directory.drive;
  DosError listed = withRetries(drive, {}, false, [&] {
    // A retried listing starts over; paths kept from the first attempt would be deleted twice.
    doomed.paths.clear();
    return namesOnly ? drives_->listNames(directory, pattern, doomed) : drives_->list(directory, pattern, doomed);
  });
  if (listed == dos_error::critical_error_failed) return Result::failure(listed);
  // Any other listing error is reported as a missing path, and nothing has been deleted at this
  // point.
  if (listed) return Result::failure(dos_error::path_not_found);

  const std::vector<ResolvedPath>& paths = doomed.paths;
  // One answer for each path, in the same order. An empty one means that the path has not been
  // tried, which is different from tried and refused.
  std::vector<std::optional<DriveAnswer>> answers(paths.size());
  // The entries from `from` on that were not tried, tried now.
  auto tryLeft = [&](std::size_t from) {
    std::vector<std::size_t> left;
    for (std::size_t i = from; i < paths.size(); ++i)
      if (!answers[i]) left.push_back(i);
    // In the usual first call nothing has been answered, so the original lists are passed without
    // copying any paths.
    if (left.size() == paths.size()) {
      drives_->deleteFiles(paths, answers);
      return;
    }
    std::vector<ResolvedPath> some;
    some.reserve(left.size());
    for (std::size_t i : left) some.push_back(paths[i]);
    std::vector<std::optional<DriveAnswer>> got(left.size());
    drives_->deleteFiles(some, got);
    // Puts the answers of the shorter list back in place: if paths 2, 3 and 4 were left, got[0]
    // belongs to answers[2].
    for (std::size_t k = 0; k < left.size(); ++k) answers[left[k]] = got[k];
  };
  tryLeft(0);
  std::size_t deleted = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // A hardware-level failure is raised for its entry; on retry that entry
    // and those not tried after it are tried again.
    while (!answers[i] || answers[i]->critical) {
      if (answers[i]) {
        // Choosing fail ends the whole call with the error; the number of files already deleted is
        // not returned.
        if (DosError e = raise(drive, {}, true, *answers[i]->critical)) return Result::failure(e);
        answers[i].reset();
      }
      tryLeft(i);
    }
    // An ordinary refusal, such as for a read-only file, is passed over without an error and is
    // not counted.
    if (answers[i]->error == dos_error::none) ++deleted;
  }
  return {dos_error::none, deleted};
}

// The checks that rename and replaceFile share. On success move holds both resolved paths and
// their statuses, so the callers can apply their own rules without asking the drive again. A
// target that does not exist is no error here.
DosError DosServices::moveCheck(std::string_view from, std::string_view to, Move& move) {
  auto source = resolve(from);
  if (!source.ok()) return source.error;
  auto target = resolve(to);
  if (!target.ok()) return target.error;
  // Tested before the drive is reached, so a move between drives is refused without any disk
  // access.
  if (source.value.drive != target.value.drive) return dos_error::not_same_device;
  if (source.value.isRoot() || target.value.isRoot()) return dos_error::access_denied;
  if (DosError e = reach(source.value.drive, true)) return e;
  auto from_status = drives_->status(source.value);
  if (!from_status.ok()) return from_status.error;
  if (!from_status.value.exists) return dos_error::file_not_found;
  auto to_status = drives_->status(target.value);
  if (!to_status.ok()) return asPathError(to_status.error);
  // The paths are moved out of the results, so source and target must not be read after this line.
  move = {std::move(source.value), std::move(target.value), from_status.value, to_status.value};
  return dos_error::none;
}

DosError DosServices::rename(std::string_view from, std::string_view to) {
  Move move;
  if (DosError e = moveCheck(from, to, move)) return e;
  if (move.target_status.exists) return dos_error::access_denied;
  // Nothing moves into itself.
  const auto& s = move.source.components;
  const auto& t = move.target.components;
  // Compares whole components: C:\A to C:\A\B is refused, but C:\A to C:\AB is not. The size test
  // also keeps std::equal from reading past the end of the target's components.
  if (t.size() > s.size() && std::equal(s.begin(), s.end(), t.begin())) return dos_error::access_denied;
  return withRetries(move.source.drive, {}, true, [&] { return drives_->rename(move.source, move.target); });
}

// Unlike rename, this accepts an existing target, which the back end replaces. Directories are
// refused on either side.
DosError DosServices::replaceFile(std::string_view temporaryPath, std::string_view targetPath) {
  Move move;
  if (DosError e = moveCheck(temporaryPath, targetPath, move)) return e;
  if (move.source_status.directory || (move.target_status.exists && move.target_status.directory))
    return dos_error::access_denied;
  return withRetries(move.source.drive, {}, true, [&] { return drives_->replace(move.source, move.target); });
}

DosResult<EntryKind> DosServices::entryKind(std::string_view path) {
  using Result = DosResult<EntryKind>;
  if (deviceName(path)) return {dos_error::none, EntryKind::ordinary};
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = reach(resolved.value.drive, false)) return Result::failure(e);
  auto status = drives_->kind(resolved.value);
  // An entry that is missing or cannot be examined counts as ordinary, so the call fails only if
  // the path does not resolve or the drive cannot be reached.
  if (!status.ok() || !status.value.exists) return {dos_error::none, EntryKind::ordinary};
  // Tested before special, so a link is reported as a link whatever it leads to.
  if (status.value.link) return {dos_error::none, EntryKind::link};
  return {dos_error::none, status.value.special ? EntryKind::special : EntryKind::ordinary};
}

DosResult<std::size_t> DosServices::copyRange(FileHandle from, FileHandle to, std::size_t count) {
  using Result = DosResult<std::size_t>;
  OpenFile* source = openFile(from);
  OpenFile* target = openFile(to);
  if (source == nullptr || target == nullptr) return Result::failure(dos_error::invalid_handle);
  // Both ends must be disk files, the source open for reading and the target for writing. A wrong
  // access mode gives invalid_function here, not the access_denied of read and write.
  if (!source->device.empty() || !target->device.empty() || accessOf(source->access) == 1 ||
      accessOf(target->access) == 0)
    return Result::failure(dos_error::invalid_function);
  std::size_t moved = 0;
  if (!drives_->copyRange(*source->file, *target->file, count, moved))
    return Result::failure(dos_error::invalid_function);
  // Only a copy that moved something marks the target as written, because close passes this flag
  // to the back end.
  if (moved != 0) target->written = true;
  return {dos_error::none, moved};
}

DosError DosServices::copyFileDetails(FileHandle from, FileHandle to) {
  OpenFile* source = openFile(from);
  OpenFile* target = openFile(to);
  if (source == nullptr || target == nullptr) return dos_error::invalid_handle;
  // With a device on either side there are no details to carry over; the call still succeeds.
  if (source->device.empty() && target->device.empty()) drives_->copyFileDetails(*source->file, *target->file);
  return dos_error::none;
}

// Copies the link itself, not what it leads to. The source must be a link and the target name must
// be free; the two may be on different drives, so each drive is reached for its own purpose,
// reading or writing.
DosError DosServices::copyLink(std::string_view from, std::string_view to) {
  auto source = resolve(from);
  if (!source.ok()) return source.error;
  auto target = resolve(to);
  if (!target.ok()) return target.error;
  if (target.value.isRoot()) return dos_error::access_denied;
  if (DosError e = reach(source.value.drive, false)) return e;
  auto link = drives_->status(source.value);
  if (!link.ok()) return link.error;
  if (!link.value.exists) return dos_error::file_not_found;
  if (!link.value.link) return dos_error::access_denied;
  if (DosError e = reach(target.value.drive, true)) return e;
  auto there = drives_->status(target.value);
  if (!there.ok()) return asPathError(there.error);
  if (there.value.exists) return dos_error::access_denied;
  return withRetries(target.value.drive, {}, true, [&] { return drives_->copyLink(source.value, target.value); });
}

// Copies as many of the files as possible in one call to the back end. Results go into done at
// each file's own place, so done must be as long as files; places of files left out are not
// touched.
void DosServices::copyNewFiles(std::span<const NewFileCopy> files, bool deleteSources, std::span<NewFileCopied> done) {
  // Only files of one drive to new names on one drive; a device name, a
  // path that does not resolve or a drive that cannot be used now is left
  // to the copies one at a time, which meet it as DOS does.
  std::vector<ResolvedPath> from, to;
  // Remembers where each accepted file came from. If file 1 of three is passed over, index is {0,
  // 2} and got[1] goes to done[2].
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (deviceName(files[i].source) || deviceName(files[i].target)) continue;
    auto source = resolve(files[i].source);
    auto target = resolve(files[i].target);
    if (!source.ok() || !target.ok() || source.value.isRoot() || target.value.isRoot()) continue;
    // The first accepted file sets the source drive and the target drive, which may differ from
    // each other; later files must match both.
    if (!from.empty() && (source.value.drive != from.front().drive || target.value.drive != to.front().drive)) continue;
    from.push_back(std::move(source.value));
    to.push_back(std::move(target.value));
    index.push_back(i);
  }
  if (from.empty()) return;
  // Asks the back end directly instead of going through reach, so that no critical error is raised
  // here. The source drive needs writing only when its files are to be deleted.
  if (!drives_->reach(from.front().drive, deleteSources).ok() || !drives_->reach(to.front().drive, true).ok()) return;
  std::vector<NewFileCopied> got(from.size());
  drives_->copyNewFiles(from, to, deleteSources, got);
  for (std::size_t k = 0; k < index.size(); ++k) done[index[k]] = got[k];
}

DosResult<std::uint8_t> DosServices::getAttributes(std::string_view path) {
  using Result = DosResult<std::uint8_t>;
  if (deviceName(path)) return {dos_error::none, device_attribute};
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = reach(resolved.value.drive, false)) return Result::failure(e);
  auto status = drives_->status(resolved.value);
  if (!status.ok()) return Result::failure(status.error);
  // The root has no directory entry of its own and so no attributes; it is answered like a missing
  // file.
  if (!status.value.exists || resolved.value.isRoot()) return Result::failure(dos_error::file_not_found);
  return drives_->attributes(resolved.value);
}

DosError DosServices::setAttributes(std::string_view path, std::uint8_t attributes) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  // These two bits say what an entry is and cannot be changed by a call. The test comes before the
  // drive is reached, so a wrong request causes no disk access.
  if ((attributes & (attribute::directory | attribute::volume_label)) != 0) return dos_error::access_denied;
  if (DosError e = reach(resolved.value.drive, true)) return e;
  auto status = drives_->status(resolved.value);
  if (!status.ok()) return status.error;
  if (!status.value.exists || resolved.value.isRoot()) return dos_error::file_not_found;
  return withRetries(resolved.value.drive, {}, true,
                     [&] { return drives_->setAttributes(resolved.value, attributes); });
}

}  // namespace dk

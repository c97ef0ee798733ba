/*
 * Answers DOS drive, directory and file calls from FAT volumes held in image files, converting
 * names, entries and outcomes between the two sides. volume() mounts an image and keeps it in
 * images_; only reach() has it look for outside changes, so the other calls work on the mount
 * already there. Calls that take a path find the parent directory and entry through locate(), and
 * answerOf() turns a volume's outcome into a DOS answer. An open file carries its own copy of the
 * directory entry plus a position; closing() writes that copy back when data or stamp changed.
 */
#include "dk/platform/image/image_drives.h"

#include <algorithm>

namespace dk {
namespace {

// The directory bit 0x10 and the label bit 0x08 stay outside this mask, so setAttributes() can
// neither set nor clear them.
constexpr std::uint8_t changeable_attributes = 0x27;  // read-only, hidden, system, archive

std::array<std::uint8_t, 11> diskName(const FcbName& name) {
  std::array<std::uint8_t, 11> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(name[i]);
  return out;
}

// Gives nothing when toFcbName() cannot express the component as an 11-byte name. Calls that make
// an entry must test for this themselves, because locate() reports such a name only as missing.
std::optional<std::array<std::uint8_t, 11>> diskName(std::string_view component) {
  auto name = toFcbName(component);
  if (!name) return std::nullopt;
  return diskName(*name);
}

FcbName fcbName(const std::array<std::uint8_t, 11>& name) {
  FcbName out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(name[i]);
  return out;
}

// The cast is unchecked: the handle must be one that open(), create() or openDevice() of this
// class made.
ImageDrives::ImageFile& imageFile(DriveFile& file) { return static_cast<ImageDrives::ImageFile&>(file); }

}  // namespace

// Mounts nothing; each volume stays empty until volume() is first asked for it. The map is taken
// by value, so its mappings can be moved out.
ImageDrives::ImageDrives(std::map<DriveNumber, ImageMapping> images, std::function<OsServices::FileTime()> clock)
    : clock_(std::move(clock)) {
  for (auto& [drive, mapping] : images) images_[drive].mapping = std::move(mapping);
}

// Damage, I/O errors and write protection become critical (hardware) answers, while a full disk is
// an ordinary failed call. The return after the switch catches a value outside the listed ones.
DriveAnswer ImageDrives::answerOf(fat::Outcome outcome) {
  switch (outcome) {
    case fat::Outcome::ok: return DriveAnswer::fine();
    case fat::Outcome::damaged:
    case fat::Outcome::io_error: return DriveAnswer::hardware(critical_code::sector_not_found);
    case fat::Outcome::read_only: return DriveAnswer::hardware(critical_code::write_protected);
    case fat::Outcome::full: return DriveAnswer::failed(dos_error::access_denied);
  }
  return DriveAnswer::hardware(critical_code::general_failure);
}

// The pointer leads into images_ and holds until a later call with lookAgain remounts the image.
// Without lookAgain a mounted volume is returned as it is, so a method may call this repeatedly
// and get the same one.
fat::Volume* ImageDrives::volume(DriveNumber drive, bool lookAgain) {
  auto it = images_.find(drive);
  if (it == images_.end()) return nullptr;
  Image& image = it->second;
  if (image.volume && (!lookAgain || !image.volume->changedOutside())) return &*image.volume;
  // Dropped before the new mount is tried, so a failed mount leaves the drive without a volume and
  // the next call tries again.
  image.volume.reset();
  fat::Volume mounted;
  if (fat::Volume::mount(image.mapping.path, image.mapping.partition, mounted) != fat::Outcome::ok) return nullptr;
  image.volume = std::move(mounted);
  return &*image.volume;
}

// --- Drives ---------------------------------------------------------------------------

OsServices::DriveKind ImageDrives::driveKind(DriveNumber drive) {
  // at() throws for a letter without an image, so callers need hasDrive() to be true. A kind given
  // in the mapping wins without mounting anything.
  const Image& image = images_.at(drive);
  if (image.mapping.kind) return *image.mapping.kind;
  fat::Volume* v = volume(drive);
  // Widened to 64 bits before multiplying, so a large sector count cannot wrap to a small size.
  // 2880 sectors of 512 bytes make 1474560, within the limit, so that volume counts as removable.
  const bool floppy = v != nullptr && std::uint64_t{v->geometry().total_sectors} * v->geometry().bytes_per_sector <=
                                          2949120;
  // An image that cannot be mounted has no size to judge by and counts as removable.
  return floppy || v == nullptr ? OsServices::DriveKind::removable : OsServices::DriveKind::fixed;
}

DriveAnswer ImageDrives::reach(DriveNumber drive, bool writing) {
  // This is the one place that looks for outside changes. A remount here replaces the volume
  // before the call proper starts, not between two of its steps.
  fat::Volume* v = volume(drive, true);
  if (v == nullptr) return DriveAnswer::hardware(critical_code::not_ready);
  // Only writing is refused; a damaged or protected volume can still be reached for reading.
  if (writing && !v->writable())
    return DriveAnswer::hardware(v->damaged() ? critical_code::general_failure : critical_code::write_protected);
  return DriveAnswer::fine();
}

DosResult<FreeSpace> ImageDrives::freeSpace(DriveNumber drive) {
  fat::Volume* v = volume(drive);
  if (v == nullptr) return DosResult<FreeSpace>::failure(dos_error::drive_not_ready);
  const fat::Geometry& g = v->geometry();
  FreeSpace space;
  space.sectors_per_cluster = static_cast<std::uint16_t>(g.sectors_per_cluster);
  space.bytes_per_sector = static_cast<std::uint16_t>(g.bytes_per_sector);
  space.total_clusters = g.cluster_count;
  space.free_clusters = v->freeClusters();
  return {dos_error::none, space};
}

std::string ImageDrives::label(DriveNumber drive) {
  fat::Volume* v = volume(drive);
  std::string text;
  if (v != nullptr) v->label(text);
  return text;
}

DosError ImageDrives::setLabel(DriveNumber drive, std::string_view label) {
  fat::Volume* v = volume(drive);
  // These errors are plain DOS codes, not critical answers, so the outcome is mapped here and not
  // by answerOf(): write protection keeps its own code and any other failure becomes access
  // denied.
  if (v == nullptr) return dos_error::drive_not_ready;
  OsServices::FileTime stamp = clock_();
  fat::Outcome o = v->setLabel(std::string(label), stamp.time, stamp.date);
  if (o == fat::Outcome::read_only) return dos_error::write_protected;
  return o == fat::Outcome::ok ? dos_error::none : dos_error::access_denied;
}

// --- Entries ----------------------------------------------------------------------------

DriveAnswer ImageDrives::locate(const ResolvedPath& path, Found& found) {
  // Walks the path from the root, one find per component. For A\B\C.TXT it finds A in the root, B
  // in A, then C.TXT in B, and returns B as parent. A missing last component is still a fine
  // answer with an empty entry, so callers must test found.entry. The root has no components: the
  // loop is skipped and the entry stays empty.
  found = {};
  fat::Volume* v = volume(path.drive);
  if (v == nullptr) return DriveAnswer::hardware(critical_code::not_ready);
  fat::Directory directory;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    auto name = diskName(path.components[i]);
    std::optional<fat::Entry> entry;
    // A name that has no disk form cannot be on the volume, so the search is skipped and the
    // component counts as missing.
    if (name)
      if (fat::Outcome o = v->find(directory, *name, entry); o != fat::Outcome::ok) return answerOf(o);
    const bool last = i + 1 == path.components.size();
    if (last) {
      found.parent = directory;
      found.entry = entry;
      return DriveAnswer::fine();
    }
    // A plain file in the middle of a path is answered like a missing directory.
    if (!entry || !entry->directory()) return DriveAnswer::failed(dos_error::path_not_found);
    // ".." of a directory in the root names cluster 0: the root.
    directory = fat::Directory{entry->first_cluster};
  }
  return DriveAnswer::fine();
}

DosResult<EntryStatus> ImageDrives::status(const ResolvedPath& path) {
  using Result = DosResult<EntryStatus>;
  // The root has no directory entry to find, so it exists whenever its volume can be mounted.
  if (path.isRoot()) {
    if (volume(path.drive) == nullptr) return Result::failure(dos_error::drive_not_ready);
    return {dos_error::none, EntryStatus{true, true, false, false}};
  }
  Found found;
  DriveAnswer answer = locate(path, found);
  // The result carries a DOS error and no critical code, so a hardware failure on the way is
  // reported as a missing path.
  if (answer.critical) return Result::failure(dos_error::path_not_found);
  if (!answer.ok()) return Result::failure(answer.error);
  EntryStatus status;
  // A missing last component is a successful answer whose status keeps its initial values.
  if (found.entry) {
    status.exists = true;
    status.directory = found.entry->directory();
    status.read_only = (found.entry->attributes & 0x01) != 0;
  }
  return {dos_error::none, status};
}

// The pattern is ignored: every entry the volume lists goes to the sink, so matching is up to the
// receiver.
DriveAnswer ImageDrives::list(const ResolvedPath& directory, const FcbName& /*pattern*/, EntrySink& sink) {
  fat::Volume* v = volume(directory.drive);
  if (v == nullptr) return DriveAnswer::hardware(critical_code::not_ready);
  fat::Directory where;
  if (!directory.isRoot()) {
    Found found;
    if (DriveAnswer a = locate(directory, found); !a.ok()) return a;
    if (!found.entry || !found.entry->directory()) return DriveAnswer::failed(dos_error::path_not_found);
    where = fat::Directory{found.entry->first_cluster};
  }
  std::vector<fat::Entry> entries;
  // All entries are gathered first, so a read error is returned before the sink has been given
  // anything.
  if (fat::Outcome o = v->list(where, entries); o != fat::Outcome::ok) return answerOf(o);
  sink.expect(entries.size());
  for (const fat::Entry& e : entries) {
    DirectoryEntry out;
    out.name = fcbName(e.name);
    out.attributes = e.attributes;
    out.stamp = {e.time, e.date};
    out.size = e.directory() ? 0 : e.size;
    sink.take(out);
  }
  return DriveAnswer::fine();
}

OsServices::FileTime ImageDrives::directoryStamp(const ResolvedPath& directory) {
  Found found;
  // The root, an unreachable path and a missing entry all give the empty stamp.
  if (directory.isRoot() || !locate(directory, found).ok() || !found.entry) return {};
  return {found.entry->time, found.entry->date};
}

DosResult<std::uint8_t> ImageDrives::attributes(const ResolvedPath& path) {
  Found found;
  DriveAnswer a = locate(path, found);
  // Every failure, a critical one included, becomes file not found. The root ends here too, as it
  // has no entry.
  if (!a.ok() || !found.entry) return DosResult<std::uint8_t>::failure(dos_error::file_not_found);
  return {dos_error::none, found.entry->attributes};
}

DriveAnswer ImageDrives::setAttributes(const ResolvedPath& path, std::uint8_t attributes) {
  Found found;
  if (DriveAnswer a = locate(path, found); !a.ok()) return a;
  if (!found.entry) return DriveAnswer::failed(dos_error::file_not_found);
  // Bits outside the mask come from the disk, those inside from the caller: a directory 0x10 asked
  // to become 0x01 is stored as 0x11.
  found.entry->attributes =
      static_cast<std::uint8_t>((found.entry->attributes & ~changeable_attributes) | (attributes & changeable_attributes));
  // A locate() that succeeded has left the volume mounted, so the pointer needs no test here or in
  // the methods below that do the same.
  return answerOf(volume(path.drive)->writeEntry(*found.entry));
}

DriveAnswer ImageDrives::makeDirectory(const ResolvedPath& path) {
  Found found;
  if (DriveAnswer a = locate(path, found); !a.ok()) return a;
  auto name = diskName(path.lastComponent());
  if (!name) return DriveAnswer::failed(dos_error::path_not_found);
  // Any entry of that name blocks the new directory, whether it is a file or a directory.
  if (found.entry) return DriveAnswer::failed(dos_error::access_denied);
  fat::Entry entry;
  entry.name = *name;
  OsServices::FileTime stamp = clock_();
  entry.time = stamp.time;
  entry.date = stamp.date;
  return answerOf(volume(path.drive)->makeDirectory(found.parent, entry));
}

DriveAnswer ImageDrives::removeDirectory(const ResolvedPath& path) {
  Found found;
  if (DriveAnswer a = locate(path, found); !a.ok()) return a;
  if (!found.entry || !found.entry->directory()) return DriveAnswer::failed(dos_error::path_not_found);
  fat::Volume* v = volume(path.drive);
  std::vector<fat::Entry> inside;
  if (fat::Outcome o = v->list(fat::Directory{found.entry->first_cluster}, inside); o != fat::Outcome::ok)
    return answerOf(o);
  // The "." and ".." entries do not count as content; the first name that starts with anything
  // else makes the directory not empty.
  for (const fat::Entry& e : inside)
    if (e.name[0] != '.') return DriveAnswer::failed(dos_error::access_denied);
  return answerOf(v->removeEntry(found.parent, *found.entry));
}

DriveAnswer ImageDrives::deleteFile(const ResolvedPath& path) {
  Found found;
  if (DriveAnswer a = locate(path, found); !a.ok()) return a;
  if (!found.entry) return DriveAnswer::failed(dos_error::file_not_found);
  // Directories must go through removeDirectory(), which checks that they are empty.
  if (found.entry->directory()) return DriveAnswer::failed(dos_error::access_denied);
  return answerOf(volume(path.drive)->removeEntry(found.parent, *found.entry));
}

DriveAnswer ImageDrives::rename(const ResolvedPath& from, const ResolvedPath& to) {
  Found source;
  Found target;
  // Both paths are resolved before anything changes, so a failure in either leaves the volume as
  // it was.
  if (DriveAnswer a = locate(from, source); !a.ok()) return a;
  if (DriveAnswer a = locate(to, target); !a.ok()) return a;
  auto name = diskName(to.lastComponent());
  if (!source.entry) return DriveAnswer::failed(dos_error::file_not_found);
  if (!name) return DriveAnswer::failed(dos_error::path_not_found);
  if (target.entry) return DriveAnswer::failed(dos_error::access_denied);
  // Both parents are handed to the volume of the source, so the two paths must name the same
  // drive. The entry may move to another directory as well as change its name.
  return answerOf(volume(from.drive)->moveEntry(source.parent, *source.entry, target.parent, *name));
}

DriveAnswer ImageDrives::replace(const ResolvedPath& temporary, const ResolvedPath& target) {
  Found existing;
  if (DriveAnswer a = locate(target, existing); !a.ok()) return a;
  // An existing target has to go first, because rename() refuses a name that is in use. Without
  // one, this is a plain rename.
  if (existing.entry) {
    if (existing.entry->directory()) return DriveAnswer::failed(dos_error::access_denied);
    if (DriveAnswer a = answerOf(volume(target.drive)->removeEntry(existing.parent, *existing.entry)); !a.ok())
      return a;
  }
  return rename(temporary, target);
}

// --- Files ----------------------------------------------------------------------------------

DriveAnswer ImageDrives::open(const ResolvedPath& path, OpenAccess /*access*/, std::unique_ptr<DriveFile>& file) {
  Found found;
  if (DriveAnswer a = locate(path, found); !a.ok()) return a;
  // Directories are reported as not found, the same as a missing file.
  if (!found.entry || found.entry->directory()) return DriveAnswer::failed(dos_error::file_not_found);
  auto opened = std::make_unique<ImageFile>();
  opened->drive = path.drive;
  opened->parent = found.parent;
  // The handle gets a copy of the entry. Later changes to its stamp or attributes stay in that
  // copy until closing() writes it.
  opened->entry = *found.entry;
  file = std::move(opened);
  return DriveAnswer::fine();
}

// Whether the file exists is decided by the entry found here, not by the caller's flag. The handle
// is passed out only at the end, so on an error `file` is left untouched.
DriveAnswer ImageDrives::create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool /*existed*/,
                                std::unique_ptr<DriveFile>& file) {
  Found found;
  if (DriveAnswer a = locate(path, found); !a.ok()) return a;
  auto name = diskName(path.lastComponent());
  if (!name) return DriveAnswer::failed(dos_error::path_not_found);
  fat::Volume* v = volume(path.drive);
  OsServices::FileTime stamp = clock_();
  auto opened = std::make_unique<ImageFile>();
  opened->drive = path.drive;
  opened->parent = found.parent;
  if (found.entry) {
    if (mustBeNew) return DriveAnswer::failed(dos_error::file_exists);
    if (found.entry->directory()) return DriveAnswer::failed(dos_error::access_denied);
    opened->entry = *found.entry;
    // An existing file keeps its name and directory slot: its data is cut to nothing first, then
    // the entry is written with the new attributes and stamp.
    if (DriveAnswer a = answerOf(v->truncateFile(opened->entry, 0)); !a.ok()) return a;
    opened->entry.attributes = attributes;
    opened->entry.time = stamp.time;
    opened->entry.date = stamp.date;
    if (DriveAnswer a = answerOf(v->writeEntry(opened->entry)); !a.ok()) return a;
  } else {
    opened->entry.name = *name;
    opened->entry.attributes = attributes;
    opened->entry.time = stamp.time;
    opened->entry.date = stamp.date;
    if (DriveAnswer a = answerOf(v->createEntry(found.parent, opened->entry)); !a.ok()) return a;
  }
  file = std::move(opened);
  return DriveAnswer::fine();
}

std::unique_ptr<DriveFile> ImageDrives::openDevice(const std::string& /*device*/) {
  // The device name is ignored. The handle has the default fields, with drive 0 and position 0,
  // and is an ImageFile so that the cast in imageFile() holds for it.
  return std::make_unique<ImageFile>();
}

DriveAnswer ImageDrives::read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) {
  ImageFile& f = imageFile(file);
  fat::Volume* v = volume(f.drive);
  if (v == nullptr) return DriveAnswer::hardware(critical_code::not_ready);
  DriveAnswer a = answerOf(v->readFile(f.entry, f.position, buffer, moved));
  // The position moves by the bytes counted in `moved` whatever the outcome, so the next call goes
  // on from there.
  f.position += moved;
  return a;
}

DriveAnswer ImageDrives::write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) {
  ImageFile& f = imageFile(file);
  fat::Volume* v = volume(f.drive);
  if (v == nullptr) return DriveAnswer::hardware(critical_code::not_ready);
  // A full disk is taken out before answerOf(), which would make it access denied; the caller sees
  // it as `moved` being smaller than the buffer.
  fat::Outcome o = v->writeFile(f.entry, f.position, buffer, moved);
  f.position += moved;
  // A full disk is a short write.
  return o == fat::Outcome::full ? DriveAnswer::fine() : answerOf(o);
}

DriveAnswer ImageDrives::truncate(DriveFile& file) {
  ImageFile& f = imageFile(file);
  fat::Volume* v = volume(f.drive);
  if (v == nullptr) return DriveAnswer::hardware(critical_code::not_ready);
  // Cuts at the current position and never extends. With a size of 1000, position 400 leaves 400
  // bytes, while position 1000 or 1500 changes nothing. Past this test the position is below the
  // size, so the narrowing cast loses nothing.
  if (f.position >= f.entry.size) return DriveAnswer::fine();
  return answerOf(v->truncateFile(f.entry, static_cast<std::uint32_t>(f.position)));
}

DosResult<std::uint64_t> ImageDrives::seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) {
  ImageFile& f = imageFile(file);
  // Only the handle is used, not the volume. With a size of 1000, an offset of -100 from the end
  // gives 900, and +100 gives 1100: a position past the end is accepted and the size stays.
  std::int64_t base = origin == SeekOrigin::start     ? 0
                      : origin == SeekOrigin::current ? static_cast<std::int64_t>(f.position)
                                                      : static_cast<std::int64_t>(f.entry.size);
  std::int64_t to = base + offset;
  // A target before the start fails and leaves the old position in place.
  if (to < 0) return DosResult<std::uint64_t>::failure(dos_error::invalid_function);
  f.position = static_cast<std::uint64_t>(to);
  return {dos_error::none, f.position};
}

OsServices::FileTime ImageDrives::fileTime(DriveFile& file) {
  const ImageFile& f = imageFile(file);
  return {f.entry.time, f.entry.date};
}

void ImageDrives::setFileTime(DriveFile& file, OsServices::FileTime stamp) {
  ImageFile& f = imageFile(file);
  f.entry.time = stamp.time;
  f.entry.date = stamp.date;
  // Makes closing() write the entry even if no data was written, and keeps it from putting the
  // clock's time over this stamp.
  f.stamp_set = true;
}

void ImageDrives::closing(DriveFile& file, bool written) {
  ImageFile& f = imageFile(file);
  fat::Volume* v = volume(f.drive);
  // The call returns nothing, so with no writable volume the handle's changes are simply not
  // stored.
  if (v == nullptr || !v->writable()) return;
  // A file created and closed unchanged reaches the disk now as well.
  if (!written && !f.stamp_set) {
    (void)v->commit();
    return;
  }
  // Written data gets the clock's stamp only when setFileTime() has not chosen one.
  if (written && !f.stamp_set) {
    OsServices::FileTime stamp = clock_();
    f.entry.time = stamp.time;
    f.entry.date = stamp.date;
  }
  // The archive bit marks changed data; a new stamp alone does not set it.
  if (written) f.entry.attributes |= 0x20;
  v->writeEntry(f.entry);
}

// Each file is entered and its data staged only when it fits whole (with a
// cluster to spare for its directory to grow), so a file left out, and
// every file after it, is there for the copy of one file to meet whatever
// stopped it. Nothing reaches the disk before the one commit at the end.
void ImageDrives::takeNewFiles(std::span<const ResolvedPath> to, std::span<const NewFileData> files,
                               std::span<bool> taken) {
  if (to.empty()) return;
  fat::Volume* v = volume(to.front().drive);
  if (v == nullptr || !v->writable()) return;
  struct Made {
    // Position of the file in `to`, `files` and `taken` alike, needed because skipped files leave
    // gaps.
    std::size_t index = 0;
    fat::Directory parent;
    fat::Entry entry;
  };
  std::vector<Made> made;
  made.reserve(files.size());
  const std::uint32_t clusterBytes = v->geometry().clusterBytes();
  std::vector<std::uint8_t> padded;
  for (std::size_t i = 0; i < files.size() && i < to.size(); ++i) {
    // The batch is committed on one volume, that of the first target; targets on other drives are
    // passed over.
    if (to[i].drive != to.front().drive) continue;
    Found found;
    const DriveAnswer a = locate(to[i], found);
    // A critical error ends the batch, since the files after it would meet the same volume. The
    // ordinary obstacles below pass over one file only: a missing directory, a name in use or a
    // name with no disk form.
    if (a.critical) break;
    auto name = diskName(to[i].lastComponent());
    if (!a.ok() || found.entry || !name) continue;
    const std::vector<std::uint8_t>& bytes = files[i].bytes;
    // Rounds up to whole clusters: with 2048-byte clusters, 5000 bytes need 3, and 4 in a
    // subdirectory, which may have to grow. The FAT12/FAT16 root (cluster 0) has a fixed size and
    // needs no spare. An empty file needs no data cluster.
    const std::uint64_t needed = (bytes.size() + clusterBytes - 1) / clusterBytes + (found.parent.cluster != 0 ? 1 : 0);
    // A FAT entry holds the size in 32 bits, so a longer file ends the batch too.
    if (needed > v->freeClusters() || bytes.size() > 0xFFFFFFFFu) break;
    Made& m = made.emplace_back();
    m.index = i;
    m.parent = found.parent;
    m.entry.name = *name;
    m.entry.attributes = 0x20;
    m.entry.time = files[i].stamp.time;
    m.entry.date = files[i].stamp.date;
    if (v->createEntry(m.parent, m.entry) != fat::Outcome::ok) {
      made.pop_back();
      break;
    }
    // Written out to the end of its last cluster, the data of one file
    // runs on into the next one's, and all of it goes in a few writes.
    padded.assign(bytes.begin(), bytes.end());
    // With 2048-byte clusters, 5000 bytes are padded with zeros to 6144.
    padded.resize((bytes.size() + clusterBytes - 1) / clusterBytes * clusterBytes, 0);
    std::size_t moved = 0;
    const fat::Outcome wrote = v->writeFile(m.entry, 0, padded, moved);
    // The write included the padding, so the real length must be put back before the entry is
    // staged; otherwise the file would end in zeros.
    m.entry.size = static_cast<std::uint32_t>(bytes.size());
    if (wrote != fat::Outcome::ok || moved != padded.size() || v->stageEntry(m.entry) != fat::Outcome::ok) {
      (void)v->dropStaged(m.entry);
      // `m` refers into `made`, so it may be popped only after dropStaged() has used its entry.
      // Files staged earlier stay in the batch.
      made.pop_back();
      break;
    }
  }
  if (made.empty()) return;
  if (v->commit() != fat::Outcome::ok) {
    // What reached the disk of it goes again, in the order that keeps the disk sound.
    for (const Made& m : made) (void)v->removeEntry(m.parent, m.entry);
    return;
  }
  // Set only after the commit succeeded; the other flags keep the value the caller gave them.
  for (const Made& m : made) taken[m.index] = true;
}

}  // namespace dk

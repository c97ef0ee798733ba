/*
 * Simulates DOS drives in memory, with faults a test can switch on. A drive letter leads to a
 * Physical, which holds the Medium now inserted, and the medium holds a tree of Entry nodes that
 * locate walks for nearly every path operation. Open files share ownership of their Entry, so data
 * written through one is seen at once by whoever looks the path up. Scripted faults strike only in
 * reach, read, write and truncate, which ask fault; the other operations go straight to the tree
 * and mostly expect a path that the caller has already checked.
 */
#include "dk/platform/sim/sim_drives.h"

#include <algorithm>

namespace dk {

// One file or directory. Files use data and directories use children, and the directory bit in
// attributes decides which it is. Entries are shared, so one that is deleted while open lives on
// until the SimFile that refers to it is gone.
struct SimDrives::Entry {
  FcbName name{};
  std::uint8_t attributes = 0;
  SimStamp stamp{};
  std::vector<std::uint8_t> data;
  std::vector<std::shared_ptr<Entry>> children;  // directory order
  EntryKind kind = EntryKind::ordinary;
  std::shared_ptr<const SimListing> script;       // of a directory, when a test scripted its listing

  [[nodiscard]] bool isDirectory() const { return (attributes & attribute::directory) != 0; }
  // Names are compared as FCB names, so the caller converts with toFcbName first. A linear search
  // is enough, and it leaves children in the order a listing must show.
  [[nodiscard]] std::shared_ptr<Entry> child(const FcbName& wanted) const {
    for (const auto& c : children)
      if (c->name == wanted) return c;
    return nullptr;
  }
};

// What an exchange of diskettes replaces: the tree and the label. Faults and write protection
// belong to Physical and stay with the drive.
struct SimDrives::Medium {
  std::shared_ptr<Entry> root = makeRoot();
  // The root carries the directory bit like any other directory; without it names and list would
  // turn the root down as a file.
  static std::shared_ptr<Entry> makeRoot() {
    auto root = std::make_shared<Entry>();
    root->attributes = attribute::directory;
    return root;
  }
  std::string label;
};

// The drive behind one letter, or behind both letters of a shared diskette drive. In the second
// case both map entries point to the same object, so medium, faults and active letter are common
// to them.
struct SimDrives::Physical {
  SimDriveSpec spec;
  std::shared_ptr<Medium> medium = std::make_shared<Medium>();
  bool present = true;
  bool write_protected = false;
  std::uint8_t read_code = 0;
  // Above zero, the number of reads still to fail; below zero, reads fail until the count is set
  // again; zero means no fault. write_faults works the same way.
  int read_faults = 0;
  std::uint8_t write_code = 0;
  int write_faults = 0;
  std::vector<DriveNumber> letters;
  DriveNumber active = 0;
};

// Each open has its own position, but files opened on the same path share one Entry. A null entry
// marks a device, and read, write and seek test for that before they touch any data.
struct SimDrives::SimFile : DriveFile {
  std::shared_ptr<Entry> entry;  // null for a device
  DriveNumber drive = 0;
  std::uint64_t position = 0;
  bool swallows = false;  // NUL and CON: take everything, give nothing
};

namespace {

// Rounds up to whole clusters: with 1024-byte clusters, 1025 bytes take 2 and an empty file takes
// 0. The cluster size must not be zero.
std::uint64_t clusters(std::uint64_t bytes, std::uint64_t cluster) { return (bytes + cluster - 1) / cluster; }

std::uint64_t clusterSize(const SimDriveSpec& spec) { return std::uint64_t{spec.bytes_per_sector} * spec.sectors_per_cluster; }

OsServices::FileTime timeOf(SimStamp stamp) { return {stamp.time, stamp.date}; }

}  // namespace

SimDrives::SimDrives(std::function<SimStamp()> clock) : clock_(std::move(clock)) {}

SimDrives::~SimDrives() = default;

// Answers null for a letter that was not added. The building and fault calls test for that; many
// of the drive operations below dereference the result and so need a known drive.
SimDrives::Physical* SimDrives::physical(DriveNumber drive) const {
  auto it = drives_.find(drive);
  return it == drives_.end() ? nullptr : it->second.get();
}

// --- Building ----------------------------------------------------------------

void SimDrives::addDrive(DriveNumber drive, SimDriveSpec spec) {
  auto p = std::make_shared<Physical>();
  p->spec = spec;
  p->medium->label = spec.label;
  p->letters = {drive};
  p->active = drive;
  // Adding a letter a second time puts a new drive in its place, with an empty medium and no
  // faults.
  drives_[drive] = p;
}

void SimDrives::addSharedDiskette(DriveNumber first, DriveNumber second, SimDriveSpec spec) {
  addDrive(first, spec);
  drives_[first]->letters.push_back(second);
  // Both letters now lead to the same Physical. The first one stays active until fault or
  // setLogicalDriveMap changes it.
  drives_[second] = drives_[first];
}

SimDrives::Located SimDrives::locate(const ResolvedPath& path) const {
  Located out;
  Physical* p = physical(path.drive);
  if (p == nullptr) return {dos_error::invalid_drive, nullptr, nullptr};
  auto directory = p->medium->root;
  // The root has no component to look up, so it is answered here. The code below relies on at
  // least one component when it calls back().
  if (path.isRoot()) return {dos_error::none, nullptr, directory};
  // Walks all components but the last: for three components it enters two directories. Writing i +
  // 1 < size avoids subtracting from an unsigned size.
  for (std::size_t i = 0; i + 1 < path.components.size(); ++i) {
    auto name = toFcbName(path.components[i]);
    auto next = name ? directory->child(*name) : nullptr;
    if (next == nullptr || !next->isDirectory()) return {dos_error::path_not_found, nullptr, nullptr};
    directory = next;
  }
  out.parent = directory;
  // A missing last component is not an error: parent is set and entry is null, which is how create
  // and replace learn where to put a new entry. A name that does not fit the FCB form also ends up
  // as a null entry.
  auto name = toFcbName(path.components.back());
  out.entry = name ? directory->child(*name) : nullptr;
  return out;
}

// Like locate, but creates each directory that is missing and goes through the last component too.
// It answers null when a name does not convert or a file stands in the way; directories made
// before that point remain.
std::shared_ptr<SimDrives::Entry> SimDrives::ensureDirectories(const ResolvedPath& path) {
  Physical* p = physical(path.drive);
  if (p == nullptr) return nullptr;
  auto directory = p->medium->root;
  for (const auto& component : path.components) {
    auto name = toFcbName(component);
    if (!name) return nullptr;
    auto next = directory->child(*name);
    if (next == nullptr) {
      next = std::make_shared<Entry>();
      next->name = *name;
      next->attributes = attribute::directory;
      directory->children.push_back(next);
    }
    if (!next->isDirectory()) return nullptr;
    directory = next;
  }
  return directory;
}

void SimDrives::addFile(const ResolvedPath& path, std::string_view content, std::uint8_t attributes, SimStamp stamp) {
  if (path.isRoot()) return;
  auto directory = ensureDirectories(path.parent());
  auto name = toFcbName(path.lastComponent());
  if (directory == nullptr || !name) return;
  auto entry = directory->child(*name);
  if (entry == nullptr) {
    entry = std::make_shared<Entry>();
    entry->name = *name;
    directory->children.push_back(entry);
  }
  // The directory and volume label bits are masked out, so what is added here is a plain file
  // whatever attributes the test passes.
  entry->attributes = static_cast<std::uint8_t>(attributes & ~(attribute::directory | attribute::volume_label));
  entry->stamp = stamp;
  entry->data.assign(content.begin(), content.end());
}

void SimDrives::addDirectory(const ResolvedPath& path, std::uint8_t attributes, SimStamp stamp) {
  auto directory = ensureDirectories(path);
  if (directory == nullptr || path.isRoot()) return;
  directory->attributes = static_cast<std::uint8_t>((attributes & 0x27) | attribute::directory);
  directory->stamp = stamp;
}

std::optional<std::string> SimDrives::contentOf(const ResolvedPath& path) const {
  // An unknown drive, a missing directory and a missing file all give a null entry, so one test
  // covers them. Since fault is not asked, a test can look at the content of an ejected medium
  // without using up a scripted fault.
  auto entry = locate(path).entry;
  if (entry == nullptr || entry->isDirectory()) return std::nullopt;
  return std::string(entry->data.begin(), entry->data.end());
}

std::optional<std::uint8_t> SimDrives::attributesOf(const ResolvedPath& path) const {
  auto entry = locate(path).entry;
  if (entry == nullptr) return std::nullopt;
  return entry->attributes;
}

std::optional<SimStamp> SimDrives::stampOf(const ResolvedPath& path) const {
  auto entry = locate(path).entry;
  if (entry == nullptr) return std::nullopt;
  return entry->stamp;
}

std::vector<std::string> SimDrives::names(const ResolvedPath& directory) const {
  std::vector<std::string> out;
  auto entry = locate(directory).entry;
  if (entry == nullptr || !entry->isDirectory()) return out;
  for (const auto& child : entry->children) out.push_back(fromFcbName(child->name));
  return out;
}

// --- Media and faults --------------------------------------------------------

void SimDrives::ejectMedium(DriveNumber drive) {
  // Only the flag changes. The medium stays attached, and insertMedium without blank brings the
  // same tree back.
  if (Physical* p = physical(drive)) p->present = false;
}

std::vector<DriveNumber> SimDrives::insertMedium(DriveNumber drive, bool blank) {
  Physical* p = physical(drive);
  if (p == nullptr) return {};
  // A blank medium means an empty root and no label. Files still open keep the old entries alive
  // through their own pointers.
  if (blank) p->medium = std::make_shared<Medium>();
  p->present = true;
  // All letters of the drive are returned, since a change of medium concerns both letters of a
  // shared diskette drive.
  return p->letters;
}

void SimDrives::setWriteProtected(DriveNumber drive, bool on) {
  if (Physical* p = physical(drive)) p->write_protected = on;
}

void SimDrives::failReads(DriveNumber drive, std::uint8_t code, int times) {
  if (Physical* p = physical(drive)) {
    p->read_code = code;
    p->read_faults = times;
  }
}

void SimDrives::failWrites(DriveNumber drive, std::uint8_t code, int times) {
  if (Physical* p = physical(drive)) {
    p->write_code = code;
    p->write_faults = times;
  }
}

// Also puts the medium back and lifts write protection, not just the counted faults. The fault
// codes stay but have no effect while the counts are zero.
void SimDrives::clearFaults(DriveNumber drive) {
  if (Physical* p = physical(drive)) {
    p->read_faults = 0;
    p->write_faults = 0;
    p->write_protected = false;
    p->present = true;
  }
}

void SimDrives::setHeldElsewhere(const std::string& canonicalPath, bool on) {
  // Erasing first keeps a path in the list at most once, so switching it on twice still needs only
  // one switching off.
  std::erase(held_elsewhere_, canonicalPath);
  if (on) held_elsewhere_.push_back(canonicalPath);
}

DriveAnswer SimDrives::fault(DriveNumber drive, bool writing) {
  Physical* p = physical(drive);
  if (p == nullptr) return DriveAnswer::failed(dos_error::invalid_drive);
  // The other letter of a shared diskette drive: DOS itself asks for the
  // diskette (what the diskette check of DK exists to prevent).
  if (p->letters.size() > 1 && p->active != drive) {
    // Making this letter active means that further access through it is not counted; going back to
    // the other letter is counted again.
    ++dos_diskette_prompts_;
    p->active = drive;
  }
  // The order matters: a missing medium or write protection answers before the counted faults, so
  // such a failure does not use one up.
  if (!p->present) return DriveAnswer::hardware(critical_code::not_ready);
  if (writing && p->write_protected) return DriveAnswer::hardware(critical_code::write_protected);
  if (!writing && p->read_faults != 0) {
    // Only a positive count goes down. With times 2, two reads fail and the third works; with -1
    // the count never reaches zero, and reads fail until clearFaults or a new failReads.
    if (p->read_faults > 0) --p->read_faults;
    return DriveAnswer::hardware(p->read_code);
  }
  if (writing && p->write_faults != 0) {
    if (p->write_faults > 0) --p->write_faults;
    return DriveAnswer::hardware(p->write_code);
  }
  return DriveAnswer::fine();
}

// --- Drives ------------------------------------------------------------------

OsServices::DriveKind SimDrives::driveKind(DriveNumber drive) { return physical(drive)->spec.kind; }

// A check through here uses up a counted fault like a real access. After failReads with times 1, a
// reach for reading takes the failure and the read that follows succeeds.
DriveAnswer SimDrives::reach(DriveNumber drive, bool writing) { return fault(drive, writing); }

std::uint64_t SimDrives::freeBytes(const Physical& p) const {
  std::uint64_t cluster = clusterSize(p.spec);
  std::uint64_t total = p.spec.capacity / cluster;
  std::uint64_t used = 0;
  // Walks the tree with a list of its own instead of recursion. Each directory below the root
  // costs one cluster and each file its rounded-up size; the root itself costs nothing.
  std::vector<const Entry*> pending{p.medium->root.get()};
  while (!pending.empty()) {
    const Entry* e = pending.back();
    pending.pop_back();
    for (const auto& child : e->children) {
      used += child->isDirectory() ? 1 : clusters(child->data.size(), cluster);
      if (child->isDirectory()) pending.push_back(child.get());
    }
  }
  // addFile does not check for space, so a test can fill a drive beyond its capacity. The
  // comparison then gives 0 where the unsigned subtraction would wrap to a huge number.
  return used >= total ? 0 : (total - used) * cluster;
}

DosResult<FreeSpace> SimDrives::freeSpace(DriveNumber drive) {
  const Physical& p = *physical(drive);
  std::uint64_t cluster = clusterSize(p.spec);
  FreeSpace out;
  out.sectors_per_cluster = p.spec.sectors_per_cluster;
  out.bytes_per_sector = p.spec.bytes_per_sector;
  out.total_clusters = static_cast<std::uint32_t>(p.spec.capacity / cluster);
  // freeBytes is a multiple of the cluster size, so this division loses nothing.
  out.free_clusters = static_cast<std::uint32_t>(freeBytes(p) / cluster);
  return {dos_error::none, out};
}

std::string SimDrives::label(DriveNumber drive) { return physical(drive)->medium->label; }

DosError SimDrives::setLabel(DriveNumber drive, std::string_view label) {
  physical(drive)->medium->label = std::string(label);
  return dos_error::none;
}

std::uint8_t SimDrives::logicalDriveMap(DriveNumber drive) {
  const Physical& p = *physical(drive);
  // Zero stands for a drive with a single letter. Otherwise the active letter is counted from one,
  // so active drive 1 is answered as 2.
  return p.letters.size() < 2 ? 0 : static_cast<std::uint8_t>(p.active + 1);
}

void SimDrives::setLogicalDriveMap(DriveNumber drive) {
  Physical& p = *physical(drive);
  // Changes the active letter without counting a prompt, so an access through that letter then
  // passes fault quietly.
  if (p.letters.size() > 1) p.active = drive;
}

bool SimDrives::sameDirectory(const ResolvedPath& a, const ResolvedPath& b) {
  // Comparing the Physical objects instead of the letters makes the same path on both letters of a
  // shared diskette drive count as one directory.
  return physical(a.drive) == physical(b.drive) && a.components == b.components;
}

// --- Entries ---------------------------------------------------------------------

void SimDrives::setEntryKind(const ResolvedPath& path, EntryKind kind) {
  auto located = locate(path);
  if (located.entry != nullptr) located.entry->kind = kind;
}

DosResult<EntryStatus> SimDrives::status(const ResolvedPath& path) {
  auto located = locate(path);
  if (located.error) return DosResult<EntryStatus>::failure(located.error);
  EntryStatus out;
  // A missing entry in an existing directory is a success with exists left unset. Only a bad drive
  // or a missing directory on the way is a failure.
  if (located.entry == nullptr) return {dos_error::none, out};
  out.exists = true;
  out.link = located.entry->kind == EntryKind::link;
  out.special = located.entry->kind == EntryKind::special;
  out.directory = located.entry->isDirectory();
  out.read_only = (located.entry->attributes & attribute::read_only) != 0;
  return {dos_error::none, out};
}

DriveAnswer SimDrives::list(const ResolvedPath& directory, const FcbName& /*pattern*/, EntrySink& sink) {
  auto located = locate(directory);
  if (located.error || located.entry == nullptr || !located.entry->isDirectory())
    return DriveAnswer::failed(dos_error::path_not_found);
  const Entry& listed = *located.entry;
  // The count covers the children only. Scripted dot entries and a listing that breaks off are not
  // reckoned in. The pattern is not applied either: the sink is offered all children.
  sink.expect(listed.children.size());
  if (listed.script == nullptr) {
    for (const auto& child : listed.children)
      sink.take({child->name, child->attributes, timeOf(child->stamp), child->data.size()});
    return DriveAnswer::fine();
  }
  const SimListing& script = *listed.script;
  std::size_t handed = 0;
  auto hand = [&](const DirectoryEntry& entry) {
    // Dot entries count towards the limit as well. With a limit of 2, one dot entry at the front
    // and three children, the sink gets the dot entry and the first child, and the second child is
    // refused.
    if (script.break_off && handed == script.break_off->entries) return false;
    sink.take(entry);
    ++handed;
    return true;
  };
  // Hands over the dot entries placed before the child with this index. Several with the same
  // index come in their scripted order, and false means that the listing broke off.
  auto dotsBefore = [&](std::size_t index) {
    if (!script.dots) return true;
    for (const SimDotEntry& dot : *script.dots)
      if (dot.before == index && !hand({dotEntryName(dot.parent), dot.attributes, timeOf(dot.stamp), 0})) return false;
    return true;
  };
  bool complete = true;
  for (std::size_t i = 0; complete && i < listed.children.size(); ++i) {
    const Entry& child = *listed.children[i];
    complete = dotsBefore(i) && hand({child.name, child.attributes, timeOf(child.stamp), child.data.size()});
  }
  // An index equal to the number of children means after the last one: with three children, a dot
  // entry with before 3 is handed over here.
  if (complete) complete = dotsBefore(listed.children.size());
  // complete turns false only when hand refuses an entry, and that needs break_off to be set, so
  // reading its error here is valid.
  return complete ? DriveAnswer::fine() : DriveAnswer::failed(script.break_off->error);
}

bool SimDrives::listsDotEntries(const ResolvedPath& directory) {
  auto entry = locate(directory).entry;
  return entry != nullptr && entry->script != nullptr && entry->script->dots.has_value();
}

void SimDrives::scriptListing(const ResolvedPath& directory, SimListing script) {
  // Creates the directory if it is missing, and replaces an earlier script. The children stay as
  // they are; list merely weaves the script into them.
  if (auto entry = ensureDirectories(directory)) entry->script = std::make_shared<const SimListing>(std::move(script));
}

OsServices::FileTime SimDrives::directoryStamp(const ResolvedPath& directory) {
  auto entry = locate(directory).entry;
  return entry == nullptr ? OsServices::FileTime{} : timeOf(entry->stamp);
}

DosResult<std::uint8_t> SimDrives::attributes(const ResolvedPath& path) {
  return {dos_error::none, locate(path).entry->attributes};
}

DriveAnswer SimDrives::setAttributes(const ResolvedPath& path, std::uint8_t attributes) {
  auto entry = locate(path).entry;
  // The directory bit is carried over from the entry, so this call cannot turn a file into a
  // directory or the reverse.
  entry->attributes = static_cast<std::uint8_t>((attributes & 0x27) | (entry->attributes & attribute::directory));
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::makeDirectory(const ResolvedPath& path) {
  // A directory takes a whole cluster, and free space comes in whole clusters, so anything above
  // zero is enough. A full medium is reported as access denied.
  if (freeBytes(*physical(path.drive)) == 0) return DriveAnswer::failed(dos_error::access_denied);
  auto entry = std::make_shared<Entry>();
  entry->name = *toFcbName(path.lastComponent());
  entry->attributes = attribute::directory;
  entry->stamp = clock_();
  locate(path).parent->children.push_back(entry);
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::removeDirectory(const ResolvedPath& path) {
  auto located = locate(path);
  // A directory that still has children, or is marked read-only, is refused and left unchanged.
  if (!located.entry->children.empty() || (located.entry->attributes & attribute::read_only) != 0)
    return DriveAnswer::failed(dos_error::access_denied);
  std::erase(located.parent->children, located.entry);
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::deleteFile(const ResolvedPath& path) {
  auto located = locate(path);
  if (located.entry == nullptr) return DriveAnswer::failed(dos_error::file_not_found);
  std::erase(located.parent->children, located.entry);
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::rename(const ResolvedPath& from, const ResolvedPath& to) {
  auto old_place = locate(from);
  auto new_place = locate(to);
  old_place.entry->name = *toFcbName(to.lastComponent());
  // A rename within one directory keeps the entry's place in the listing; a move to another
  // directory puts it at the end there. The source must exist, and so must the directory of the
  // target.
  if (old_place.parent != new_place.parent) {
    std::erase(old_place.parent->children, old_place.entry);
    new_place.parent->children.push_back(old_place.entry);
  }
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::replace(const ResolvedPath& temporary, const ResolvedPath& target) {
  auto fresh = locate(temporary);
  auto old = locate(target);
  // Both paths may lead to the same entry, for instance through the two letters of a shared drive.
  // Going on would erase the file and then move its data onto itself.
  if (old.entry == fresh.entry) return DriveAnswer::failed(dos_error::access_denied);
  std::erase(fresh.parent->children, fresh.entry);
  if (old.entry != nullptr) {
    // An existing target keeps its own entry, and with it its name, attributes and place in the
    // directory; only data and stamp come from the temporary file. Without a target, the temporary
    // entry itself is renamed and moved.
    old.entry->data = std::move(fresh.entry->data);
    old.entry->stamp = fresh.entry->stamp;
  } else {
    fresh.entry->name = *toFcbName(target.lastComponent());
    old.parent->children.push_back(fresh.entry);
  }
  return DriveAnswer::fine();
}

// --- Files -------------------------------------------------------------------------

DriveAnswer SimDrives::open(const ResolvedPath& path, OpenAccess /*access*/, std::unique_ptr<DriveFile>& file) {
  auto opened = std::make_unique<SimFile>();
  // The path must exist, because a SimFile with a null entry is treated as a device. Position
  // starts at 0.
  opened->entry = locate(path).entry;
  opened->drive = path.drive;
  file = std::move(opened);
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::create(const ResolvedPath& path, std::uint8_t attributes, bool /*mustBeNew*/, bool /*existed*/,
                              std::unique_ptr<DriveFile>& file) {
  auto located = locate(path);
  auto entry = located.entry;
  if (entry == nullptr) {
    entry = std::make_shared<Entry>();
    entry->name = *toFcbName(path.lastComponent());
    located.parent->children.push_back(entry);
  }
  // An existing file is emptied in place, so it keeps its place in the directory, and other open
  // files on it see it empty too. No check for space is needed, as an empty file takes no cluster.
  entry->data.clear();
  entry->attributes = attributes;
  entry->stamp = clock_();
  auto opened = std::make_unique<SimFile>();
  opened->entry = entry;
  opened->drive = path.drive;
  file = std::move(opened);
  return DriveAnswer::fine();
}

bool SimDrives::heldElsewhere(const ResolvedPath& path) {
  return std::find(held_elsewhere_.begin(), held_elsewhere_.end(), path.canonical()) != held_elsewhere_.end();
}

std::unique_ptr<DriveFile> SimDrives::openDevice(const std::string& device) {
  auto opened = std::make_unique<SimFile>();
  // The devices other than NUL and CON are never ready.
  opened->swallows = device == "NUL" || device == "CON";
  return opened;
}

DriveAnswer SimDrives::read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) {
  auto& f = static_cast<SimFile&>(file);
  if (f.entry == nullptr) return f.swallows ? DriveAnswer::fine() : DriveAnswer::hardware(critical_code::not_ready);
  // The fault is asked before anything moves, so a failed read leaves position and moved as they
  // were and can be repeated.
  if (DriveAnswer answer = fault(f.drive, false); !answer.ok()) return answer;
  const auto& data = f.entry->data;
  // At or past the end, moved is not written, so the caller must have set it to 0. The test also
  // keeps the subtraction below from wrapping after a seek beyond the end.
  if (f.position >= data.size()) return DriveAnswer::fine();
  moved = std::min<std::size_t>(buffer.size(), data.size() - f.position);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(f.position), moved, buffer.begin());
  f.position += moved;
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) {
  auto& f = static_cast<SimFile&>(file);
  if (f.entry == nullptr) {
    if (!f.swallows) return DriveAnswer::hardware(critical_code::not_ready);
    moved = buffer.size();
    return DriveAnswer::fine();
  }
  if (DriveAnswer answer = fault(f.drive, true); !answer.ok()) return answer;
  auto& data = f.entry->data;
  const Physical& p = *physical(f.drive);
  std::uint64_t cluster = clusterSize(p.spec);
  // The file can grow into the clusters it already owns plus the free ones. With 1024-byte
  // clusters, a file of 1500 bytes owns 2048; with 1024 free, room is 3072, and writing 2000 bytes
  // at position 1500 moves only 1572.
  std::uint64_t room = clusters(data.size(), cluster) * cluster + freeBytes(p);
  std::size_t count = buffer.size();
  if (f.position + buffer.size() > room) count = f.position >= room ? 0 : static_cast<std::size_t>(room - f.position);
  if (count > 0) {
    // If a seek went past the end, the gap up to position is filled with zeros.
    if (data.size() < f.position + count) data.resize(f.position + count);
    std::copy_n(buffer.begin(), count, data.begin() + static_cast<std::ptrdiff_t>(f.position));
    f.position += count;
  }
  // A full medium is not an error here: the answer is fine, and the caller must compare moved with
  // the size it asked for.
  moved = count;
  return DriveAnswer::fine();
}

DriveAnswer SimDrives::truncate(DriveFile& file) {
  auto& f = static_cast<SimFile&>(file);
  if (DriveAnswer answer = fault(f.drive, true); !answer.ok()) return answer;
  // The file ends at the current position afterwards, so the caller seeks first. A position past
  // the end lengthens the file with zeros.
  f.entry->data.resize(f.position);
  return DriveAnswer::fine();
}

DosResult<std::uint64_t> SimDrives::seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) {
  auto& f = static_cast<SimFile&>(file);
  if (f.entry == nullptr) return {dos_error::none, 0};
  std::int64_t base = 0;
  if (origin == SeekOrigin::current) base = static_cast<std::int64_t>(f.position);
  if (origin == SeekOrigin::end) base = static_cast<std::int64_t>(f.entry->data.size());
  // The sum is signed so that offsets can be negative: -10 from the end of a 100-byte file gives
  // 90. A target below zero fails and leaves the position alone, while one past the end is
  // accepted.
  std::int64_t target = base + offset;
  if (target < 0) return DosResult<std::uint64_t>::failure(dos_error::invalid_function);
  f.position = static_cast<std::uint64_t>(target);
  return {dos_error::none, f.position};
}

OsServices::FileTime SimDrives::fileTime(DriveFile& file) { return timeOf(static_cast<SimFile&>(file).entry->stamp); }

void SimDrives::setFileTime(DriveFile& file, OsServices::FileTime stamp) {
  static_cast<SimFile&>(file).entry->stamp = {stamp.time, stamp.date};
}

void SimDrives::closing(DriveFile& file, bool written) {
  // The archive bit marks a file as changed, and only if something was written. The stamp is not
  // touched here or in write; setFileTime sets it.
  if (written) static_cast<SimFile&>(file).entry->attributes |= attribute::archive;
}

OsServices::FileTime SimDrives::now() { return timeOf(clock_()); }

}  // namespace dk

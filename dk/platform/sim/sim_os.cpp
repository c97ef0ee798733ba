#include "dk/platform/sim/sim_os.h"

#include <algorithm>
#include <cstring>

#include "dk/core/dos_names.h"

namespace dk {

struct SimOs::Entry {
  FcbName name{};
  std::uint8_t attributes = 0;
  SimStamp stamp{};
  std::vector<std::uint8_t> data;
  std::vector<std::shared_ptr<Entry>> children;  // directory order

  [[nodiscard]] bool isDirectory() const { return (attributes & attribute::directory) != 0; }
  [[nodiscard]] std::shared_ptr<Entry> child(const FcbName& wanted) const {
    for (const auto& c : children)
      if (c->name == wanted) return c;
    return nullptr;
  }
};

struct SimOs::Medium {
  std::shared_ptr<Entry> root = makeRoot();
  static std::shared_ptr<Entry> makeRoot() {
    auto root = std::make_shared<Entry>();
    root->attributes = attribute::directory;
    return root;
  }
  std::string label;
};

struct SimOs::Physical {
  SimDriveSpec spec;
  std::shared_ptr<Medium> medium = std::make_shared<Medium>();
  bool present = true;
  bool write_protected = false;
  std::uint8_t read_code = 0;
  int read_faults = 0;
  std::uint8_t write_code = 0;
  int write_faults = 0;
  std::vector<DriveNumber> letters;
  DriveNumber active = 0;
};

struct SimOs::OpenFile {
  std::shared_ptr<Entry> entry;  // null for a device
  DriveNumber drive = 0;
  std::uint64_t position = 0;
  OpenAccess access = OpenAccess::read_only;
  std::string device;  // "NUL", "CON", "PRN", ... for devices
  bool written = false;
};

struct SimOs::Located {
  DosError error = dos_error::none;
  std::shared_ptr<Entry> parent;
  std::shared_ptr<Entry> entry;  // null when the last component does not exist
};

namespace {

constexpr FileHandle first_file_handle = 5;
constexpr FileHandle handle_limit = 20;

std::uint64_t clusters(std::uint64_t bytes, std::uint64_t cluster) { return (bytes + cluster - 1) / cluster; }

DriveNumber numberOf(char letter) { return static_cast<DriveNumber>(dosUpperCase(static_cast<std::uint8_t>(letter)) - 'A'); }

FcbName labelName(std::string_view label) {
  FcbName out;
  out.fill(' ');
  for (std::size_t i = 0; i < label.size() && i < out.size(); ++i) out[i] = label[i];
  return out;
}

std::string labelText(std::string_view label) {
  std::string name(label);
  if (name.size() > 8) name.insert(8, ".");
  return name;
}

}  // namespace

SimOs::SimOs() {
  addDrive('C', SimDriveSpec{OsServices::DriveKind::fixed, 32u << 20, 512, 4, "SIMDISK"});
  boot();
}

SimOs::~SimOs() = default;

SimDriveSpec SimOs::diskette() { return {OsServices::DriveKind::removable, 1474560, 512, 1, ""}; }

void SimOs::boot() {
  memory_.bootStandardDos(layout_, environment_);
  memory_.loadProgram(program_path_, environment_, command_tail_);
}

void SimOs::setEnvironment(std::vector<std::string> variables, std::string programPath) {
  environment_ = std::move(variables);
  program_path_ = std::move(programPath);
  boot();
}

void SimOs::setCommandTail(std::string tail) {
  command_tail_ = std::move(tail);
  boot();
}

void SimOs::setMemoryLayout(MemoryLayout layout) {
  layout_ = layout;
  boot();
}

void SimOs::setVersion(DosVersion version, DosVersion trueVersion) {
  version_ = version;
  true_version_ = trueVersion;
}

void SimOs::addDrive(char letter, SimDriveSpec spec) {
  auto physical = std::make_shared<Physical>();
  physical->spec = spec;
  physical->medium->label = spec.label;
  physical->letters = {numberOf(letter)};
  physical->active = numberOf(letter);
  drives_[numberOf(letter)] = Drive{spec, physical, ""};
}

void SimOs::addSharedDiskette(char first, char second, SimDriveSpec spec) {
  addDrive(first, spec);
  auto physical = drives_[numberOf(first)].physical;
  physical->letters.push_back(numberOf(second));
  drives_[numberOf(second)] = Drive{spec, physical, ""};
}

SimOs::Drive* SimOs::drive(DriveNumber number) {
  auto it = drives_.find(number);
  return it == drives_.end() ? nullptr : &it->second;
}

const SimOs::Drive* SimOs::drive(DriveNumber number) const {
  auto it = drives_.find(number);
  return it == drives_.end() ? nullptr : &it->second;
}

DosResult<ResolvedPath> SimOs::resolve(std::string_view path, bool wildcards) const {
  auto resolved = resolveDosPath(
      path, current_drive_,
      [&](DriveNumber number) {
        const Drive* d = drive(number);
        return d == nullptr ? std::string{} : d->current_directory;
      },
      wildcards);
  if (resolved.ok() && drive(resolved.value.drive) == nullptr) return DosResult<ResolvedPath>::failure(dos_error::invalid_drive);
  return resolved;
}

DosError SimOs::access(DriveNumber number, bool writing) {
  Drive* d = drive(number);
  if (d == nullptr) return dos_error::invalid_drive;
  Physical& p = *d->physical;
  if (p.letters.size() > 1 && p.active != number) {
    ++dos_diskette_prompts_;
    p.active = number;
  }
  for (;;) {
    std::optional<std::uint8_t> code;
    if (!p.present) {
      code = critical_code::not_ready;
    } else if (writing && p.write_protected) {
      code = critical_code::write_protected;
    } else if (!writing && p.read_faults != 0) {
      code = p.read_code;
      if (p.read_faults > 0) --p.read_faults;
    } else if (writing && p.write_faults != 0) {
      code = p.write_code;
      if (p.write_faults > 0) --p.write_faults;
    }
    if (!code) return dos_error::none;
    CriticalError error;
    error.drive = number;
    error.writing = writing;
    error.error_code = *code;
    critical_errors_.push_back(error);
    if (raiseCriticalError(error) == CriticalAnswer::fail) return dos_error::critical_error_failed;
  }
}

SimOs::Located SimOs::locate(const ResolvedPath& path) const {
  Located out;
  const Drive* d = drive(path.drive);
  if (d == nullptr) return {dos_error::invalid_drive, nullptr, nullptr};
  auto directory = d->physical->medium->root;
  if (path.isRoot()) return {dos_error::none, nullptr, directory};
  for (std::size_t i = 0; i + 1 < path.components.size(); ++i) {
    auto name = toFcbName(path.components[i]);
    auto next = name ? directory->child(*name) : nullptr;
    if (next == nullptr || !next->isDirectory()) return {dos_error::path_not_found, nullptr, nullptr};
    directory = next;
  }
  out.parent = directory;
  auto name = toFcbName(path.components.back());
  out.entry = name ? directory->child(*name) : nullptr;
  return out;
}

std::shared_ptr<SimOs::Entry> SimOs::ensureDirectories(const ResolvedPath& path) {
  Drive* d = drive(path.drive);
  if (d == nullptr) return nullptr;
  auto directory = d->physical->medium->root;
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

SimStamp SimOs::now() const {
  TimeOfDay t = time_source_ ? time_source_() : time_;
  int year = std::clamp<int>(date_.year, 1980, 2107);
  return {static_cast<std::uint16_t>(t.hours << 11 | t.minutes << 5 | t.seconds / 2),
          static_cast<std::uint16_t>((year - 1980) << 9 | date_.month << 5 | date_.day)};
}

// --- Building ----------------------------------------------------------------

void SimOs::addFile(std::string_view path, std::string_view content, std::uint8_t attributes, SimStamp stamp) {
  auto resolved = resolveDosPathFrom(path, driveOfPath(path, current_drive_).value, "", false);
  if (!resolved.ok() || resolved.value.isRoot()) return;
  auto directory = ensureDirectories(resolved.value.parent());
  auto name = toFcbName(resolved.value.lastComponent());
  if (directory == nullptr || !name) return;
  auto entry = directory->child(*name);
  if (entry == nullptr) {
    entry = std::make_shared<Entry>();
    entry->name = *name;
    directory->children.push_back(entry);
  }
  entry->attributes = static_cast<std::uint8_t>(attributes & ~(attribute::directory | attribute::volume_label));
  entry->stamp = stamp;
  entry->data.assign(content.begin(), content.end());
}

void SimOs::addDirectory(std::string_view path, std::uint8_t attributes, SimStamp stamp) {
  auto resolved = resolveDosPathFrom(path, driveOfPath(path, current_drive_).value, "", false);
  if (!resolved.ok()) return;
  auto directory = ensureDirectories(resolved.value);
  if (directory == nullptr || resolved.value.isRoot()) return;
  directory->attributes = static_cast<std::uint8_t>((attributes & 0x27) | attribute::directory);
  directory->stamp = stamp;
}

bool SimOs::exists(std::string_view path) const {
  auto resolved = resolve(path);
  return resolved.ok() && locate(resolved.value).entry != nullptr;
}

std::optional<std::string> SimOs::fileContent(std::string_view path) const {
  auto resolved = resolve(path);
  if (!resolved.ok()) return std::nullopt;
  auto entry = locate(resolved.value).entry;
  if (entry == nullptr || entry->isDirectory()) return std::nullopt;
  return std::string(entry->data.begin(), entry->data.end());
}

std::optional<std::uint8_t> SimOs::attributesOf(std::string_view path) const {
  auto resolved = resolve(path);
  if (!resolved.ok()) return std::nullopt;
  auto entry = locate(resolved.value).entry;
  if (entry == nullptr) return std::nullopt;
  return entry->attributes;
}

std::optional<SimStamp> SimOs::stampOf(std::string_view path) const {
  auto resolved = resolve(path);
  if (!resolved.ok()) return std::nullopt;
  auto entry = locate(resolved.value).entry;
  if (entry == nullptr) return std::nullopt;
  return entry->stamp;
}

std::vector<std::string> SimOs::listDirectory(std::string_view path) const {
  std::vector<std::string> out;
  auto resolved = resolve(path);
  if (!resolved.ok()) return out;
  auto entry = locate(resolved.value).entry;
  if (entry == nullptr || !entry->isDirectory()) return out;
  for (const auto& child : entry->children) out.push_back(fromFcbName(child->name));
  return out;
}

void SimOs::ejectMedium(char letter) {
  if (Drive* d = drive(numberOf(letter))) d->physical->present = false;
}

void SimOs::insertMedium(char letter, bool blank) {
  Drive* d = drive(numberOf(letter));
  if (d == nullptr) return;
  if (blank) d->physical->medium = std::make_shared<Medium>();
  d->physical->present = true;
  for (DriveNumber shared : d->physical->letters) drives_[shared].current_directory.clear();
}

void SimOs::setWriteProtected(char letter, bool on) {
  if (Drive* d = drive(numberOf(letter))) d->physical->write_protected = on;
}

void SimOs::failReads(char letter, std::uint8_t code, int times) {
  if (Drive* d = drive(numberOf(letter))) {
    d->physical->read_code = code;
    d->physical->read_faults = times;
  }
}

void SimOs::failWrites(char letter, std::uint8_t code, int times) {
  if (Drive* d = drive(numberOf(letter))) {
    d->physical->write_code = code;
    d->physical->write_faults = times;
  }
}

void SimOs::clearFaults(char letter) {
  if (Drive* d = drive(numberOf(letter))) {
    d->physical->read_faults = 0;
    d->physical->write_faults = 0;
    d->physical->write_protected = false;
    d->physical->present = true;
  }
}

void SimOs::setSharingViolation(std::string_view path, bool on) {
  auto resolved = resolveDosPathFrom(path, driveOfPath(path, current_drive_).value, "", false);
  if (!resolved.ok()) return;
  std::erase(shared_elsewhere_, resolved.value.canonical());
  if (on) shared_elsewhere_.push_back(resolved.value.canonical());
}

void SimOs::addProgram(std::string_view path, SimProgram program) {
  addFile(path, "MZ", attribute::archive);
  auto resolved = resolveDosPathFrom(path, driveOfPath(path, current_drive_).value, "", false);
  if (resolved.ok()) programs_[resolved.value.canonical()] = std::move(program);
}

// --- Directory search ------------------------------------------------------

DosError SimOs::findFirst(std::string_view mask, std::uint8_t attributes, FindRecord& record) {
  auto resolved = resolve(mask, true);
  if (!resolved.ok()) return resolved.error;
  const ResolvedPath& path = resolved.value;
  if (DosError e = access(path.drive, false)) return e;
  FcbName pattern = path.isRoot() ? parseFileName("*.*") : parseFileName(path.lastComponent());
  ResolvedPath directory_path = path.parent();
  auto located = locate(directory_path);
  auto directory = located.entry;
  if (located.error != dos_error::none || directory == nullptr || !directory->isDirectory())
    return dos_error::path_not_found;

  auto make = [](const FcbName& name, std::uint8_t attrs, SimStamp stamp, std::uint64_t size) {
    FindRecord r;
    r.attribute = attrs;
    r.time = stamp.time;
    r.date = stamp.date;
    r.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    auto text = fromFcbName(name);
    if (name[0] == '.') text = name[1] == '.' ? ".." : ".";
    std::memcpy(r.name.data(), text.data(), std::min<std::size_t>(text.size(), 12));
    return r;
  };
  std::vector<FindRecord> found;
  if (!path.isRoot() && !hasWildcards(pattern)) {
    if (auto device = deviceName(path.lastComponent())) {
      found.push_back(make(labelName(*device), 0x40, now(), 0));
      return searches_.start(std::move(found), record);
    }
  }
  if (attributes == attribute::volume_label) {
    const auto& label = drive(path.drive)->physical->medium->label;
    if (directory_path.isRoot() && !label.empty() && matchesPattern(pattern, labelName(label)))
      found.push_back(make(*toFcbName(labelText(label)), attribute::volume_label, {}, 0));
    return searches_.start(std::move(found), record);
  }
  const std::uint8_t special = attribute::hidden | attribute::system | attribute::directory;
  if (!directory_path.isRoot() && (attributes & attribute::directory) != 0) {
    for (bool parent : {false, true})
      if (matchesPattern(pattern, dotEntryName(parent)))
        found.push_back(make(dotEntryName(parent), attribute::directory, directory->stamp, 0));
  }
  for (const auto& child : directory->children) {
    if ((child->attributes & special & ~attributes) != 0) continue;
    if (!matchesPattern(pattern, child->name)) continue;
    found.push_back(make(child->name, child->attributes, child->stamp, child->data.size()));
  }
  return searches_.start(std::move(found), record);
}

DosError SimOs::findNext(FindRecord& record) { return searches_.next(record); }

// --- Files -----------------------------------------------------------------

DosResult<FileHandle> SimOs::openDevice(const std::string& name) {
  FileHandle handle = first_file_handle;
  while (files_.count(handle) != 0) ++handle;
  if (handle >= handle_limit) return DosResult<FileHandle>::failure(dos_error::too_many_open_files);
  auto file = std::make_unique<OpenFile>();
  file->device = name;
  files_[handle] = std::move(file);
  return {dos_error::none, handle};
}

DosResult<FileHandle> SimOs::open(std::string_view path, OpenAccess mode) {
  using Result = DosResult<FileHandle>;
  if (accessOf(mode) > 2) return Result::failure(dos_error::invalid_access);
  if (auto device = deviceName(path)) return openDevice(*device);
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = access(resolved.value.drive, false)) return Result::failure(e);
  auto located = locate(resolved.value);
  if (located.error) return Result::failure(located.error);
  if (located.entry == nullptr) return Result::failure(dos_error::file_not_found);
  if (located.entry->isDirectory() || located.parent == nullptr) return Result::failure(dos_error::access_denied);
  if (accessOf(mode) != 0 && (located.entry->attributes & attribute::read_only) != 0)
    return Result::failure(dos_error::access_denied);
  if (sharingOf(mode) != 0 && std::find(shared_elsewhere_.begin(), shared_elsewhere_.end(),
                                        resolved.value.canonical()) != shared_elsewhere_.end())
    return Result::failure(dos_error::sharing_violation);
  FileHandle handle = first_file_handle;
  while (files_.count(handle) != 0) ++handle;
  if (handle >= handle_limit) return Result::failure(dos_error::too_many_open_files);
  auto file = std::make_unique<OpenFile>();
  file->entry = located.entry;
  file->drive = resolved.value.drive;
  file->access = mode;
  files_[handle] = std::move(file);
  return {dos_error::none, handle};
}

DosResult<FileHandle> SimOs::createFile(std::string_view path, std::uint8_t attributes, bool mustBeNew) {
  using Result = DosResult<FileHandle>;
  if (auto device = deviceName(path)) return openDevice(*device);
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (resolved.value.isRoot()) return Result::failure(dos_error::access_denied);
  if ((attributes & attribute::volume_label) != 0) {
    if (resolved.value.components.size() != 1) return Result::failure(dos_error::access_denied);
    std::string label = resolved.value.components[0];
    label.erase(std::remove(label.begin(), label.end(), '.'), label.end());
    if (DosError e = setVolumeLabel(resolved.value.drive, label)) return Result::failure(e);
    return openDevice("NUL");
  }
  if (DosError e = access(resolved.value.drive, true)) return Result::failure(e);
  auto located = locate(resolved.value);
  if (located.error) return Result::failure(located.error);
  auto entry = located.entry;
  if (entry != nullptr) {
    if (mustBeNew) return Result::failure(dos_error::file_exists);
    if (entry->isDirectory() || (entry->attributes & attribute::read_only) != 0)
      return Result::failure(dos_error::access_denied);
  } else {
    entry = std::make_shared<Entry>();
    entry->name = *toFcbName(resolved.value.lastComponent());
    located.parent->children.push_back(entry);
  }
  entry->data.clear();
  entry->attributes = static_cast<std::uint8_t>((attributes & 0x27) | attribute::archive);
  entry->stamp = now();
  FileHandle handle = first_file_handle;
  while (files_.count(handle) != 0) ++handle;
  if (handle >= handle_limit) return Result::failure(dos_error::too_many_open_files);
  auto file = std::make_unique<OpenFile>();
  file->entry = entry;
  file->drive = resolved.value.drive;
  file->access = OpenAccess::read_write;
  files_[handle] = std::move(file);
  return {dos_error::none, handle};
}

DosResult<FileHandle> SimOs::create(std::string_view path, std::uint8_t attributes) {
  return createFile(path, attributes, false);
}

DosResult<FileHandle> SimOs::createNew(std::string_view path, std::uint8_t attributes) {
  return createFile(path, attributes, true);
}

DosError SimOs::close(FileHandle handle) {
  if (handle < first_file_handle) return dos_error::none;
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  if (it->second->written && it->second->entry) it->second->entry->attributes |= attribute::archive;
  files_.erase(it);
  return dos_error::none;
}

DosResult<std::size_t> SimOs::read(FileHandle handle, std::span<std::uint8_t> buffer) {
  using Result = DosResult<std::size_t>;
  if (handle < first_file_handle) return {dos_error::none, 0};
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  OpenFile& file = *it->second;
  if (!file.device.empty()) {
    if (file.device == "NUL" || file.device == "CON") return {dos_error::none, 0};
    CriticalError error;
    error.character_device = true;
    std::fill(error.device_name.begin(), error.device_name.end(), ' ');
    std::copy_n(file.device.begin(), std::min<std::size_t>(file.device.size(), 8), error.device_name.begin());
    error.error_code = critical_code::not_ready;
    critical_errors_.push_back(error);
    raiseCriticalError(error);
    return Result::failure(dos_error::critical_error_failed);
  }
  if (accessOf(file.access) == 1) return Result::failure(dos_error::access_denied);
  if (DosError e = access(file.drive, false)) return Result::failure(e);
  const auto& data = file.entry->data;
  if (file.position >= data.size()) return {dos_error::none, 0};
  std::size_t count = std::min<std::size_t>(buffer.size(), data.size() - file.position);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(file.position), count, buffer.begin());
  file.position += count;
  return {dos_error::none, count};
}

std::uint64_t SimOs::freeBytes(const Drive& d) const {
  const SimDriveSpec& spec = d.physical->spec;
  std::uint64_t cluster = std::uint64_t{spec.bytes_per_sector} * spec.sectors_per_cluster;
  std::uint64_t total = spec.capacity / cluster;
  std::uint64_t used = 0;
  std::vector<const Entry*> pending{d.physical->medium->root.get()};
  while (!pending.empty()) {
    const Entry* e = pending.back();
    pending.pop_back();
    for (const auto& child : e->children) {
      used += child->isDirectory() ? 1 : clusters(child->data.size(), cluster);
      if (child->isDirectory()) pending.push_back(child.get());
    }
  }
  return used >= total ? 0 : (total - used) * cluster;
}

DosResult<std::size_t> SimOs::write(FileHandle handle, std::span<const std::uint8_t> buffer) {
  using Result = DosResult<std::size_t>;
  if (handle < first_file_handle) return {dos_error::none, buffer.size()};
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  OpenFile& file = *it->second;
  if (!file.device.empty()) {
    if (file.device == "NUL" || file.device == "CON") return {dos_error::none, buffer.size()};
    for (;;) {
      CriticalError error;
      error.character_device = true;
      std::fill(error.device_name.begin(), error.device_name.end(), ' ');
      std::copy_n(file.device.begin(), std::min<std::size_t>(file.device.size(), 8), error.device_name.begin());
      error.writing = true;
      error.error_code = critical_code::not_ready;
      critical_errors_.push_back(error);
      if (raiseCriticalError(error) == CriticalAnswer::fail) return Result::failure(dos_error::critical_error_failed);
    }
  }
  if (accessOf(file.access) == 0) return Result::failure(dos_error::access_denied);
  if (DosError e = access(file.drive, true)) return Result::failure(e);
  auto& data = file.entry->data;
  const SimDriveSpec& spec = drives_[file.drive].physical->spec;
  std::uint64_t cluster = std::uint64_t{spec.bytes_per_sector} * spec.sectors_per_cluster;
  std::uint64_t room = clusters(data.size(), cluster) * cluster + freeBytes(drives_[file.drive]);
  std::uint64_t end = file.position + buffer.size();
  std::size_t count = buffer.size();
  if (end > room) count = file.position >= room ? 0 : static_cast<std::size_t>(room - file.position);
  if (count == 0 && buffer.empty()) {
    data.resize(file.position);
  } else if (count > 0) {
    if (data.size() < file.position + count) data.resize(file.position + count);
    std::copy_n(buffer.begin(), count, data.begin() + static_cast<std::ptrdiff_t>(file.position));
    file.position += count;
  }
  file.written = true;
  return {dos_error::none, count};
}

DosResult<std::uint64_t> SimOs::seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) {
  using Result = DosResult<std::uint64_t>;
  auto it = files_.find(handle);
  if (it == files_.end()) return Result::failure(dos_error::invalid_handle);
  OpenFile& file = *it->second;
  std::int64_t base = 0;
  if (origin == SeekOrigin::current) base = static_cast<std::int64_t>(file.position);
  if (origin == SeekOrigin::end && file.entry) base = static_cast<std::int64_t>(file.entry->data.size());
  std::int64_t target = base + offset;
  if (target < 0) return Result::failure(dos_error::invalid_function);
  file.position = static_cast<std::uint64_t>(target);
  return {dos_error::none, file.position};
}

DosError SimOs::truncate(FileHandle handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  if (!it->second->entry) return dos_error::none;
  auto result = write(handle, {});
  return result.error;
}

DosResult<OsServices::FileTime> SimOs::getFileTime(FileHandle handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return DosResult<FileTime>::failure(dos_error::invalid_handle);
  if (!it->second->entry) return {dos_error::none, {now().time, now().date}};
  return {dos_error::none, {it->second->entry->stamp.time, it->second->entry->stamp.date}};
}

DosError SimOs::setFileTime(FileHandle handle, FileTime stamp) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::invalid_handle;
  if (it->second->entry) it->second->entry->stamp = {stamp.time, stamp.date};
  return dos_error::none;
}

DosResult<std::uint16_t> SimOs::deviceInformation(FileHandle handle) {
  if (handle < first_file_handle) return {dos_error::none, 0x80D3};
  auto it = files_.find(handle);
  if (it == files_.end()) return DosResult<std::uint16_t>::failure(dos_error::invalid_handle);
  const OpenFile& file = *it->second;
  if (file.device == "NUL") return {dos_error::none, 0x8084};
  if (file.device == "CON") return {dos_error::none, 0x80D3};
  if (!file.device.empty()) return {dos_error::none, 0x80C0};
  return {dos_error::none, static_cast<std::uint16_t>(file.drive & 0x3F)};
}

DosError SimOs::deleteFile(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.isRoot()) return dos_error::access_denied;
  if (DosError e = access(resolved.value.drive, true)) return e;
  auto located = locate(resolved.value);
  if (located.error) return located.error;
  if (located.entry == nullptr) return dos_error::file_not_found;
  if (located.entry->isDirectory() || (located.entry->attributes & attribute::read_only) != 0)
    return dos_error::access_denied;
  std::erase(located.parent->children, located.entry);
  return dos_error::none;
}

DosError SimOs::deleteMatching(std::uint8_t driveCode, const FcbName& pattern, std::uint8_t attributes) {
  DriveNumber number = driveCode == 0 ? current_drive_ : static_cast<DriveNumber>(driveCode - 1);
  Drive* d = drive(number);
  if (d == nullptr) return dos_error::invalid_drive;
  if (DosError e = access(number, true)) return e;
  if ((attributes & attribute::volume_label) != 0) {
    auto& label = d->physical->medium->label;
    if (label.empty() || !matchesPattern(pattern, labelName(label))) return dos_error::file_not_found;
    label.clear();
    return dos_error::none;
  }
  auto resolved = resolveDosPathFrom("", number, d->current_directory, false);
  auto directory = locate(resolved.value).entry;
  if (directory == nullptr) return dos_error::path_not_found;
  const std::uint8_t refused = attribute::directory | attribute::read_only;
  auto before = directory->children.size();
  std::erase_if(directory->children, [&](const std::shared_ptr<Entry>& child) {
    return (child->attributes & refused) == 0 &&
           (child->attributes & (attribute::hidden | attribute::system) & ~attributes) == 0 &&
           matchesPattern(pattern, child->name);
  });
  return directory->children.size() < before ? dos_error::none : dos_error::file_not_found;
}

DosError SimOs::rename(std::string_view from, std::string_view to) {
  auto source = resolve(from);
  if (!source.ok()) return source.error;
  auto target = resolve(to);
  if (!target.ok()) return target.error;
  if (source.value.drive != target.value.drive) return dos_error::not_same_device;
  if (source.value.isRoot() || target.value.isRoot()) return dos_error::access_denied;
  if (DosError e = access(source.value.drive, true)) return e;
  auto old_place = locate(source.value);
  if (old_place.error) return old_place.error;
  if (old_place.entry == nullptr) return dos_error::file_not_found;
  auto new_place = locate(target.value);
  if (new_place.error) return new_place.error;
  if (new_place.entry != nullptr) return dos_error::access_denied;
  // A directory cannot move into itself.
  const auto& s = source.value.components;
  const auto& t = target.value.components;
  if (old_place.entry->isDirectory() && t.size() > s.size() && std::equal(s.begin(), s.end(), t.begin()))
    return dos_error::access_denied;
  old_place.entry->name = *toFcbName(target.value.lastComponent());
  if (old_place.parent != new_place.parent) {
    std::erase(old_place.parent->children, old_place.entry);
    new_place.parent->children.push_back(old_place.entry);
  }
  return dos_error::none;
}

DosError SimOs::replaceFile(std::string_view temporaryPath, std::string_view targetPath) {
  auto source = resolve(temporaryPath);
  if (!source.ok()) return source.error;
  auto target = resolve(targetPath);
  if (!target.ok()) return target.error;
  if (source.value.drive != target.value.drive) return dos_error::not_same_device;
  if (source.value.isRoot() || target.value.isRoot()) return dos_error::access_denied;
  if (DosError e = access(source.value.drive, true)) return e;
  auto fresh = locate(source.value);
  if (fresh.error) return fresh.error;
  if (fresh.entry == nullptr) return dos_error::file_not_found;
  if (fresh.entry->isDirectory()) return dos_error::access_denied;
  auto old = locate(target.value);
  if (old.error) return old.error == dos_error::file_not_found ? dos_error::path_not_found : old.error;
  if (old.entry == fresh.entry) return dos_error::access_denied;
  if (old.entry != nullptr && old.entry->isDirectory()) return dos_error::access_denied;
  std::erase(fresh.parent->children, fresh.entry);
  if (old.entry != nullptr) {
    // The old entry keeps its place and attributes; only its content changes.
    old.entry->data = std::move(fresh.entry->data);
    old.entry->stamp = fresh.entry->stamp;
  } else {
    fresh.entry->name = *toFcbName(target.value.lastComponent());
    old.parent->children.push_back(fresh.entry);
  }
  return dos_error::none;
}

DosResult<std::uint8_t> SimOs::getAttributes(std::string_view path) {
  using Result = DosResult<std::uint8_t>;
  auto resolved = resolve(path);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = access(resolved.value.drive, false)) return Result::failure(e);
  auto located = locate(resolved.value);
  if (located.error) return Result::failure(located.error);
  if (located.entry == nullptr || located.parent == nullptr) return Result::failure(dos_error::file_not_found);
  return {dos_error::none, located.entry->attributes};
}

DosError SimOs::setAttributes(std::string_view path, std::uint8_t attributes) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if ((attributes & (attribute::directory | attribute::volume_label)) != 0) return dos_error::access_denied;
  if (DosError e = access(resolved.value.drive, true)) return e;
  auto located = locate(resolved.value);
  if (located.error) return located.error;
  if (located.entry == nullptr || located.parent == nullptr) return dos_error::file_not_found;
  located.entry->attributes =
      static_cast<std::uint8_t>((attributes & 0x27) | (located.entry->attributes & attribute::directory));
  return dos_error::none;
}

// --- Directories and drives ------------------------------------------------

DosError SimOs::makeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.isRoot()) return dos_error::access_denied;
  if (resolved.value.canonical().size() > max_directory_path_length) return dos_error::path_not_found;
  if (DosError e = access(resolved.value.drive, true)) return e;
  auto located = locate(resolved.value);
  if (located.error) return located.error;
  if (located.entry != nullptr) return dos_error::access_denied;
  if (freeBytes(drives_[resolved.value.drive]) == 0) return dos_error::access_denied;
  auto entry = std::make_shared<Entry>();
  entry->name = *toFcbName(resolved.value.lastComponent());
  entry->attributes = attribute::directory;
  entry->stamp = now();
  located.parent->children.push_back(entry);
  return dos_error::none;
}

DosError SimOs::removeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.isRoot()) return dos_error::remove_current_directory;
  if (DosError e = access(resolved.value.drive, true)) return e;
  auto located = locate(resolved.value);
  if (located.error) return located.error;
  if (located.entry == nullptr || !located.entry->isDirectory()) return dos_error::path_not_found;
  for (const auto& [number, d] : drives_)
    if (d.physical == drives_[resolved.value.drive].physical && d.current_directory == resolved.value.withoutDrive())
      return dos_error::remove_current_directory;
  if (!located.entry->children.empty() || (located.entry->attributes & attribute::read_only) != 0)
    return dos_error::access_denied;
  std::erase(located.parent->children, located.entry);
  return dos_error::none;
}

DosError SimOs::changeDirectory(std::string_view path) {
  auto resolved = resolve(path);
  if (!resolved.ok()) return resolved.error;
  if (resolved.value.canonical().size() > max_directory_path_length) return dos_error::path_not_found;
  if (DosError e = access(resolved.value.drive, false)) return e;
  auto located = locate(resolved.value);
  if (located.error) return located.error;
  if (located.entry == nullptr || !located.entry->isDirectory()) return dos_error::path_not_found;
  drives_[resolved.value.drive].current_directory = resolved.value.withoutDrive();
  return dos_error::none;
}

DosResult<std::string> SimOs::getCurrentDirectory(std::uint8_t driveCode) {
  DriveNumber number = driveCode == 0 ? current_drive_ : static_cast<DriveNumber>(driveCode - 1);
  Drive* d = drive(number);
  if (d == nullptr) return DosResult<std::string>::failure(dos_error::invalid_drive);
  if (DosError e = access(number, false)) return DosResult<std::string>::failure(e);
  return {dos_error::none, d->current_directory};
}

DosError SimOs::setCurrentDrive(DriveNumber number) {
  if (drive(number) == nullptr) return dos_error::invalid_drive;
  current_drive_ = number;
  return dos_error::none;
}

DosResult<std::uint8_t> SimOs::getLogicalDriveMap(DriveNumber number) {
  Drive* d = drive(number);
  if (d == nullptr) return DosResult<std::uint8_t>::failure(dos_error::invalid_drive);
  if (d->physical->letters.size() < 2) return {dos_error::none, 0};
  return {dos_error::none, static_cast<std::uint8_t>(d->physical->active + 1)};
}

DosError SimOs::setLogicalDriveMap(DriveNumber number) {
  Drive* d = drive(number);
  if (d == nullptr) return dos_error::invalid_drive;
  if (d->physical->letters.size() > 1) d->physical->active = number;
  return dos_error::none;
}

DosResult<OsServices::DriveKind> SimOs::driveKind(DriveNumber number) {
  Drive* d = drive(number);
  if (d == nullptr) return DosResult<DriveKind>::failure(dos_error::invalid_drive);
  return {dos_error::none, d->spec.kind};
}

DosResult<FreeSpace> SimOs::freeSpace(DriveNumber number) {
  Drive* d = drive(number);
  if (d == nullptr) return DosResult<FreeSpace>::failure(dos_error::invalid_drive);
  if (DosError e = access(number, false)) return DosResult<FreeSpace>::failure(e);
  const SimDriveSpec& spec = d->physical->spec;
  std::uint64_t cluster = std::uint64_t{spec.bytes_per_sector} * spec.sectors_per_cluster;
  FreeSpace out;
  out.sectors_per_cluster = spec.sectors_per_cluster;
  out.bytes_per_sector = spec.bytes_per_sector;
  out.total_clusters = static_cast<std::uint32_t>(spec.capacity / cluster);
  out.free_clusters = static_cast<std::uint32_t>(freeBytes(*d) / cluster);
  return {dos_error::none, out};
}

DosResult<std::string> SimOs::getVolumeLabel(DriveNumber number) {
  Drive* d = drive(number);
  if (d == nullptr) return DosResult<std::string>::failure(dos_error::invalid_drive);
  if (DosError e = access(number, false)) return DosResult<std::string>::failure(e);
  return {dos_error::none, d->physical->medium->label};
}

DosError SimOs::setVolumeLabel(DriveNumber number, std::string_view label) {
  Drive* d = drive(number);
  if (d == nullptr) return dos_error::invalid_drive;
  if (label.empty() || label.size() > 11) return dos_error::path_not_found;
  std::string text;
  for (char c : label) {
    if (c != ' ' && !isValidNameCharacter(static_cast<std::uint8_t>(c))) return dos_error::path_not_found;
    text += static_cast<char>(dosUpperCase(static_cast<std::uint8_t>(c)));
  }
  if (DosError e = access(number, true)) return e;
  d->physical->medium->label = text;
  return dos_error::none;
}

DosError SimOs::deleteVolumeLabel(DriveNumber number) {
  Drive* d = drive(number);
  if (d == nullptr) return dos_error::invalid_drive;
  if (DosError e = access(number, true)) return e;
  if (d->physical->medium->label.empty()) return dos_error::file_not_found;
  d->physical->medium->label.clear();
  return dos_error::none;
}

DosResult<std::string> SimOs::canonicalPath(std::string_view path) {
  auto resolved = resolve(path, true);
  if (!resolved.ok()) return DosResult<std::string>::failure(resolved.error);
  return {dos_error::none, resolved.value.canonical()};
}

DosResult<std::string> SimOs::translateUserPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return DosResult<std::string>::failure(dos_error::path_not_found);
  return canonicalPath(path);
}

std::string SimOs::defaultHomeDirectory() {
  auto cut = program_path_.find_last_of('\\');
  return cut == std::string::npos ? std::string("C:\\") : program_path_.substr(0, cut + 1);
}

// --- Programs ----------------------------------------------------------------

DosResult<ExitStatus> SimOs::execute(std::string_view program, std::string_view tail) {
  using Result = DosResult<ExitStatus>;
  auto resolved = resolve(program);
  if (!resolved.ok()) return Result::failure(resolved.error);
  if (DosError e = access(resolved.value.drive, false)) return Result::failure(e);
  auto located = locate(resolved.value);
  if (located.error) return Result::failure(located.error);
  if (located.entry == nullptr) return Result::failure(dos_error::file_not_found);
  if (located.entry->isDirectory()) return Result::failure(dos_error::access_denied);
  std::string canonical = resolved.value.canonical();
  tail = tail.substr(0, 126);
  executions_.push_back({canonical, std::string(tail)});
  if (systemCallHook() != nullptr) systemCallHook()->programStarting(canonical);
  auto prefix = memory_.loadProgram(canonical, environment_, tail);
  if (!prefix.ok()) return Result::failure(dos_error::not_enough_memory);
  SimProgramRun run{*this, prefix.value, std::string(tail), std::nullopt};
  ExitStatus status;
  auto script = programs_.find(canonical);
  if (script != programs_.end() && script->second) status.code = script->second(run);
  if (run.stay_resident) {
    std::uint16_t keep = *run.stay_resident;
    if (systemCallHook() != nullptr) keep = systemCallHook()->stayingResident(prefix.value, keep);
    if (keep != 0) {
      memory_.terminateProgram(true, keep);
      status.termination = termination::stayed_resident;
      return {dos_error::none, status};
    }
  }
  memory_.terminateProgram(false);
  return {dos_error::none, status};
}

DosError SimOs::commandInterpreterBackDoor(std::string_view command) {
  if (!back_door_) return dos_error::invalid_function;
  back_door_commands_.emplace_back(command);
  return dos_error::none;
}

// --- Environment, version, country, time ---------------------------------------

std::vector<std::uint8_t> SimOs::environmentBlock() { return memory_.environmentOf(memory_.currentProgram()); }

std::string SimOs::commandTail() {
  std::uint16_t prefix = memory_.currentProgram();
  std::uint8_t length = memory_.byte(prefix, prefix_field::command_tail);
  std::string out;
  for (std::uint16_t i = 0; i < length && i < 127; ++i)
    out += static_cast<char>(memory_.byte(prefix, static_cast<std::uint16_t>(prefix_field::command_tail + 1 + i)));
  return out;
}

std::uint8_t SimOs::caseMap(std::uint8_t character) {
  return case_map_ ? case_map_(character) : dosUpperCase(character);
}

TimeOfDay SimOs::timeOfDay() { return time_source_ ? time_source_() : time_; }

}  // namespace dk

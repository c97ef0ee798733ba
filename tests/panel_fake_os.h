/*
 * Stands in for DOS with public containers that a test fills before running panel code. A search
 * works on a copy of one directory's listing, which findFirst loads and findNext steps through,
 * and open likewise copies one file's contents for read. There is thus a single search and a
 * single open file at a time. The current_directory map doubles as the list of drives that exist,
 * and the remaining services mostly return fixed answers or errors.
 */
#pragma once
// A small in-memory directory tree behind the DOS services, for panel tests
// that need only directory search, current directories and small files.

#include <map>
#include <string>
#include <vector>

#include "dk/core/os_services.h"

namespace dk::testing {

struct FakeEntry {
  // The defaults describe an ordinary file with the archive bit set. The size is not taken from
  // the contents: searches report size, while read goes by the length of contents, so a test that
  // needs both must pass both.
  FakeEntry(std::string n, std::uint8_t a = 0x20, std::uint16_t t = 0, std::uint16_t d = 0, std::uint32_t s = 0,
            std::string c = {})
      : name(std::move(n)), attribute(a), time(t), date(d), size(s), contents(std::move(c)) {}
  std::string name;  // as DOS reports it: upper case 8.3
  std::uint8_t attribute;
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t size;
  std::string contents;
};

class FakeDirectoryOs : public OsServices {
 public:
  // Directories by full path without trailing backslash ("C:" for the root of C).
  std::map<std::string, std::vector<FakeEntry>> directories;
  // A letter missing here is an invalid drive to findFirst, getCurrentDirectory and
  // setCurrentDrive. Values have no drive and no leading backslash: C:\SUB\DIR is stored as
  // SUB\DIR, the root as an empty string.
  std::map<char, std::string> current_directory{{'C', ""}};  // per drive, DOS form
  char current_drive = 'C';
  DosError fail_search_with = 0;  // findNext fails with this after the first entry
  int find_first_calls = 0;

  void addFile(const std::string& directory, FakeEntry entry) { directories[directory].push_back(std::move(entry)); }
  void addDirectory(const std::string& parent, const std::string& name, std::uint8_t extra = 0) {
    directories[parent].push_back(FakeEntry(name, static_cast<std::uint8_t>(0x10 | extra)));
    // Indexing alone creates the empty listing. Without it the parent would show the directory,
    // but findFirst and changeDirectory would answer path not found.
    directories[parent + "\\" + name];
  }

  // Only the part before the last backslash counts: C:\SUB\*.* lists C:\SUB, and C:\*.* gives
  // "C:", the key of the root. The wildcard and the attribute argument are ignored, so every entry
  // comes back.
  DosError findFirst(std::string_view mask, std::uint8_t, FindRecord& record) override {
    ++find_first_calls;
    std::string path(mask.substr(0, mask.rfind('\\')));
    if (path.size() >= 2 && current_directory.find(path[0]) == current_directory.end()) return 3;
    auto it = directories.find(path);
    if (it == directories.end()) return dos_error::path_not_found;
    listing_ = it->second;
    position_ = 0;
    return findNext(record);
  }
  DosError findNext(FindRecord& record) override {
    // Position 1 means that one entry has been delivered. The position does not advance here, so
    // further calls fail the same way, and the check comes before the end test so that it also
    // works for a listing of one entry.
    if (fail_search_with != 0 && position_ == 1) return fail_search_with;
    if (position_ >= listing_.size()) return dos_error::no_more_files;
    const FakeEntry& e = listing_[position_++];
    record = FindRecord{};
    record.attribute = e.attribute;
    record.time = e.time;
    record.date = e.date;
    record.size = e.size;
    // Twelve characters hold a full 8.3 name with its dot; anything longer is cut.
    std::copy_n(e.name.begin(), std::min<std::size_t>(e.name.size(), 12), record.name.begin());
    return 0;
  }
  // Names are compared exactly, so the path must be in the upper case of the entries. Directories
  // are skipped, and a second open replaces the contents that read returns, whatever handle is
  // passed.
  DosResult<FileHandle> open(std::string_view path, OpenAccess) override {
    auto slash = path.rfind('\\');
    std::string directory(path.substr(0, slash == 2 ? 2 : slash));
    std::string name(path.substr(slash + 1));
    auto it = directories.find(directory);
    if (it == directories.end()) return DosResult<FileHandle>::failure(dos_error::path_not_found);
    for (const FakeEntry& e : it->second)
      if (e.name == name && (e.attribute & 0x10) == 0) {
        open_contents_ = e.contents;
        return {0, 5};
      }
    return DosResult<FileHandle>::failure(dos_error::file_not_found);
  }
  DosResult<FileHandle> create(std::string_view, std::uint8_t) override { return DosResult<FileHandle>::failure(5); }
  DosResult<FileHandle> createNew(std::string_view, std::uint8_t) override { return DosResult<FileHandle>::failure(5); }
  DosError close(FileHandle) override { return 0; }
  DosResult<std::size_t> read(FileHandle, std::span<std::uint8_t> buffer) override {
    // No file position is kept: each read starts at the first byte. With contents of 10 bytes, a
    // buffer of 4 gets the first 4 every time.
    std::size_t n = std::min(buffer.size(), open_contents_.size());
    std::copy_n(open_contents_.begin(), n, buffer.begin());
    return {0, n};
  }
  DosResult<std::size_t> write(FileHandle, std::span<const std::uint8_t>) override { return {5, 0}; }
  DosResult<std::uint64_t> seek(FileHandle, std::int64_t, SeekOrigin) override { return {1, 0}; }
  DosError truncate(FileHandle) override { return 1; }
  DosResult<FileTime> getFileTime(FileHandle) override { return {1, {}}; }
  DosError setFileTime(FileHandle, FileTime) override { return 1; }
  DosResult<std::uint16_t> deviceInformation(FileHandle) override { return {0, 0}; }
  DosError deleteFile(std::string_view) override { return 5; }
  DosError rename(std::string_view, std::string_view) override { return 5; }
  DosError replaceFile(std::string_view, std::string_view) override { return 5; }
  // Answers file not found (2) even for names present in the tree.
  DosResult<std::uint8_t> getAttributes(std::string_view) override { return {2, 0}; }
  DosError setAttributes(std::string_view, std::uint8_t) override { return 5; }
  DosError makeDirectory(std::string_view) override { return 5; }
  DosError removeDirectory(std::string_view) override { return 5; }
  // Builds the full key, looks it up, and changes nothing in current_drive. For D:\DATA the drive
  // is D, the key D:\DATA and the stored value DATA.
  DosError changeDirectory(std::string_view path) override {
    std::string p(path);
    char drive = current_drive;
    if (p.size() >= 2 && p[1] == ':') {
      drive = p[0];
      p = p.substr(2);
    }
    std::string full;
    if (!p.empty() && p[0] == '\\')
      full = std::string{drive} + ":" + (p.size() > 1 ? p : "");
    else {
      full = std::string{drive} + ":" + (current_directory[drive].empty() ? "" : "\\" + current_directory[drive]);
      if (p == "..") {
        // Cuts at the last backslash: C:\A\B becomes C:\A, and C:\A becomes "C:". At the root
        // there is no backslash to cut, so the key stays and the call succeeds.
        full = full.substr(0, full.rfind('\\') == 1 ? 2 : full.rfind('\\'));
      } else {
        full += "\\" + p;
      }
    }
    if (!directories.count(full)) return dos_error::path_not_found;
    // Skips the drive, colon and backslash. The assignment also adds the drive letter if the map
    // had none.
    current_directory[drive] = full.size() > 3 ? full.substr(3) : "";
    return 0;
  }
  DosResult<std::string> getCurrentDirectory(std::uint8_t drive) override {
    // Here 0 means the current drive and 1 is A, so C is 3, whereas getCurrentDrive counts from A
    // = 0 and gives 2 for C.
    char letter = drive == 0 ? current_drive : static_cast<char>('A' + drive - 1);
    auto it = current_directory.find(letter);
    if (it == current_directory.end()) return DosResult<std::string>::failure(dos_error::invalid_drive);
    return {0, it->second};
  }
  DriveNumber getCurrentDrive() override { return static_cast<DriveNumber>(current_drive - 'A'); }
  DosError setCurrentDrive(DriveNumber drive) override {
    char letter = driveLetter(drive);
    // An unknown drive leaves the current one in place.
    if (current_directory.count(letter)) current_drive = letter;
    return current_directory.count(letter) ? 0 : dos_error::invalid_drive;
  }
  DosResult<std::uint8_t> getLogicalDriveMap(DriveNumber) override { return {0, 0}; }
  DosError setLogicalDriveMap(DriveNumber) override { return 0; }
  DosResult<DriveKind> driveKind(DriveNumber) override { return {0, DriveKind::fixed}; }
  DosResult<FreeSpace> freeSpace(DriveNumber) override { return {0, FreeSpace{8, 1000, 512, 4000}}; }
  DosResult<std::string> getVolumeLabel(DriveNumber) override { return {0, label}; }
  DosError setVolumeLabel(DriveNumber, std::string_view) override { return 5; }
  DosError deleteVolumeLabel(DriveNumber) override { return 5; }
  DosResult<std::string> canonicalPath(std::string_view path) override { return {0, std::string(path)}; }
  DosResult<ExitStatus> execute(std::string_view, std::string_view) override { return {1, {}}; }
  DosError deleteMatching(std::uint8_t, const FcbName&, std::uint8_t) override { return 2; }
  DosResult<std::string> translateUserPath(std::string_view path) override { return {0, std::string(path)}; }
  std::string defaultHomeDirectory() override { return "C:\\"; }
  DosError commandInterpreterBackDoor(std::string_view) override { return 1; }
  MemoryArena& memory() override { return memory_; }
  std::vector<std::uint8_t> environmentBlock() override { return {0, 0}; }
  std::string commandTail() override { return {}; }
  DosVersion version() override { return {6, 22}; }
  DosVersion trueVersion() override { return {6, 22}; }
  bool ctrlBreakChecking() override { return false; }
  void setCtrlBreakChecking(bool) override {}
  CountryInfo countryInfo() override { return {}; }
  std::uint8_t caseMap(std::uint8_t c) override { return c; }
  TimeOfDay timeOfDay() override { return {}; }
  DateOfDay dateOfDay() override { return {}; }

  // Reported for every drive; a test sets it directly, since setVolumeLabel refuses.
  std::string label;

 private:
  std::vector<FakeEntry> listing_;
  // Index of the next entry to deliver, reset by a findFirst that finds its directory.
  std::size_t position_ = 0;
  std::string open_contents_;
  MemoryArena memory_;
};

}  // namespace dk::testing

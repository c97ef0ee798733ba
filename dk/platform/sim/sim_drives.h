#pragma once
// The drives of the simulated machine: trees of 8.3 entries with attributes,
// dates, sizes and volume labels, a capacity per drive, media that can be
// taken out, write-protected or made to fail reads or writes, one physical
// diskette drive answering to two letters, and files another program holds
// open. Only what the drives hold and what happens to them; the DOS rules
// are DosServices'.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dk/platform/dos/drive_back_end.h"

namespace dk {

struct SimStamp {
  std::uint16_t time = 12 << 11;                   // 12:00:00
  std::uint16_t date = (15 << 9) | (6 << 5) | 15;  // 1995-06-15
};

// A "." or ".." entry a directory of the simulated machine holds itself,
// listed before its entry number `before` (directory order).
struct SimDotEntry {
  bool parent = false;
  std::uint8_t attributes = attribute::directory;
  SimStamp stamp{};
  std::size_t before = 0;
};

// How the listing of one directory goes, as a test scripts it: its own dot
// entries (an empty list: none at all) instead of those the DOS services
// make, and a listing that breaks off with `error` after `entries` entries.
struct SimListing {
  std::optional<std::vector<SimDotEntry>> dots;
  struct BreakOff {
    std::size_t entries = 0;
    DosError error = dos_error::drive_not_ready;
  };
  std::optional<BreakOff> break_off;
};

struct SimDriveSpec {
  OsServices::DriveKind kind = OsServices::DriveKind::fixed;
  std::uint64_t capacity = 32u << 20;  // bytes
  std::uint16_t bytes_per_sector = 512;
  std::uint16_t sectors_per_cluster = 4;
  std::string label;  // "" = none
};

class SimDrives final : public DriveBackEnd {
 public:
  struct Entry;
  struct Medium;
  struct Physical;
  struct SimFile;
  struct Located {
    DosError error = dos_error::none;
    std::shared_ptr<Entry> parent;
    std::shared_ptr<Entry> entry;  // null when the last component does not exist
  };

  explicit SimDrives(std::function<SimStamp()> clock);
  ~SimDrives() override;

  // --- Building -------------------------------------------------------------
  void addDrive(DriveNumber drive, SimDriveSpec spec);
  void addSharedDiskette(DriveNumber first, DriveNumber second, SimDriveSpec spec);
  void addFile(const ResolvedPath& path, std::string_view content, std::uint8_t attributes, SimStamp stamp);
  void addDirectory(const ResolvedPath& path, std::uint8_t attributes, SimStamp stamp);
  void setEntryKind(const ResolvedPath& path, EntryKind kind);
  [[nodiscard]] Located locate(const ResolvedPath& path) const;
  [[nodiscard]] std::optional<std::string> contentOf(const ResolvedPath& path) const;
  [[nodiscard]] std::optional<std::uint8_t> attributesOf(const ResolvedPath& path) const;
  [[nodiscard]] std::optional<SimStamp> stampOf(const ResolvedPath& path) const;
  [[nodiscard]] std::vector<std::string> names(const ResolvedPath& directory) const;

  // --- Media and faults -----------------------------------------------------
  void ejectMedium(DriveNumber drive);
  // Returns the letters of the physical drive (their current directories
  // go back to the root).
  std::vector<DriveNumber> insertMedium(DriveNumber drive, bool blank);
  void setWriteProtected(DriveNumber drive, bool on);
  void failReads(DriveNumber drive, std::uint8_t code, int times);
  void failWrites(DriveNumber drive, std::uint8_t code, int times);
  void clearFaults(DriveNumber drive);
  void setHeldElsewhere(const std::string& canonicalPath, bool on);
  // The directory is made if missing; a later script replaces this one.
  void scriptListing(const ResolvedPath& directory, SimListing script);
  [[nodiscard]] const std::vector<CriticalError>& criticalErrors() const { return critical_errors_; }
  [[nodiscard]] int dosDiskettePrompts() const { return dos_diskette_prompts_; }

  // --- DriveBackEnd -----------------------------------------------------------
  // The medium's scripted state answers here, before every call that uses it.
  DriveAnswer reach(DriveNumber drive, bool writing) override;
  [[nodiscard]] bool hasDrive(DriveNumber drive) const override { return drives_.count(drive) != 0; }
  OsServices::DriveKind driveKind(DriveNumber drive) override;
  // Clusters taken by the entries of the medium, a directory one each.
  DosResult<FreeSpace> freeSpace(DriveNumber drive) override;
  // The label belongs to the medium: another diskette, another label.
  std::string label(DriveNumber drive) override;
  DosError setLabel(DriveNumber drive, std::string_view label) override;
  // The shared diskette drive answers to the letter used last.
  std::uint8_t logicalDriveMap(DriveNumber drive) override;
  void setLogicalDriveMap(DriveNumber drive) override;
  bool sameDirectory(const ResolvedPath& a, const ResolvedPath& b) override;
  DosResult<EntryStatus> status(const ResolvedPath& path) override;
  // Every entry of the directory in the order it was made.
  DriveAnswer list(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override;
  // The directories with scripted dot entries.
  bool listsDotEntries(const ResolvedPath& directory) override;
  OsServices::FileTime directoryStamp(const ResolvedPath& directory) override;
  DosResult<std::uint8_t> attributes(const ResolvedPath& path) override;
  DriveAnswer setAttributes(const ResolvedPath& path, std::uint8_t attributes) override;
  // A full medium has no cluster for a new directory.
  DriveAnswer makeDirectory(const ResolvedPath& path) override;
  DriveAnswer removeDirectory(const ResolvedPath& path) override;
  DriveAnswer deleteFile(const ResolvedPath& path) override;
  DriveAnswer rename(const ResolvedPath& from, const ResolvedPath& to) override;
  // The old entry keeps its place and attributes; only its content changes.
  DriveAnswer replace(const ResolvedPath& temporary, const ResolvedPath& target) override;
  DriveAnswer open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) override;
  DriveAnswer create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                     std::unique_ptr<DriveFile>& file) override;
  // The paths set with setHeldElsewhere.
  bool heldElsewhere(const ResolvedPath& path) override;
  std::unique_ptr<DriveFile> openDevice(const std::string& device) override;
  // Reads and writes meet the medium's scripted faults; a write stops where the medium is full.
  DriveAnswer read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer truncate(DriveFile& file) override;
  DosResult<std::uint64_t> seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) override;
  OsServices::FileTime fileTime(DriveFile& file) override;
  void setFileTime(DriveFile& file, OsServices::FileTime stamp) override;
  void closing(DriveFile& file, bool written) override;
  // The machine's clock.
  OsServices::FileTime now() override;
  void criticalErrorRaised(const CriticalError& error) override { critical_errors_.push_back(error); }

 private:
  Physical* physical(DriveNumber drive) const;
  std::shared_ptr<Entry> ensureDirectories(const ResolvedPath& path);
  std::uint64_t freeBytes(const Physical& p) const;
  // The scripted state of the medium for one access: a critical code, or none.
  DriveAnswer fault(DriveNumber drive, bool writing);

  std::function<SimStamp()> clock_;
  std::map<DriveNumber, std::shared_ptr<Physical>> drives_;
  std::vector<std::string> held_elsewhere_;
  std::vector<CriticalError> critical_errors_;
  int dos_diskette_prompts_ = 0;
};

}  // namespace dk

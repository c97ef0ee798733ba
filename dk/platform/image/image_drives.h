#pragma once
// Drive letters that are FAT12/FAT16 disk images (fat_volume.h). An image
// is mounted when its drive is first reached and again whenever another
// program changed the file; one that cannot be mounted is a drive that is
// not ready. A damaged structure found on the way is "Sector not found"; a
// volume found damaged, or whose allocation-table copies differ, is never
// written ("General failure"); an image file DK may not write is
// write-protected.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dk/platform/dos/drive_back_end.h"
#include "dk/platform/image/fat_volume.h"

namespace dk {

struct ImageMapping {
  std::string path;   // the image file on the host
  int partition = 0;  // 1-4; 0 = the whole image, or the first FAT partition of its MBR
  std::optional<OsServices::DriveKind> kind;  // else removable for a floppy-sized volume
};

class ImageDrives final : public DriveBackEnd {
 public:
  // `clock` gives the stamp of new and written entries.
  ImageDrives(std::map<DriveNumber, ImageMapping> images, std::function<OsServices::FileTime()> clock);

  struct ImageFile : DriveFile {
    DriveNumber drive = 0;
    fat::Directory parent;
    fat::Entry entry;
    std::uint64_t position = 0;
    bool stamp_set = false;
  };

  [[nodiscard]] bool hasDrive(DriveNumber drive) const override { return images_.count(drive) != 0; }
  OsServices::DriveKind driveKind(DriveNumber drive) override;
  DriveAnswer reach(DriveNumber drive, bool writing) override;
  DosResult<FreeSpace> freeSpace(DriveNumber drive) override;
  std::string label(DriveNumber drive) override;
  DosError setLabel(DriveNumber drive, std::string_view label) override;

  DosResult<EntryStatus> status(const ResolvedPath& path) override;
  DriveAnswer list(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) override;
  bool listsDotEntries(const ResolvedPath& directory) override { return !directory.isRoot(); }
  OsServices::FileTime directoryStamp(const ResolvedPath& directory) override;
  DosResult<std::uint8_t> attributes(const ResolvedPath& path) override;
  DriveAnswer setAttributes(const ResolvedPath& path, std::uint8_t attributes) override;
  DriveAnswer makeDirectory(const ResolvedPath& path) override;
  DriveAnswer removeDirectory(const ResolvedPath& path) override;
  DriveAnswer deleteFile(const ResolvedPath& path) override;
  DriveAnswer rename(const ResolvedPath& from, const ResolvedPath& to) override;
  DriveAnswer replace(const ResolvedPath& temporary, const ResolvedPath& target) override;

  DriveAnswer open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) override;
  DriveAnswer create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                     std::unique_ptr<DriveFile>& file) override;
  std::unique_ptr<DriveFile> openDevice(const std::string& device) override;
  DriveAnswer read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) override;
  DriveAnswer truncate(DriveFile& file) override;
  DosResult<std::uint64_t> seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) override;
  OsServices::FileTime fileTime(DriveFile& file) override;
  void setFileTime(DriveFile& file, OsServices::FileTime stamp) override;
  void closing(DriveFile& file, bool written) override;
  // The files go in together: all their data, then each table copy's
  // changed sectors, then each changed directory sector, once.
  void takeNewFiles(std::span<const ResolvedPath> to, std::span<const NewFileData> files,
                    std::span<bool> taken) override;
  bool takesNewFiles(DriveNumber to) override { return hasDrive(to); }
  OsServices::FileTime now() override { return clock_(); }

 private:
  struct Image {
    ImageMapping mapping;
    std::optional<fat::Volume> volume;
  };
  // The mounted volume of a drive (mounting it when needed, and again
  // with `lookAgain` when another program changed the file); nothing when
  // it cannot be mounted. Every DOS call reaches its drive first.
  fat::Volume* volume(DriveNumber drive, bool lookAgain = false);
  // The entry a path names: `parent` is its directory; `entry` is empty
  // when the last component is missing. Error 3 for a missing directory on the way.
  struct Found {
    fat::Directory parent;
    std::optional<fat::Entry> entry;
  };
  DriveAnswer locate(const ResolvedPath& path, Found& found);
  static DriveAnswer answerOf(fat::Outcome outcome);

  std::map<DriveNumber, Image> images_;
  std::function<OsServices::FileTime()> clock_;
};

}  // namespace dk

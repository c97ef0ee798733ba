#pragma once
// Which host directory each drive letter stands for. C: is the host root
// by default. More letters come from the drives file and from the
// environment variable DK_DRIVES; the environment wins for a letter both
// name.
//
// The drives file ($XDG_CONFIG_HOME/dk/drives, default ~/.config/dk/drives)
// holds one statement per line: a letter and a colon, then a host
// directory, a kind or a volume label; "#" starts a comment.
//
//   D: /srv/data
//   D: label DATA
//   A: /media/usb
//   A: removable          (also: fixed, cdrom, network)
//   A: image ~/disks/dos622.img
//   E: image /srv/hd.img partition 2
//
// The same file maps the DOS devices PRN, LPT1-3, AUX and COM1-4, which are
// otherwise never ready: to a host file or device, which writes are added
// to, or to a command ("|" first) that gets what is written on its standard
// input. PRN and LPT1 are one device, AUX and COM1 another, unless both
// names are given.
//
//   PRN: | lpr -P office
//   COM1: /dev/ttyUSB0
//   LPT2: ~/printout.txt
//
// DK_DRIVES holds letter=directory pairs separated by ";":
//   DK_DRIVES="D=/srv/data;A=/media/usb"
// An empty directory ("E=") removes a letter. "~/" stands for $HOME.
// Volume labels are kept in the drives file: setting one rewrites its label
// line there.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/os_services.h"

namespace dk {

struct DriveMapping {
  std::string host_root;  // absolute, no trailing "/" except for "/"
  // From the drives file; without one, the kind of the file system that
  // holds the directory (driveKindOfHostDirectory).
  std::optional<OsServices::DriveKind> kind;
  std::string label;      // "" = none
  bool tree_file_in_root = false;  // "X: treefile root": TREEINFO.NCD in the drive's root
  // "X: image PATH [partition N]": the drive is the FAT12/FAT16 disk image
  // PATH (host_root stays empty); N picks an MBR partition (1-4).
  std::string image_path{};
  int partition = 0;
};

// Network file systems are network drives, ISO 9660 and UDF CD-ROM drives,
// a file system on a removable block device a removable drive; the rest
// (and a directory that cannot be asked) fixed disks.
[[nodiscard]] OsServices::DriveKind driveKindOfHostDirectory(const std::string& hostDirectory);

struct DeviceMapping {
  std::string host_path;  // a host file or device; or
  std::string command;    // a command run through /bin/sh
};

class DriveMap {
 public:
  // C: = "/" and nothing else.
  DriveMap();
  // The embedded default, then `fileText` (the drives file), then
  // `environment` (DK_DRIVES). `home` expands "~/".
  // Lines it cannot use are left out and kept as problems.
  static DriveMap parse(std::string_view fileText, std::string_view environment, std::string_view home);
  // Reads the drives file and DK_DRIVES of this process.
  static DriveMap fromUserSettings();
  static std::string defaultFilePath();

  // A line of the drives file (or a pair of DK_DRIVES) that was left out:
  // its number (from 1) and what is wrong with it.
  struct LineProblem {
    int line = 0;
    std::string what;
    bool in_environment = false;
    bool operator==(const LineProblem&) const = default;
  };
  [[nodiscard]] const std::vector<LineProblem>& problems() const { return problems_; }

  [[nodiscard]] const DriveMapping* at(DriveNumber drive) const;
  // The mapping of a DOS device ("PRN", "COM1"); nothing when unmapped.
  [[nodiscard]] const DeviceMapping* device(std::string_view name) const;
  void set(DriveNumber drive, std::optional<DriveMapping> mapping);
  // The drive whose directory holds `hostPath` (absolute, normalised) most
  // closely, and the rest of the path below it ("" or "a/b").
  struct HostPlace {
    DriveNumber drive;
    std::string below;
  };
  [[nodiscard]] std::optional<HostPlace> driveOfHostPath(std::string_view hostPath) const;

  // Keeps `label` for the drive here and, when `filePath` is not empty, in
  // the drives file (made with its directory when missing). False when the
  // file cannot be written.
  bool setLabel(DriveNumber drive, std::string_view label, const std::string& filePath);
  // The drives file text with the label line of `drive` replaced.
  static std::string withLabel(std::string_view fileText, DriveNumber drive, std::string_view label);

 private:
  std::array<std::optional<DriveMapping>, drive_count> drives_{};
  std::map<std::string, DeviceMapping, std::less<>> devices_;
  std::vector<LineProblem> problems_;
};

// "/a/b/../c/" -> "/a/c"; relative paths are taken from `base`.
std::string normaliseHostPath(std::string_view path, std::string_view base = "/");

}  // namespace dk

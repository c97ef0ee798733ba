/*
 * Builds and answers questions about the table that ties drive letters to host directories or disk
 * images, and device names to host files or commands. parse starts from the built-in C drive,
 * applies the settings text line by line, lays the environment's pairs over it and finally drops
 * letters that have neither directory nor image. Bad entries are collected as problems and
 * skipped, so one mistake does not cost the rest. The lookups work on the finished table, while
 * setLabel changes both the settings file and the table.
 */
#include "dk/platform/host/os_drive_map.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "dk/platform/host/os_special_files.h"

namespace dk {
namespace {

// A carriage return is removed at the end only, which lets files with CR LF line ends parse.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The word alone counts too, and gives an empty label; "labels" does not match.
bool isLabelStatement(std::string_view value) {
  return value == "label" || value.starts_with("label ") || value.starts_with("label\t");
}

// The devices a user may map (NUL, CON and CLOCK$ are DK's own).
bool isMappableDevice(std::string_view name) {
  for (std::string_view device : {"PRN", "AUX", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"})
    if (name == device) return true;
  return false;
}

// Either case is accepted: "a" and "A" give 0, "c" gives 2.
std::optional<DriveNumber> letterOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return std::nullopt;
  return static_cast<DriveNumber>(c - 'A');
}

// Only the user's own home is expanded; "~name/x" comes back unchanged.
std::string expandHome(std::string_view path, std::string_view home) {
  if (path == "~" || path.starts_with("~/")) return std::string(home) + std::string(path.substr(1));
  return std::string(path);
}

// Creates each level in turn, "/a" and then "/a/b" for "/a/b". Starting at 1 skips the leading
// slash, which would otherwise give an empty name. A level that exists already is no failure.
bool makeDirectories(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Whether /sys/dev/block/MAJOR:MINOR (or, for a partition, its disk) says removable.
bool removableBlockDevice(dev_t device) {
  const std::string base =
      "/sys/dev/block/" + std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  // A partition's directory has no such file of its own, but it lies inside the directory of its
  // disk, which ".." reaches. The first file that can be read decides.
  for (const char* file : {"/removable", "/../removable"}) {
    std::ifstream flag(base + file);
    char value = 0;
    if (flag >> value) return value == '1';
  }
  return false;
}

}  // namespace

OsServices::DriveKind driveKindOfHostDirectory(const std::string& hostDirectory) {
  // statfs magic numbers.
  constexpr std::array<unsigned long, 10> network = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x01021997,  // 9P
      0x5346414F,  // AFS
      0x00C36400,  // Ceph
      0x73757245,  // Coda
      0x564C,      // NCP
      0x6B414653,  // kAFS
  };
  constexpr std::array<unsigned long, 2> cdrom = {0x9660, 0x15013346};  // ISO 9660, UDF
  struct statfs fs {};
  // A directory that cannot be examined, for instance because it does not exist, counts as fixed.
  if (::statfs(hostDirectory.c_str(), &fs) != 0) return OsServices::DriveKind::fixed;
  // The field is signed on common platforms, so a value such as FF534D42h could be sign-extended;
  // the mask keeps the comparison to 32 bits.
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  if (std::find(network.begin(), network.end(), type) != network.end()) return OsServices::DriveKind::network;
  if (std::find(cdrom.begin(), cdrom.end(), type) != cdrom.end()) return OsServices::DriveKind::cdrom;
  struct stat info {};
  // Major number 0 marks file systems without a block device, such as tmpfs, which have no entry
  // to look up.
  if (::stat(hostDirectory.c_str(), &info) == 0 && ::major(info.st_dev) != 0 && removableBlockDevice(info.st_dev))
    return OsServices::DriveKind::removable;
  return OsServices::DriveKind::fixed;
}

// Works on the text alone, without looking at the disk, so symbolic links are not followed:
// "/a/./b/../c/" becomes "/a/c". A ".." at the top is dropped, and the result never ends in a
// slash unless it is the root itself.
std::string normaliseHostPath(std::string_view path, std::string_view base) {
  std::string full = path.starts_with("/") ? std::string(path) : std::string(base) + "/" + std::string(path);
  std::vector<std::string_view> parts;
  // The parts are views into full, which must stay unchanged until out is built.
  std::string_view rest(full);
  while (!rest.empty()) {
    auto cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

DriveMap::DriveMap() {
  DriveMapping root;
  root.host_root = "/";
  root.kind = OsServices::DriveKind::fixed;
  // Index 2 is C, which therefore shows the whole host tree until a setting changes or removes it.
  drives_[2] = root;
}

DriveMap DriveMap::parse(std::string_view fileText, std::string_view environment, std::string_view home) {
  DriveMap map;
  std::istringstream lines{std::string(fileText)};
  std::string line;
  int number = 0;
  // Both are captured by reference, so a problem carries the number of the line being read at that
  // moment.
  auto problem = [&map, &number](std::string what) { map.problems_.push_back({number, std::move(what)}); };
  auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
  while (std::getline(lines, line)) {
    ++number;
    // A "#" starts a comment anywhere in the line; without one, find returns npos and the whole
    // line is kept.
    std::string_view text = trim(std::string_view(line).substr(0, line.find('#')));
    if (text.empty()) continue;
    // A drive letter has its colon at index 1, so a first colon further right means a device name.
    // Colons later in a drive's path do not matter, as only the first is looked at.
    if (auto colon = text.find(':'); colon > 1 && colon != std::string_view::npos) {
      std::string name(text.substr(0, colon));
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      std::string_view value = trim(text.substr(colon + 1));
      if (!isMappableDevice(name)) {
        problem(quoted(name) + " is not a drive letter or a device that can be mapped");
        continue;
      }
      if (value.empty()) {
        problem("nothing after " + quoted(name + ":"));
        continue;
      }
      DeviceMapping device;
      if (value.front() == '|') device.command = std::string(trim(value.substr(1)));
      else if (value.starts_with("/") || value.starts_with("~")) device.host_path = normaliseHostPath(expandHome(value, home));
      // Both are empty when the value had neither form or the command was blank. A later line for
      // the same device replaces the earlier one.
      if (!device.command.empty() || !device.host_path.empty()) map.devices_[name] = device;
      else if (value.front() == '|') problem("no command after \"|\"");
      else problem(quoted(value) + " is not a host file or \"|\" and a command");
      continue;
    }
    auto drive = text.size() >= 2 && text[1] == ':' ? letterOf(text[0]) : std::nullopt;
    if (!drive) {
      problem("not a drive letter or a device name with a colon");
      continue;
    }
    std::string_view value = trim(text.substr(2));
    auto& slot = map.drives_[*drive];
    // Works on a copy of what earlier lines set, so directory, kind and label may come on separate
    // lines and add up. The copy is stored at the end of the loop body, and a bad line that leaves
    // early changes nothing.
    DriveMapping mapping = slot.value_or(DriveMapping{});
    if (isLabelStatement(value)) {
      mapping.label = std::string(trim(value.substr(5)));
    } else if (value == "treefile root") {
      mapping.tree_file_in_root = true;
    } else if (value == "removable") {
      mapping.kind = OsServices::DriveKind::removable;
    } else if (value == "fixed") {
      mapping.kind = OsServices::DriveKind::fixed;
    } else if (value == "cdrom") {
      mapping.kind = OsServices::DriveKind::cdrom;
    } else if (value == "network") {
      mapping.kind = OsServices::DriveKind::network;
    } else if (value.starts_with("image ") || value.starts_with("image\t")) {
      std::string_view image = trim(value.substr(6));
      int partition = 0;
      // The search runs from the end: "/d/hd.img partition 2" gives the path "/d/hd.img" and
      // partition 2. Without the suffix partition stays 0.
      if (auto cut = image.rfind(" partition "); cut != std::string_view::npos) {
        std::string_view digit = trim(image.substr(cut + 11));
        if (digit.size() != 1 || digit[0] < '1' || digit[0] > '4') {
          problem(quoted(digit) + " is not a partition number from 1 to 4");
          continue;
        }
        partition = digit[0] - '0';
        image = trim(image.substr(0, cut));
      }
      if (!image.starts_with("/") && !image.starts_with("~")) {
        problem(quoted(image) + " is not a host file");
        continue;
      }
      mapping.image_path = normaliseHostPath(expandHome(image, home));
      mapping.partition = partition;
      // A drive has either an image or a directory, so setting one clears the other and the last
      // line wins.
      mapping.host_root.clear();
    } else if (value.starts_with("/") || value.starts_with("~")) {
      mapping.image_path.clear();
      mapping.host_root = normaliseHostPath(expandHome(value, home));
    } else {
      if (value.empty()) problem("nothing after " + quoted(text.substr(0, 2)));
      else problem(quoted(value) + " is not a host directory, a kind or a label");
      continue;
    }
    slot = mapping;
  }
  int pair_number = 0;
  // The true marks a problem found in the environment, where the number counts the non-empty pairs
  // from 1 instead of lines.
  auto pair_problem = [&map, &pair_number](std::string what) {
    map.problems_.push_back({pair_number, std::move(what), true});
  };
  while (!environment.empty()) {
    auto cut = environment.find(';');
    std::string_view pair = trim(environment.substr(0, cut));
    environment = cut == std::string_view::npos ? std::string_view{} : environment.substr(cut + 1);
    if (pair.empty()) continue;
    ++pair_number;
    if (pair.size() < 2 || (pair[1] != '=' && pair[1] != ':')) {
      pair_problem(quoted(pair) + " is not a drive letter, \"=\" and a directory");
      continue;
    }
    auto drive = letterOf(pair[0]);
    if (!drive) {
      pair_problem(quoted(pair.substr(0, 1)) + " is not a drive letter");
      continue;
    }
    std::string_view value = trim(pair.substr(2));
    if (value.empty()) {
      // "D=" with nothing behind it removes the drive, even one the settings file defined.
      map.drives_[*drive].reset();
      continue;
    }
    if (!value.starts_with("/") && !value.starts_with("~")) {
      pair_problem(quoted(value) + " is not a host directory");
      continue;
    }
    // Starts from the settings file's entry, so its kind and label survive when the environment
    // changes only the directory.
    DriveMapping mapping = map.drives_[*drive].value_or(DriveMapping{});
    mapping.host_root = normaliseHostPath(expandHome(value, home));
    mapping.image_path.clear();
    map.drives_[*drive] = mapping;
  }
  // A letter that was given a kind or a label but no directory is no drive.
  for (auto& slot : map.drives_)
    if (slot && slot->host_root.empty() && slot->image_path.empty()) slot.reset();
  return map;
}

// Gives dk/drives below XDG_CONFIG_HOME, or below .config in the home directory. Either variable
// counts only when it holds an absolute path.
std::string DriveMap::defaultFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string user_home = home != nullptr && *home == '/' ? home : "";
  if (user_home.empty()) {
    // No HOME: the account's home directory.
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r stores the strings of the entry in this buffer, so the directory must be copied
    // out before the buffer goes away.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
      user_home = found->pw_dir;
  }
  std::string base = config != nullptr && *config == '/' ? config : user_home + "/.config";
  return base + "/dk/drives";
}

DriveMap DriveMap::fromUserSettings() {
  const std::string text = host::regularFileText(defaultFilePath());
  const char* environment = std::getenv("DK_DRIVES");
  const char* home = std::getenv("HOME");
  // Unset variables become empty text, because a string_view cannot be made from a null pointer.
  return parse(text, environment != nullptr ? environment : "", home != nullptr ? home : "");
}

// A number past the table gives the same null as an unmapped letter. The pointer leads into the
// table, so it must not be kept across a set for that drive.
const DriveMapping* DriveMap::at(DriveNumber drive) const {
  return drive < drive_count && drives_[drive] ? &*drives_[drive] : nullptr;
}

const DeviceMapping* DriveMap::device(std::string_view name) const {
  if (auto it = devices_.find(name); it != devices_.end()) return &it->second;
  // PRN and LPT1 name one device, as do AUX and COM1, so a mapping for either serves both. An
  // entry under the exact name is preferred. The comparison is case-sensitive, and parse stores
  // names in capitals.
  std::string_view same = name == "PRN" ? "LPT1" : name == "LPT1" ? "PRN" : name == "AUX" ? "COM1" : name == "COM1" ? "AUX" : "";
  if (auto it = devices_.find(same); !same.empty() && it != devices_.end()) return &it->second;
  return nullptr;
}

// An empty mapping removes the drive; a number past the table is ignored.
void DriveMap::set(DriveNumber drive, std::optional<DriveMapping> mapping) {
  if (drive < drive_count) drives_[drive] = std::move(mapping);
}

// Picks the drive with the longest root that contains the path. With C on "/" and D on "/home/u",
// "/home/u/doc" gives D and "doc", while "/etc" gives C and "etc". Drives on images have no host
// root and are passed over.
std::optional<DriveMap::HostPlace> DriveMap::driveOfHostPath(std::string_view path) const {
  std::optional<HostPlace> best;
  std::size_t best_length = 0;
  for (DriveNumber d = 0; d < drive_count; ++d) {
    if (!drives_[d] || drives_[d]->host_root.empty()) continue;
    const std::string& root = drives_[d]->host_root;
    // The root must end where a path component ends, or "/home/user2" would seem to lie in
    // "/home/u". The root "/" already ends in a slash and needs its own test.
    bool inside = root == "/" ? path.starts_with("/")
                              : path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
    // Between equal roots the lower drive letter stays.
    if (!inside || (best && root.size() <= best_length)) continue;
    std::string_view below = path.substr(root == "/" ? 1 : root.size());
    if (below.starts_with("/")) below.remove_prefix(1);
    best = HostPlace{d, std::string(below)};
    best_length = root.size();
  }
  return best;
}

// Drops every label line of this drive and appends the new one at the end, leaving other lines and
// comments as they were. An empty label only removes. Each line written ends in a newline, even if
// the last one read had none.
std::string DriveMap::withLabel(std::string_view fileText, DriveNumber drive, std::string_view label) {
  std::string out;
  std::istringstream lines{std::string(fileText)};
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view text = trim(line);
    // letterOf ignores case, so "c: label X" is also found for drive C.
    bool label_line = text.size() >= 2 && text[1] == ':' && letterOf(text[0]) == drive &&
                      isLabelStatement(trim(text.substr(2)));
    if (!label_line) out += line + "\n";
  }
  if (!label.empty()) out += std::string{driveLetter(drive), ':', ' '} + "label " + std::string(label) + "\n";
  return out;
}

// The table is changed last, so the early returns leave the old label in place. An empty filePath
// skips the file and changes the label in memory only.
bool DriveMap::setLabel(DriveNumber drive, std::string_view label, const std::string& filePath) {
  if (drive >= drive_count || !drives_[drive]) return false;
  if (!filePath.empty()) {
    if (host::isSpecialFile(filePath)) return false;
    // Must come before the file is opened below, since opening with trunc discards its contents.
    const std::string text = host::regularFileText(filePath);
    auto slash = filePath.rfind('/');
    // A slash at index 0 means the file lies directly in the root, and there is nothing to create.
    if (slash != std::string::npos && slash > 0 && !makeDirectories(filePath.substr(0, slash))) return false;
    std::ofstream out(filePath, std::ios::trunc);
    out << withLabel(text, drive, label);
    if (!out) return false;
  }
  drives_[drive]->label = std::string(label);
  return true;
}

}  // namespace dk

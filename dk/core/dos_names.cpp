/*
 * Turns typed names and paths into the upper-case forms a directory holds, and back. toFcbName
 * refuses a name that does not fit, while parseFileName cuts and expands it; matchesPattern
 * compares the 11-character results. A path takes two steps: driveOfPath checks the letter, then
 * resolveDosPathFrom drops the prefix unchecked and folds the rest into components. All of it
 * works on arguments and constant tables, so whether a file or drive exists is not looked at.
 */
#include "dk/core/dos_names.h"

#include <algorithm>
#include <array>

namespace dk {
namespace {

// Upper-case table of code page 437 for 80h-A5h (country 001); identity above.
constexpr std::array<std::uint8_t, 0x26> upper_80_a5 = {
    0x80, 0x9A, 0x45, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5,
};

constexpr std::string_view device_names[] = {"NUL",  "CON",  "PRN",  "AUX",  "COM1", "COM2",
                                             "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(dosUpperCase(static_cast<std::uint8_t>(c)));
  return out;
}

// Splits "NAME.EXT" at its only dot; more than one dot is not a name.
bool splitName(std::string_view name, std::string_view& base, std::string_view& extension) {
  auto dot = name.find('.');
  base = name.substr(0, dot);
  // Without a dot, dot + 1 would wrap to 0 and make the whole name its own extension. ".TXT"
  // passes with an empty base, which callers must refuse.
  extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return dot == std::string_view::npos || extension.find('.') == std::string_view::npos;
}

}  // namespace

std::uint8_t dosUpperCase(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c >= 0x80 && c <= 0xA5) return upper_80_a5[c - 0x80];
  return c;
}

bool isValidNameCharacter(std::uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<FcbName> toFcbName(std::string_view name) {
  std::string_view base, extension;
  if (name.empty() || !splitName(name, base, extension) || base.empty()) return std::nullopt;
  if (base.size() > 8 || extension.size() > 3) return std::nullopt;
  FcbName out;
  out.fill(' ');
  for (std::size_t i = 0; i < base.size(); ++i) {
    auto c = static_cast<std::uint8_t>(base[i]);
    if (!isValidNameCharacter(c)) return std::nullopt;
    out[i] = static_cast<char>(dosUpperCase(c));
  }
  for (std::size_t i = 0; i < extension.size(); ++i) {
    auto c = static_cast<std::uint8_t>(extension[i]);
    if (!isValidNameCharacter(c)) return std::nullopt;
    out[8 + i] = static_cast<char>(dosUpperCase(c));
  }
  return out;
}

std::string fromFcbName(const FcbName& name) {
  std::string out;
  for (std::size_t i = 0; i < 8 && name[i] != ' '; ++i) out += name[i];
  if (name[8] != ' ') {
    out += '.';
    for (std::size_t i = 8; i < 11 && name[i] != ' '; ++i) out += name[i];
  }
  return out;
}

FcbName parseFileName(std::string_view name) {
  FcbName out;
  out.fill(' ');
  auto fill = [&](std::size_t at, std::size_t width, std::string_view& text) {
    std::size_t i = 0;
    while (!text.empty() && text.front() != '.') {
      auto c = static_cast<std::uint8_t>(text.front());
      if (c == '*') {
        for (; i < width; ++i) out[at + i] = '?';
      } else if (c == '?' || isValidNameCharacter(c)) {
        if (i < width) out[at + i++] = static_cast<char>(dosUpperCase(c));
      } else {
        // Emptying the text also keeps the caller from reading an extension: "A B.TXT" gives just
        // "A".
        text = {};
        return;
      }
      text.remove_prefix(1);
    }
  };
  fill(0, 8, name);
  if (!name.empty() && name.front() == '.') {
    name.remove_prefix(1);
    fill(8, 3, name);
  }
  return out;
}

// Looks for "?" alone because parseFileName has already spread "*" into "?".
bool hasWildcards(const FcbName& pattern) {
  return std::find(pattern.begin(), pattern.end(), '?') != pattern.end();
}

// Bytes compare exactly, so both sides must already be upper case. The pattern of "*" has a blank
// extension and matches only names without one.
bool matchesPattern(const FcbName& pattern, const FcbName& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

FcbName dotEntryName(bool parent) {
  FcbName out;
  out.fill(' ');
  out[0] = '.';
  if (parent) out[1] = '.';
  return out;
}

std::optional<std::string> deviceName(std::string_view name) {
  auto slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // Cutting at the first dot makes "C:\DOCS\con.txt" the device CON, while "CONS" is none, since
  // the whole base must match.
  auto base = upper(name.substr(0, name.find('.')));
  for (auto device : device_names)
    if (base == device) return base;
  return std::nullopt;
}

std::string ResolvedPath::canonical() const { return std::string{driveLetter(drive), ':', '\\'} + withoutDrive(); }

std::size_t ResolvedPath::canonicalLength(std::size_t depth) const {
  depth = std::min(depth, components.size());
  // Counted, not built, so it must keep step with canonical(): "C:\DOCS\A.TXT" is 3 + 1 separator
  // + 4 + 5 = 13. The root has no separator to count, and depth - 1 would wrap there.
  std::size_t length = 3 + (depth > 0 ? depth - 1 : 0);
  for (std::size_t i = 0; i < depth; ++i) length += components[i].size();
  return length;
}

std::string ResolvedPath::withoutDrive() const {
  std::string out;
  for (const auto& component : components) {
    if (!out.empty()) out += '\\';
    out += component;
  }
  return out;
}

// The root is its own parent, so a loop going up has to stop at isRoot().
ResolvedPath ResolvedPath::parent() const {
  ResolvedPath out = *this;
  if (!out.components.empty()) out.components.pop_back();
  return out;
}

// The view points into `components` and lasts only while this object lives and they stay
// unchanged.
std::string_view ResolvedPath::lastComponent() const {
  return components.empty() ? std::string_view{} : std::string_view{components.back()};
}

DosResult<DriveNumber> driveOfPath(std::string_view path, DriveNumber currentDrive) {
  if (path.size() >= 2 && path[1] == ':') {
    auto letter = dosUpperCase(static_cast<std::uint8_t>(path[0]));
    if (letter < 'A' || letter > 'Z') return DosResult<DriveNumber>::failure(dos_error::invalid_drive);
    return {dos_error::none, static_cast<DriveNumber>(letter - 'A')};
  }
  return {dos_error::none, currentDrive};
}

// The components act as a stack: for a relative path the current directory is laid down first,
// then a name is pushed and ".." pops. "..\b.txt" in "DOCS\OLD" becomes "DOCS\B.TXT"; an empty
// path is the current directory itself.
DosResult<ResolvedPath> resolveDosPathFrom(std::string_view path, DriveNumber drive,
                                           std::string_view currentDirectory, bool allowWildcards) {
  using Result = DosResult<ResolvedPath>;
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  ResolvedPath out{drive, {}};
  if (path.empty() || !isSeparator(path.front())) {
    std::string_view rest = currentDirectory;
    while (!rest.empty()) {
      auto cut = rest.find('\\');
      out.components.emplace_back(upper(rest.substr(0, cut)));
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string_view component = path.substr(start, end - start);
    // True only for a component that runs to the end of the path, so "*.TXT\" is refused even with
    // wildcards allowed.
    bool last = end >= path.size();
    start = end + 1;
    if (component.empty()) {
      // Allowed only as the leading separator of an absolute path or after
      // the last component ("C:\DOCS\"); "A\\B" is not a path.
      if (last || end == 0) continue;
      return Result::failure(dos_error::path_not_found);
    }
    if (component == ".") continue;
    if (component == "..") {
      if (out.components.empty()) return Result::failure(dos_error::path_not_found);
      out.components.pop_back();
      continue;
    }
    std::string_view base, extension;
    if (!splitName(component, base, extension) || base.empty())
      return Result::failure(dos_error::path_not_found);
    // DOS keeps the first 8 and 3 characters of a longer name.
    base = base.substr(0, 8);
    // "LONGFILENAME.TEXT" becomes "LONGFILE.TEX"; the characters cut off are not checked below.
    extension = extension.substr(0, 3);
    std::string& name = out.components.emplace_back();
    name.reserve(base.size() + 1 + extension.size());
    name = base;
    if (!extension.empty()) {
      name += '.';
      name += extension;
    }
    for (char& c : name) {
      auto byte = static_cast<std::uint8_t>(c);
      bool wildcard = c == '*' || c == '?';
      if (c == '.') continue;
      if (wildcard ? !(allowWildcards && last) : !isValidNameCharacter(byte))
        return Result::failure(dos_error::path_not_found);
      c = static_cast<char>(dosUpperCase(byte));
    }
  }
  // Measured on the finished path, current directory included: a short relative name can fail deep
  // down, and a long one that ".." shortens can pass.
  if (out.canonicalLength() > max_path_length) return Result::failure(dos_error::path_not_found);
  return {dos_error::none, std::move(out)};
}

std::string pathInDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // "C:" takes no backslash, since "C:\A.TXT" would name the root and not the drive's current
  // directory.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

}  // namespace dk

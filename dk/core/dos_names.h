#pragma once
// DOS name and path rules, for the DOS services and for whatever else names
// files: which characters a name may hold, the 11-character directory form, pattern
// matching with "?" and "*", device names and the resolution of a DOS path
// against a drive's current directory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/dos_types.h"

namespace dk {

// Longest canonical path ("C:\" plus 76) any call accepts, and the longest a
// directory may have to become current or be created: its path without the
// drive must fit the 64-byte buffer of get current directory.
inline constexpr std::size_t max_path_length = 79;
inline constexpr std::size_t max_directory_path_length = 66;

// Upper-case mapping of code page 437 as the US country information gives it:
// a-z, and accented letters to their capitals (or to the plain capital where
// code page 437 has no accented one).
std::uint8_t dosUpperCase(std::uint8_t character);

// A character allowed in a DOS file name (upper case letters and digits,
// 80h-FFh and ! # $ % & ' ( ) - @ ^ _ ` { } ~). Lower-case letters count as
// valid: DOS upper-cases names before it looks at them.
bool isValidNameCharacter(std::uint8_t character);

// "readme.txt" -> "README  TXT" when it is a valid 8.3 name without wildcards;
// nothing otherwise ("." and ".." are not names here).
std::optional<FcbName> toFcbName(std::string_view name);
// "README  TXT" -> "README.TXT"; "X          " -> "X".
std::string fromFcbName(const FcbName& name);
// Function 29h: a file name that may hold wildcards, "*" filling the rest of
// the name or extension with "?". "*.*" -> all "?"; "*" -> "????????   ".
// Invalid characters end the field, as DOS does.
FcbName parseFileName(std::string_view name);
bool hasWildcards(const FcbName& pattern);
// Matches an entry's 11-character form against a pattern ("?" matches any
// character, blanks included).
bool matchesPattern(const FcbName& pattern, const FcbName& name);
// The directory form of "." and "..": ".          " and "..         ".
FcbName dotEntryName(bool parent);

// NUL, CON, PRN, AUX, COM1-4, LPT1-3 and CLOCK$: devices in every directory,
// with or without an extension. Returns the device name (upper case, no
// extension) when the last component of `name` is one.
std::optional<std::string> deviceName(std::string_view name);

// `name` in the directory `directory` ("C:\\DOCS", "C:\\DOCS\\" or "C:"), with
// one backslash between them where the directory needs it.
[[nodiscard]] std::string pathInDirectory(std::string_view directory, std::string_view name);

// A DOS path resolved to a drive and its components from the root
// (each an upper-case 8.3 name). No component is "." or "..".
struct ResolvedPath {
  DriveNumber drive = 0;
  std::vector<std::string> components;

  // "C:\DOCS\A.TXT"; "C:\" for the root.
  [[nodiscard]] std::string canonical() const;
  // canonical().size(), of the first `depth` components (all by default).
  [[nodiscard]] std::size_t canonicalLength(std::size_t depth = SIZE_MAX) const;
  // "DOCS\A.TXT"; "" for the root (the form of get current directory).
  [[nodiscard]] std::string withoutDrive() const;
  [[nodiscard]] bool isRoot() const { return components.empty(); }
  [[nodiscard]] ResolvedPath parent() const;
  [[nodiscard]] std::string_view lastComponent() const;
};

// Resolves `path` (drive optional, "\" or "/" as separators, "." and ".."
// allowed) against the current drive and the current directory of the drive
// it names. `currentDirectoryOf` gives a drive's current directory in the
// form of get current directory. Errors: 15 for a letter that is not A-Z, 3
// for a bad name or a path beyond the limits. When `allowWildcards` the last
// component may hold "*" and "?" (kept as typed, upper-cased).
template <class CurrentDirectoryOf>
DosResult<ResolvedPath> resolveDosPath(std::string_view path, DriveNumber currentDrive,
                                       CurrentDirectoryOf&& currentDirectoryOf,
                                       bool allowWildcards = false);

// The non-template core of resolveDosPath: `currentDirectory` is the current
// directory of the drive the path names (ask for it with driveOfPath first).
DosResult<ResolvedPath> resolveDosPathFrom(std::string_view path, DriveNumber drive,
                                           std::string_view currentDirectory, bool allowWildcards);
// The drive a path names, or the current drive; error 15 for a bad letter.
DosResult<DriveNumber> driveOfPath(std::string_view path, DriveNumber currentDrive);

template <class CurrentDirectoryOf>
DosResult<ResolvedPath> resolveDosPath(std::string_view path, DriveNumber currentDrive,
                                       CurrentDirectoryOf&& currentDirectoryOf, bool allowWildcards) {
  auto drive = driveOfPath(path, currentDrive);
  if (!drive.ok()) return DosResult<ResolvedPath>::failure(drive.error);
  return resolveDosPathFrom(path, drive.value, currentDirectoryOf(drive.value), allowWildcards);
}

}  // namespace dk

#pragma once
// The rules that turn the typed target into one destination per source:
// the name part of a spec, the wildcard mapping through two 11-character
// templates, the canonical form of the copy-to-itself check, drive letters
// and the display form of paths.

#include <cstddef>
#include <string>
#include <string_view>

#include "dk/core/dos_types.h"
#include "dk/core/path_text.h"

namespace dk {

// A resolved target path holds at most 78 characters.
inline constexpr std::size_t target_path_maximum = 78;
// The walk refuses a directory path without a terminator within 68 bytes.
inline constexpr std::size_t walk_path_maximum = 67;
inline constexpr std::size_t target_spec_maximum = 64;

// Where the name part of a path starts: after its last ":" or backslash.
[[nodiscard]] std::size_t namePartStart(std::string_view path);
[[nodiscard]] bool hasWildcards(std::string_view text);

// The 11-character template of a name or mask: 8 name characters then 3
// extension characters, upper case, each part padded with blanks at its end
// or, from a "*" on, with "?"; name characters beyond 8 are ignored.
[[nodiscard]] FcbName nameTemplate(std::string_view name);
// The name a template stands for: trailing blanks of both parts dropped,
// joined by "." (none when the extension is empty).
[[nodiscard]] std::string templateName(const FcbName& pattern);
// Each "?" of the mask takes the source character at its place. `source`
// is the source text: its first component is mapped, the rest from its
// first backslash on is appended. *.BAK maps REPORT.TXT to REPORT.BAK.
[[nodiscard]] std::string mapWildcards(std::string_view mask, std::string_view source);

// The form compared by the copy-to-itself check: a path on a drive other
// than the current directory's is taken as it is; otherwise it is put
// after the current directory (a path starting with a backslash after the
// drive's colon); then blanks are removed, it is upper-cased and a trailing
// "." dropped. `currentDirectory` is "C:\DOCS" or "C:\".
[[nodiscard]] std::string canonicalForm(std::string_view path, std::string_view currentDirectory);

// The drive letter a path names (upper case), else the current drive's.
[[nodiscard]] char driveOfPath(std::string_view path, char currentDrive);
// Two leading backslashes: a network path.
[[nodiscard]] bool isNetworkPath(std::string_view path);

// A path as the boxes show it: directory part upper case, file name lower
// case, shortened to `maximum` characters with "..." in its middle.
[[nodiscard]] std::string displayPath(std::string_view path, std::size_t maximum = 64);
[[nodiscard]] std::string shortened(std::string_view text, std::size_t maximum);

// A typed name as DOS keeps it: upper case, the name cut to 8 characters and
// the extension to 3 ("LONGDIRECTORYNAME" is "LONGDIRE").
[[nodiscard]] std::string cutToDosName(std::string_view name);

// The parent of a path ("C:\A\B" -> "C:\A", "C:\A" -> "C:\"); "" for a root.
[[nodiscard]] std::string parentOf(std::string_view path);
// `directory` and `name` joined by one backslash.
[[nodiscard]] std::string joinPath(std::string_view directory, std::string_view name);

}  // namespace dk

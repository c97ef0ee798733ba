#pragma once
// Saving a file so that a failure never costs the old one: the new content
// goes into a temporary file beside it, which takes the old file's place
// only once it is complete and closed (OsServices::replaceFile keeps the old
// file's permissions, owner and DOS attributes, follows links and rewrites
// hard-linked files in place). A DOS device (PRN, NUL, ...) is written
// directly; nothing is written to the console.
//
//   DiskCall disk(os, globals.critical_error_happened);
//   SafeSave result = saveFileSafely(disk, "C:\\DOCS\\A.TXT", text, attribute::archive);

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dk/core/disk_call.h"

namespace dk {

struct SafeSave {
  bool saved = false;
  // When not saved: the DOS error, 0 when the disk was full, 83 when the
  // critical-error dialog told the user already.
  DosError error = dos_error::none;
  bool device = false;  // written to a device, no attributes given
};

// Writes `content` in place of `path` (a DOS path) in pieces of at most
// 65,280 bytes. `attributes`, when given, are set on the saved file
// afterwards (an access-denied answer to that is ignored); otherwise the old
// file's attributes stay (a new file gets the archive attribute). A
// read-only file is refused with error 5, as DOS refuses to create over it.
SafeSave saveFileSafely(DiskCall& disk, std::string_view path, std::span<const std::uint8_t> content,
                        std::optional<std::uint8_t> attributes = std::nullopt);

// The name of the temporary file beside `path` ("C:\DOCS\DKSAVE07.$$$").
[[nodiscard]] std::string temporaryNameBeside(std::string_view path, int number);

}  // namespace dk

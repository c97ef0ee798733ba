#pragma once
// DOS attributes, dates and times of host entries.
//
// Directory comes from the file type, read-only from the owner's write
// permission; hidden, system and archive live in the extended attribute
// user.DOSATTRIB in the form SMB servers use. A host name starting with "."
// is also hidden. Where the file system has no extended attributes, files
// show archive, system is clear, and setting hidden, system or archive is
// accepted without effect.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace dk {

inline constexpr const char* dos_attribute_name = "user.DOSATTRIB";

// Reads every form of user.DOSATTRIB: the hex string "0x22" with or without
// a NUL, and the NDR blobs of versions 1 to 5 (whose hex string may be
// empty). Returns the attribute bits, or nothing when unreadable.
std::optional<std::uint8_t> parseDosAttribute(std::span<const std::uint8_t> value);
// The hex string form, "0x22" without a NUL, which every reader understands.
std::string formatDosAttribute(std::uint8_t attributes);

// Packed DOS time and date of a host time in local time, clamped to
// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};
DosStamp dosStampOf(std::time_t when);
// The host time of a packed DOS time and date (local time).
std::time_t hostTimeOf(DosStamp stamp);

}  // namespace dk

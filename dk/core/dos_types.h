#pragma once
// Value types shared by the DOS services and their callers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dk {

// DOS extended error codes. 0 means success. Callers compare against these names.
using DosError = std::uint16_t;
namespace dos_error {
inline constexpr DosError none = 0;
inline constexpr DosError invalid_function = 1;
inline constexpr DosError file_not_found = 2;
inline constexpr DosError path_not_found = 3;
inline constexpr DosError too_many_open_files = 4;
inline constexpr DosError access_denied = 5;
inline constexpr DosError invalid_handle = 6;
inline constexpr DosError memory_blocks_destroyed = 7;
inline constexpr DosError not_enough_memory = 8;
inline constexpr DosError invalid_memory_block = 9;
inline constexpr DosError bad_environment = 10;
inline constexpr DosError bad_format = 11;
inline constexpr DosError invalid_access = 12;
inline constexpr DosError invalid_data = 13;
inline constexpr DosError invalid_drive = 15;
inline constexpr DosError remove_current_directory = 16;
inline constexpr DosError not_same_device = 17;
inline constexpr DosError no_more_files = 18;
inline constexpr DosError write_protected = 19;
inline constexpr DosError unknown_unit = 20;
inline constexpr DosError drive_not_ready = 21;
inline constexpr DosError sharing_violation = 32;
inline constexpr DosError lock_violation = 33;
inline constexpr DosError file_exists = 80;
// The critical-error handler answered Abort (or failed the call silently):
// the user has been told already, callers show nothing of their own.
inline constexpr DosError critical_error_failed = 83;
}  // namespace dos_error

// A value or a DOS error code; no exceptions cross the platform seam.
template <class T>
struct DosResult {
  DosError error = dos_error::none;
  T value{};

  [[nodiscard]] bool ok() const { return error == dos_error::none; }
  static DosResult failure(DosError code) { return DosResult{code, T{}}; }
};

// Attribute byte of a directory entry.
namespace attribute {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
}  // namespace attribute

// Drive numbers: 0 = A:, 1 = B:, ... 25 = Z:.
using DriveNumber = std::uint8_t;
inline constexpr DriveNumber drive_count = 26;
inline constexpr char driveLetter(DriveNumber drive) { return static_cast<char>('A' + drive); }

// 16-bit file handle as DOS hands it out.
using FileHandle = std::uint16_t;

// The 43-byte record find first / find next fill. Bytes 0-20 belong to the
// implementation (it keeps its search state there, as DOS does).
// Packed: the size field sits at the unaligned offset 26, as in DOS.
struct [[gnu::packed]] FindRecord {
  std::array<std::uint8_t, 21> reserved{};
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;  // packed DOS time: hours << 11 | minutes << 5 | seconds / 2
  std::uint16_t date = 0;  // packed DOS date: (year - 1980) << 9 | month << 5 | day
  std::uint32_t size = 0;  // FFFFFFFFh for files of 4 GiB and more
  std::array<char, 13> name{};  // ASCIIZ 8.3 name, upper case, code page 437
};
static_assert(sizeof(FindRecord) == 43);
static_assert(offsetof(FindRecord, attribute) == 21);
static_assert(offsetof(FindRecord, time) == 22);
static_assert(offsetof(FindRecord, date) == 24);
static_assert(offsetof(FindRecord, size) == 26);
static_assert(offsetof(FindRecord, name) == 30);

enum class SeekOrigin : std::uint8_t { start = 0, current = 1, end = 2 };

// The open mode byte of DOS function 3Dh: access in bits 0-2 (0 read,
// 1 write, 2 read and write), sharing in bits 4-6 (0 compatibility, 1 deny
// all, 2 deny write, 3 deny read, 4 deny none).
enum class OpenAccess : std::uint8_t {
  read_only = 0x00,
  write_only = 0x01,
  read_write = 0x02,
  read_only_deny_all = 0x10,
  write_only_deny_all = 0x11,
  read_write_deny_all = 0x12,
  read_only_deny_write = 0x20,
  write_only_deny_write = 0x21,
  read_write_deny_write = 0x22,
  read_only_deny_none = 0x40,
  write_only_deny_none = 0x41,
  read_write_deny_none = 0x42,
};
inline constexpr std::uint8_t accessOf(OpenAccess mode) { return static_cast<std::uint8_t>(mode) & 0x07; }
inline constexpr std::uint8_t sharingOf(OpenAccess mode) { return static_cast<std::uint8_t>(mode) & 0x70; }
// The same access in compatibility mode (the retry after a sharing violation).
inline constexpr OpenAccess compatibilityMode(OpenAccess mode) { return static_cast<OpenAccess>(accessOf(mode)); }

struct FreeSpace {
  std::uint16_t sectors_per_cluster = 0;
  std::uint32_t free_clusters = 0;
  std::uint16_t bytes_per_sector = 0;
  std::uint32_t total_clusters = 0;
};

struct TimeOfDay {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t hundredths = 0;
};

struct DateOfDay {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t weekday = 0;  // 0 = Sunday
};

struct DosVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t oem = 0;  // OEM number (BH of function 30h); 255 for MS-DOS
};

// The 34-byte country information record of DOS function 38h.
struct [[gnu::packed]] CountryInfo {
  std::uint16_t date_format = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  std::array<char, 5> currency{'$', 0, 0, 0, 0};
  std::array<char, 2> thousands_separator{',', 0};
  std::array<char, 2> decimal_separator{'.', 0};
  std::array<char, 2> date_separator{'-', 0};
  std::array<char, 2> time_separator{':', 0};
  std::uint8_t currency_format = 0;
  std::uint8_t currency_digits = 2;
  std::uint8_t time_format = 0;  // bit 0: 0 = 12-hour clock, 1 = 24-hour clock
  std::uint32_t case_map_routine = 0;
  std::array<char, 2> data_list_separator{',', 0};
  std::array<std::uint8_t, 10> reserved{};
};
static_assert(sizeof(CountryInfo) == 34);
static_assert(offsetof(CountryInfo, time_format) == 17);
static_assert(offsetof(CountryInfo, case_map_routine) == 18);

// Error codes the critical-error handler receives (interrupt 24h, DI low byte).
namespace critical_code {
inline constexpr std::uint8_t write_protected = 0;
inline constexpr std::uint8_t unknown_unit = 1;
inline constexpr std::uint8_t not_ready = 2;
inline constexpr std::uint8_t unknown_command = 3;
inline constexpr std::uint8_t data_error = 4;
inline constexpr std::uint8_t bad_request = 5;
inline constexpr std::uint8_t seek_error = 6;
inline constexpr std::uint8_t unknown_media = 7;
inline constexpr std::uint8_t sector_not_found = 8;
inline constexpr std::uint8_t out_of_paper = 9;
inline constexpr std::uint8_t write_fault = 10;
inline constexpr std::uint8_t read_fault = 11;
inline constexpr std::uint8_t general_failure = 12;
}  // namespace critical_code

// What DOS tells the critical-error handler (interrupt 24h).
struct CriticalError {
  bool character_device = false;   // else a block device on `drive`
  DriveNumber drive = 0;
  std::array<char, 8> device_name{};  // blank-padded, for character devices
  bool writing = false;            // the failing access was a write
  bool retry_allowed = true;
  bool allocation_table = false;   // the error lies in the file allocation table
  std::uint8_t error_code = 0;     // 0-21: 0 write-protected, 2 not ready, ...
};

enum class CriticalAnswer : std::uint8_t { retry, fail };

// Result of running a program: its exit code and how it ended
// (0 normal, 1 Ctrl-C, 2 critical error, 3 stayed resident).
struct ExitStatus {
  std::uint8_t code = 0;
  std::uint8_t termination = 0;
};
namespace termination {
inline constexpr std::uint8_t normal = 0;
inline constexpr std::uint8_t ctrl_c = 1;
inline constexpr std::uint8_t critical_error = 2;
inline constexpr std::uint8_t stayed_resident = 3;
}  // namespace termination

// A real-mode far pointer (an interrupt vector): offset, then segment, as stored.
struct FarPointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
  // The linear address it points at.
  [[nodiscard]] constexpr std::uint32_t linear() const { return (std::uint32_t{segment} << 4) + offset; }
};

// The 11-character blank-padded name and extension of a directory entry or
// file control block, no dot stored: "README  TXT". In patterns "?" matches
// any character.
using FcbName = std::array<char, 11>;

}  // namespace dk

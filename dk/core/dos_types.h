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

enum class OpenAccess : std::uint8_t {
  read_only_deny_none,   // 40h
  read_only_deny_write,  // 20h
  write_only,            // 01h
  read_write,            // 02h
};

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

}  // namespace dk

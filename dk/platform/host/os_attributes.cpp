/*
 * Translates host metadata to and from DOS form: attribute bytes from and to the text of an
 * extended attribute, and host times from and to packed 16-bit time and date words. The attribute
 * parser takes raw bytes, looks for a hex string first and then for a binary blob behind it. The
 * time side does its own calendar arithmetic and asks the C library only for the local offset,
 * which it keeps per thread between calls.
 */
#include "dk/platform/host/os_attributes.h"

#include <cstdio>

namespace dk {
namespace {

// Out of range reads as 0 rather than failing, so callers that must tell a real 0 from a short
// value check the length first.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

// There is no bounds check here: at + 2 must not exceed the size, which parseDosAttribute ensures
// by testing at + 4.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::optional<std::uint8_t> parseDosAttribute(std::span<const std::uint8_t> value) {
  std::size_t end = 0;
  while (end < value.size() && value[end] != 0) ++end;
  std::optional<std::uint32_t> hex;
  // Needs at least one digit after the prefix, so a bare "0x" is no number.
  if (end > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    std::uint32_t number = 0;
    bool valid = true;
    for (std::size_t i = 2; i < end; ++i) {
      std::uint8_t c = value[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) valid = false;
      number = number * 16 + static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
    }
    if (valid) hex = number;
  }
  // The NDR blob behind the NUL: version and level (u16 each, 2-aligned),
  // then the info structure 4-aligned.
  std::size_t at = end + 1;
  // For "0x22" and a NUL, end is 4 and at goes from 5 to 6; the info structure then moves from 10
  // to 12. With an empty string the two are 2 and 8.
  at += at % 2;
  if (at + 4 <= value.size()) {
    std::uint16_t version = le16(value, at);
    std::size_t info = at + 4;
    info += (4 - info % 4) % 4;
    if (version == 1 || version == 2) {
      if (info + 4 <= value.size()) return static_cast<std::uint8_t>(le32(value, info) & 0xFF);
    } else if (version >= 3 && version <= 5) {
      // In these versions a word of flags comes first, and the attributes behind it count only
      // when bit 0 is set; otherwise the hex string decides.
      if (info + 8 <= value.size() && (le32(value, info) & 0x01) != 0)
        return static_cast<std::uint8_t>(le32(value, info + 4) & 0xFF);
    }
  }
  if (hex) return static_cast<std::uint8_t>(*hex & 0xFF);
  return std::nullopt;
}

std::string formatDosAttribute(std::uint8_t attributes) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", attributes);
  return text;
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Shifts day 0 to 1 March of year 0, so that a leap day is the last day of its year. For days =
  // 0 this gives era 4, year_of_era 369, day_of_year 306 and m 10, hence 1 January 1970.
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto day_of_era = static_cast<unsigned>(days - era * 146097);
  unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  unsigned m = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m < 10 ? m + 3 : m - 9);
  year = static_cast<int>(static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

DosStamp dosStampOf(std::time_t when) {
  // The local offset is looked up once per hour of host time (listings
  // convert thousands of times; DST changes fall on whole hours).
  thread_local std::time_t cached_hour = -1;
  thread_local long cached_offset = 0;
  std::time_t hour = when / 3600;
  if (hour != cached_hour) {
    std::tm local{};
    ::localtime_r(&when, &local);
    cached_offset = local.tm_gmtoff;
    cached_hour = hour;
  }
  std::int64_t local_seconds = std::int64_t{when} + cached_offset;
  // Rounds towards minus infinity: second -1 belongs to day -1 at 86399 seconds, not to day 0.
  std::int64_t days = local_seconds >= 0 ? local_seconds / 86400 : (local_seconds - 86399) / 86400;
  auto seconds_of_day = static_cast<int>(local_seconds - days * 86400);
  int year = 0, month = 0, day = 0;
  civilFromDays(days, year, month, day);
  if (year < 1980) return {0, (1 << 5) | 1};
  if (year > 2107) return {static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29), static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31)};
  int hours = seconds_of_day / 3600, minutes = seconds_of_day / 60 % 60, seconds = seconds_of_day % 60;
  // Seconds are stored halved, so odd ones round down: 13:45:56 packs as 13, 45 and 28, which is
  // 6DBCh.
  return {static_cast<std::uint16_t>(hours << 11 | minutes << 5 | seconds / 2),
          static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day)};
}

std::time_t hostTimeOf(DosStamp stamp) {
  std::tm local{};
  local.tm_year = (stamp.date >> 9) + 80;
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  // Lets mktime work out whether daylight saving time applies, since the stamp does not record it.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace dk

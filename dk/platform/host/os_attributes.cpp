#include "dk/platform/host/os_attributes.h"

#include <cstdio>

namespace dk {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::optional<std::uint8_t> parseDosAttribute(std::span<const std::uint8_t> value) {
  std::size_t end = 0;
  while (end < value.size() && value[end] != 0) ++end;
  std::optional<std::uint32_t> hex;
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
  at += at % 2;
  if (at + 4 <= value.size()) {
    std::uint16_t version = le16(value, at);
    std::size_t info = at + 4;
    info += (4 - info % 4) % 4;
    if (version == 1 || version == 2) {
      if (info + 4 <= value.size()) return static_cast<std::uint8_t>(le32(value, info) & 0xFF);
    } else if (version >= 3 && version <= 5) {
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

DosStamp dosStampOf(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) return {0, (1 << 5) | 1};
  if (year > 2107) return {static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29), static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31)};
  return {static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2),
          static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday)};
}

std::time_t hostTimeOf(DosStamp stamp) {
  std::tm local{};
  local.tm_year = (stamp.date >> 9) + 80;
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace dk

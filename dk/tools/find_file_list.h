#pragma once
// The result list of find file: records of 65 bytes in the work buffer,
// each one line of text as the list shows it. A directory header holds the
// directory's full path from column 0; a separator is all blanks; a file
// line has the name from column 5, then size or "SUB-DIR", the attribute
// letters, the date and the time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dk/core/dos_types.h"

namespace dk {

inline constexpr std::size_t found_record_size = 65;

struct FoundRecord {
  std::array<char, found_record_size> text{};

  enum class Kind : std::uint8_t { separator, header, file };
  [[nodiscard]] Kind kind() const;
  [[nodiscard]] std::string_view line() const { return {text.data(), text.size()}; }
  // A header's path, a file line's name (blanks removed); "" for a separator.
  [[nodiscard]] std::string subject() const;
};
static_assert(sizeof(FoundRecord) == found_record_size && alignof(FoundRecord) == 1);

// Columns of a file line.
namespace found_column {
inline constexpr std::size_t name = 5;
inline constexpr std::size_t size = 19;       // 13 cells, right-aligned, to column 31
inline constexpr std::size_t sub_dir = 25;    // "SUB-DIR" to column 31
inline constexpr std::size_t attributes = 35; // "ASHR", "." for each bit not set
inline constexpr std::size_t date = 42;
inline constexpr std::size_t time = 52;
}  // namespace found_column

[[nodiscard]] FoundRecord separatorRecord();
// `path` upper-cased; at most 65 characters are kept.
[[nodiscard]] FoundRecord headerRecord(std::string_view path);
// The find record of a file or directory as its file line.
[[nodiscard]] FoundRecord fileRecord(const FindRecord& found, const CountryInfo& country);

// The list over the work buffer: at most (buffer size / 65) - 1 records, the
// bytes behind the last record free for the content test.
class FoundList {
 public:
  explicit FoundList(std::span<std::uint8_t> workBuffer) : buffer_(workBuffer) {}

  [[nodiscard]] std::size_t capacity() const;
  [[nodiscard]] std::size_t count() const { return count_; }
  [[nodiscard]] std::size_t freeRecords() const { return capacity() - count_; }
  [[nodiscard]] FoundRecord at(std::size_t index) const;
  // False when the list is full.
  bool add(const FoundRecord& record);
  void clear() { count_ = 0; }
  // The bytes behind the records.
  [[nodiscard]] std::span<std::uint8_t> freeBytes() const;

  // Where Go to leads from record `index`: the directory of the header at or
  // above it, and for a file line the file's name ("" for a header).
  struct Target {
    std::string directory;
    std::string file;
  };
  [[nodiscard]] Target targetOf(std::size_t index) const;

 private:
  std::span<std::uint8_t> buffer_;
  std::size_t count_ = 0;
};

}  // namespace dk

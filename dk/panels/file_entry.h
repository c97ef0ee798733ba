#pragma once
// The 24-byte file entry of a file-list panel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dk {

// Bits 6 and 7 of the attribute byte belong to the panel, not to DOS.
namespace entry_mark {
inline constexpr std::uint8_t selected = 0x40;
inline constexpr std::uint8_t restore = 0x80;
inline constexpr std::uint8_t both = selected | restore;
inline constexpr std::uint8_t dos_bits = 0x3F;
}  // namespace entry_mark

// Packed: the size field sits at the unaligned offset 18.
struct [[gnu::packed]] FileEntry {
  std::array<char, 13> name{};  // ASCIIZ, files in lower case, directories upper case
  std::uint8_t attributes = 0;  // DOS bits 0-5, selected bit 6, restore mark bit 7
  std::uint16_t time = 0;       // packed DOS time
  std::uint16_t date = 0;       // packed DOS date
  std::uint32_t size = 0;
  std::uint16_t order = 0;      // position in directory order, the key of Unsorted

  [[nodiscard]] std::string_view nameView() const {
    std::size_t length = 0;
    while (length < name.size() && name[length] != 0) ++length;
    return {name.data(), length};
  }
  void setName(std::string_view text);
  [[nodiscard]] bool isDirectory() const { return (attributes & 0x10) != 0; }
  [[nodiscard]] bool isSelected() const { return (attributes & entry_mark::selected) != 0; }
  [[nodiscard]] bool hasRestoreMark() const { return (attributes & entry_mark::restore) != 0; }
  [[nodiscard]] bool isHiddenOrSystem() const { return (attributes & 0x06) != 0; }
  // ".." and anything else whose name starts with a dot is never selected.
  [[nodiscard]] bool startsWithDot() const { return name[0] == '.'; }
  [[nodiscard]] bool isParent() const { return name[0] == '.' && name[1] == '.' && name[2] == 0; }
};
static_assert(sizeof(FileEntry) == 24);
static_assert(offsetof(FileEntry, attributes) == 13);
static_assert(offsetof(FileEntry, time) == 14);
static_assert(offsetof(FileEntry, date) == 16);
static_assert(offsetof(FileEntry, size) == 18);
static_assert(offsetof(FileEntry, order) == 22);

// The date word of 15 January 1992 that ".." carries when DOS reports no "." entries.
inline constexpr std::uint16_t parent_default_date = 6191;

}  // namespace dk

#pragma once
// The command history: 512 bytes kept in the carry-over block. Byte 0 is
// always zero (the sentinel, an empty entry in front of the most recent
// one). From byte 1 the entries follow, each an ASCIIZ command line, the most
// recent first; an empty entry ends the list. Entries and the ending zero lie
// within bytes 1..511. The history pointer is the offset of the entry last
// recalled, 0 (the sentinel) at every start.
//
// The object is a view: it works in place on the bytes it is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dk {

inline constexpr std::size_t command_history_size = 512;
using HistoryBytes = std::span<std::uint8_t, command_history_size>;
using HistoryPosition = std::uint16_t;
inline constexpr HistoryPosition history_sentinel = 0;

// Upper-case mapping used to compare history entries: ASCII letters below
// 80h, the country table for 80h..FFh.
using UpperCaseTable = std::span<const std::uint8_t, 128>;

class CommandHistory {
 public:
  explicit CommandHistory(HistoryBytes bytes) : bytes_(bytes) {}

  // Puts a line that has just been run in front of the history. An empty
  // line, or one equal byte for byte to the most recent entry, changes
  // nothing. Entries that no longer fit fall off the end. Lines are at most
  // 123 characters; anything from a zero byte on is not part of the line.
  void add(std::string_view line);

  // The entry at `position` (the sentinel gives "").
  [[nodiscard]] std::string_view entryAt(HistoryPosition position) const;

  // Ctrl-E: the entry after `position` (older); the same position when that
  // is the end of the list.
  [[nodiscard]] HistoryPosition older(HistoryPosition position) const;
  // Ctrl-X: the entry before `position` (more recent); from the most recent
  // entry the sentinel, which stays where it is.
  [[nodiscard]] HistoryPosition newer(HistoryPosition position) const;

  // Ctrl-Enter: the first entry after `position` that begins with `typed`,
  // compared without regard to case; nothing when none does.
  [[nodiscard]] std::optional<HistoryPosition> findStartingWith(HistoryPosition position, std::string_view typed,
                                                                UpperCaseTable upper) const;

  struct Entry {
    HistoryPosition position;
    std::string_view text;
  };
  // The entries, most recent first (the sentinel not included).
  [[nodiscard]] std::vector<Entry> entries() const;

 private:
  // Offset just behind the zero that ends the entry at `position` (never past
  // the end of the area).
  [[nodiscard]] std::size_t behind(std::size_t position) const;
  HistoryBytes bytes_;
};

// Upper case of a character byte: ASCII letters, the table for 80h..FFh.
[[nodiscard]] std::uint8_t upperCaseOf(std::uint8_t character, UpperCaseTable upper);

}  // namespace dk

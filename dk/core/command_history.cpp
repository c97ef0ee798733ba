/*
 * Keeps recent command lines as a packed list of zero-terminated strings, edited in place, with
 * byte offsets as positions. Going to an older entry skips forward over one zero; going to a newer
 * one scans back to the zero before it. A step that returns its own position means the end of the
 * list, and the search and listing loops stop on that. Adding a line shifts the bytes, so
 * positions and views taken earlier no longer name the same entries.
 */
#include "dk/core/command_history.h"

#include <algorithm>
#include <cstring>

namespace dk {
namespace {

constexpr std::size_t last_byte = command_history_size - 1;  // 511: only an ending zero may sit here
constexpr std::size_t longest_line = 123;

}  // namespace

std::uint8_t upperCaseOf(std::uint8_t character, UpperCaseTable upper) {
  if (character >= 0x80) return upper[character - 0x80];
  if (character >= 'a' && character <= 'z') return static_cast<std::uint8_t>(character - 'a' + 'A');
  return character;
}

std::size_t CommandHistory::behind(std::size_t position) const {
  std::size_t at = position;
  while (at < command_history_size && bytes_[at] != 0) ++at;
  return std::min(at + 1, command_history_size);
}

std::string_view CommandHistory::entryAt(HistoryPosition position) const {
  if (position >= command_history_size) return {};
  const std::size_t end = behind(position) - 1;
  return {reinterpret_cast<const char*>(bytes_.data()) + position, end - position};
}

void CommandHistory::add(std::string_view line) {
  bytes_[0] = 0;
  line = line.substr(0, std::min({line.find('\0'), line.size(), longest_line}));
  if (line.empty() || entryAt(1) == line) return;

  const std::size_t shift = line.size() + 1;
  // For "dir" the shift is 4: bytes 1 to 507 move to 5 to 511 and the last four fall off. The line
  // must not itself lie in this area, since it is copied only after the move.
  std::memmove(bytes_.data() + 1 + shift, bytes_.data() + 1, command_history_size - 1 - shift);
  std::memcpy(bytes_.data() + 1, line.data(), line.size());
  bytes_[1 + line.size()] = 0;

  // The first entry whose zero would not lie before byte 511 ends the list.
  std::size_t at = 1;
  while (at < last_byte && bytes_[at] != 0) {
    std::size_t zero = at;
    while (zero < last_byte && bytes_[zero] != 0) ++zero;
    // An entry whose zero is at 510 is kept, with the ending zero at 511. One reaching 511 is
    // dropped whole, never shortened.
    if (zero >= last_byte) break;
    at = zero + 1;
  }
  bytes_[std::min(at, last_byte)] = 0;
  bytes_[last_byte] = 0;
}

HistoryPosition CommandHistory::older(HistoryPosition position) const {
  const std::size_t next = behind(position);
  if (next >= command_history_size || bytes_[next] == 0) return position;
  return static_cast<HistoryPosition>(next);
}

// The position must be the start of an entry. With "dir" at 1 and "cls" at 5, the scan from 5 runs
// back to the zero at 0 and gives 1.
HistoryPosition CommandHistory::newer(HistoryPosition position) const {
  if (position == history_sentinel || position >= command_history_size) return history_sentinel;
  // bytes_[position - 1] ends the entry before; its start follows the zero before that.
  std::size_t start = position - 1;
  if (start == 0) return history_sentinel;
  while (start > 0 && bytes_[start - 1] != 0) --start;
  return static_cast<HistoryPosition>(start);
}

std::optional<HistoryPosition> CommandHistory::findStartingWith(HistoryPosition position, std::string_view typed,
                                                                UpperCaseTable upper) const {
  for (HistoryPosition at = older(position); at != position; position = at, at = older(at)) {
    const std::string_view entry = entryAt(at);
    if (entry.size() < typed.size()) continue;
    const bool same = std::equal(typed.begin(), typed.end(), entry.begin(), [&](char a, char b) {
      return upperCaseOf(static_cast<std::uint8_t>(a), upper) == upperCaseOf(static_cast<std::uint8_t>(b), upper);
    });
    if (same) return at;
  }
  return std::nullopt;
}

std::vector<CommandHistory::Entry> CommandHistory::entries() const {
  std::vector<Entry> list;
  for (HistoryPosition at = older(history_sentinel), before = history_sentinel; at != before;
       before = at, at = older(at))
    list.push_back({at, entryAt(at)});
  return list;
}

}  // namespace dk

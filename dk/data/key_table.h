#pragma once
// Key tables and the dispatcher.
//
// A key table is an ordered list of entries, each a key word and a command;
// a table may end with an entry whose key word is 0. An entry whose scan
// byte is 0 matches every key with that character code; any other entry
// matches only its exact key word. A key whose scan byte is 0 (a character
// typed with Alt on the numeric keypad) matches no entry at all.
//
// The command runs in place of its caller: it returns what the caller would
// have returned (for the main loop, the continuation point to go on with),
// and the caller hands that straight back:
//
//   Continuation panelKeys(MainLoop& loop, KeyWord key) {
//     if (auto next = dispatch(key, panel_key_table, loop)) return *next;
//     ...  // no entry claimed the key: the caller treats it itself
//   }

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "dk/data/key_words.h"

namespace dk {

[[nodiscard]] constexpr std::uint8_t scanByte(KeyWord key) { return static_cast<std::uint8_t>(key >> 8); }
[[nodiscard]] constexpr std::uint8_t characterByte(KeyWord key) { return static_cast<std::uint8_t>(key & 0xFF); }
[[nodiscard]] constexpr KeyWord keyWord(std::uint8_t scan, std::uint8_t character) {
  return static_cast<KeyWord>(scan << 8 | character);
}

template <class Command>
struct KeyBinding {
  KeyWord key = 0;
  Command command{};
};

template <class Command>
using KeyTable = std::span<const KeyBinding<Command>>;

[[nodiscard]] constexpr bool entryMatches(KeyWord entry, KeyWord key) {
  return characterByte(entry) == characterByte(key) && (scanByte(entry) == 0 || scanByte(entry) == scanByte(key));
}

// The command of the first entry that matches, or nullptr.
template <class Command>
[[nodiscard]] constexpr const Command* findCommand(KeyWord key, KeyTable<Command> table) {
  if (scanByte(key) == 0) return nullptr;
  for (const KeyBinding<Command>& entry : table) {
    if (entry.key == 0) break;
    if (entryMatches(entry.key, key)) return &entry.command;
  }
  return nullptr;
}

// Runs the command of the first matching entry with `args` and returns its
// result, or nothing when no entry matches: the caller then treats the key.
template <class Result, class... Parameters, class... Args>
std::optional<Result> dispatch(KeyWord key, KeyTable<Result (*)(Parameters...)> table, Args&&... args) {
  if (const auto* command = findCommand(key, table)) return (*command)(std::forward<Args>(args)...);
  return std::nullopt;
}

// The same for a table held as an array.
template <class Result, class... Parameters, std::size_t N, class... Args>
std::optional<Result> dispatch(KeyWord key, const std::array<KeyBinding<Result (*)(Parameters...)>, N>& table,
                               Args&&... args) {
  return dispatch(key, KeyTable<Result (*)(Parameters...)>(table), std::forward<Args>(args)...);
}

}  // namespace dk

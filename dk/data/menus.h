#pragma once
// The menu bar's five pull-down menus: where each box stands, its items
// with their shortcut labels, help topics, shortcut keys and commands.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dk/data/command_ids.h"
#include "dk/data/key_words.h"

namespace dk {

inline constexpr CommandId no_command = CommandId::count;

struct MenuItem {
  std::string_view text;  // empty: a separator line
  std::string_view key;   // the shortcut label at the right end of the row
  std::uint8_t help_topic = 0;
  CommandId command = no_command;
  // The Files menu's first eight items run these with Shift or Ctrl held.
  CommandId shift_command = no_command;
  CommandId ctrl_command = no_command;
  KeyWord shortcut = 0;  // the key that chooses the item while the menu is open
  [[nodiscard]] constexpr bool separator() const { return text.empty(); }
};

struct Menu {
  std::string_view title;
  int column = 0;  // of the box's left frame, on row 1
  int width = 0;   // frame to frame
  std::uint8_t help_topic = 0;  // while only the bar is active
  std::span<const MenuItem> items;
};

inline constexpr int menu_count = 5;
namespace menu_number {
inline constexpr int left = 1;
inline constexpr int files = 2;
inline constexpr int commands = 3;
inline constexpr int options = 4;
inline constexpr int right = 5;
}  // namespace menu_number

// Menu 1 (Left) to 5 (Right); any other number gives the Left menu.
[[nodiscard]] const Menu& menuOf(int number);

// The hot letter of an item: the first capital letter A-Z of its text, or 0.
[[nodiscard]] constexpr char hotLetter(std::string_view text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// Ctrl-M: a key with character 13 other than Enter.
inline constexpr KeyWord ctrl_m = 0x320D;

}  // namespace dk

#pragma once
// The messages of a command run.

#include <string_view>

namespace dk {

// The messages of a command run (BIOS teletype, "\r\n" line ends).
namespace run_text {
inline constexpr std::string_view cannot_find = "\r\nCan't find the file: ";
inline constexpr std::string_view press_enter_or_escape = "\r\nPress ENTER to try again or ESC to abort\r\n";
inline constexpr std::string_view not_enough_memory = "There is not enough memory to run this command\r\n";
inline constexpr std::string_view too_big = "Program too big to fit in memory\r\n";
inline constexpr std::string_view bad_or_missing = "\r\nBad or missing ";
inline constexpr std::string_view default_interpreter = "COMMAND.COM";
}  // namespace run_text

}  // namespace dk

#pragma once
// The texts the start-up writes to the screen as the operating system's
// teletype output (before the panels are drawn, or instead of them).

#include <string_view>

namespace dk::startup_text {

inline constexpr std::string_view version = "\r\nThis program requires DOS 3.20 or later.\r\n";
inline constexpr std::string_view memory = "Program too big to fit in memory\r\n";
inline constexpr std::string_view setup_invalid = "DK.INI is not correct.\r\n";
// After a program that left the screen in a graphics mode; written in two
// pieces, the screen is always 80 columns wide there.
inline constexpr std::string_view press_enter = "\r\nPress ENTER to return ";
inline constexpr std::string_view to_commander = "to the Dravik Commander";

}  // namespace dk::startup_text

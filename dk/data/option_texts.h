#pragma once
// What `dk --version` and `dk --help` print on the standard output.

#include <string_view>

namespace dk::option_text {

inline constexpr std::string_view version_option = "--version";
inline constexpr std::string_view help_option = "--help";

inline constexpr std::string_view version = "dk (The Dravik Commander) 4.0\n";
inline constexpr std::string_view usage =
    "Usage: dk [COMMAND]\n"
    "       dk --version | --help\n"
    "The Dravik Commander, a two-panel file manager. A COMMAND given on the command\n"
    "line is run first, through the command interpreter, before the panels are shown.\n"
    "--version and --help count only when they are the one argument.\n";

}  // namespace dk::option_text

#pragma once
// Texts and roles of the command line's history dialog and name insertion.

#include <cstdint>
#include <string_view>

#include "dk/data/colour_roles.h"

namespace dk::shell_text {

inline constexpr std::string_view history_title = " History ";
inline constexpr int history_role = colour_role::list;
inline constexpr int history_bar_role = colour_role::list_bar;
inline constexpr std::uint8_t history_help_topic = 33;
// Behind a directory inserted by Ctrl-I: every file in it, in the form of
// the system that runs the commands (a host path, or DOS itself).
inline constexpr std::string_view all_files_host = "/*";
inline constexpr std::string_view all_files_dos = "\\*.*";

}  // namespace dk::shell_text

#pragma once
// Texts and roles of the command line's history dialog and name insertion.

#include <cstdint>
#include <string_view>

#include "dk/data/colour_roles.h"
#include "dk/data/key_table.h"
#include "dk/data/key_words.h"

namespace dk::shell_text {

inline constexpr std::string_view history_title = " History ";
inline constexpr int history_role = colour_role::list;
inline constexpr int history_bar_role = colour_role::list_bar;
inline constexpr std::uint8_t history_help_topic = 33;
// Behind a directory inserted by Ctrl-I: every file in it, in the form of
// the system that runs the commands (a host path, or DOS itself).
inline constexpr std::string_view all_files_host = "/*";
inline constexpr std::string_view all_files_dos = "\\*.*";

// The keys of the history list.
enum class HistoryKey : std::uint8_t { up, down, top, bottom, run, place, cancel };
inline constexpr KeyBinding<HistoryKey> history_keys[] = {
    {keys::up, HistoryKey::up},         {keys::down, HistoryKey::down},    {keys::home, HistoryKey::top},
    {keys::page_up, HistoryKey::top},   {keys::end, HistoryKey::bottom},   {keys::page_down, HistoryKey::bottom},
    {keys::enter, HistoryKey::run},     {0x000A, HistoryKey::place},       // any key with character 10
    {keys::esc, HistoryKey::cancel},    {keys::f10, HistoryKey::cancel},
};

}  // namespace dk::shell_text

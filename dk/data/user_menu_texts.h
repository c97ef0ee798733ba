#pragma once
// The user menu, the extension files and the direct start of a viewer or
// editor: file names, limits, boxes, texts and keys.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dk/data/colour_roles.h"
#include "dk/data/key_table.h"
#include "dk/data/key_words.h"

namespace dk::user_menu_text {

inline constexpr std::string_view menu_file = "DK.MNU";
inline constexpr std::string_view extension_file = "DK.EXT";
inline constexpr std::string_view viewers_file = "DKVIEW.EXT";
inline constexpr std::string_view editors_file = "DKEDIT.EXT";
inline constexpr std::string_view list_file = "dk.lst";
inline constexpr std::string_view menu_extension = ".MNU";

// Only the first bytes of a file are read: 3999 of DK.MNU, DKVIEW.EXT and
// DKEDIT.EXT, 511 of each DK.EXT.
inline constexpr std::size_t menu_file_limit = 3999;
inline constexpr std::size_t extension_file_limit = 511;

// The pop-up menu.
inline constexpr std::string_view menu_title = " User Menu ";
inline constexpr std::string_view no_menu_file = "Could not find the menu file";
inline constexpr int menu_role = colour_role::list;
inline constexpr int menu_bar_role = colour_role::list_bar;
inline constexpr std::uint8_t menu_help_topic = 17;
inline constexpr int menu_width_minimum = 11;
inline constexpr int menu_width_maximum = 63;
inline constexpr int menu_rows_kept = 6;  // entries: at most the screen rows minus these

enum class MenuKey : std::uint8_t { up, down, first, last, run, close };
inline constexpr KeyBinding<MenuKey> menu_keys[] = {
    {keys::up, MenuKey::up},          {keys::down, MenuKey::down},     {keys::home, MenuKey::first},
    {keys::page_up, MenuKey::first},  {keys::end, MenuKey::last},      {keys::page_down, MenuKey::last},
    {keys::enter, MenuKey::run},      {keys::esc, MenuKey::close},     {keys::f10, MenuKey::close},
};

// The function keys a menu prefix can name: F1 to F12.
inline constexpr KeyWord function_keys[12] = {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000,
                                              0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600};

// The four edit commands.
inline constexpr std::string_view edit_menu_title = " User Menu ";
inline constexpr std::string_view edit_extension_title = " Extension File ";
inline constexpr std::string_view edit_question_first = "Do you wish to edit the main,";
inline constexpr std::string_view edit_question_second = "or a local ^I?";
inline constexpr std::string_view edit_menu_kind = "user menu";
inline constexpr std::string_view edit_extension_kind = "extension file";
inline constexpr std::string_view edit_buttons = "Main" "\xFF\x03" "Local" "\xFF\x03" "Cancel";
inline constexpr std::uint8_t edit_menu_help_topic = 38;
inline constexpr std::uint8_t edit_extension_help_topic = 42;
inline constexpr std::uint8_t edit_viewers_help_topic = 43;
inline constexpr std::uint8_t edit_editors_help_topic = 44;

// The direct start of a viewer or editor.
inline constexpr std::string_view view_title = " View ";
inline constexpr std::string_view edit_title = " Edit ";
inline constexpr std::string_view loading_viewer = "Loading the viewer:";
inline constexpr std::string_view loading_editor = "Loading the editor:";
inline constexpr std::string_view error_title = " Error ";
inline constexpr std::string_view not_enough_memory = "Not enough memory to load";
inline constexpr std::string_view cannot_run = "Can't run commands for some reason.";
inline constexpr std::string_view try_rebooting = "Try rebooting.";
// The parameter block behind the path: "Kelvo" at bytes 1-5, 1Fh 01h at 7-8.
inline constexpr std::size_t parameter_block_size = 45;
inline constexpr std::string_view parameter_magic = "Kelvo";
// Where the host hands the parameter block to the program, as hex digits.
inline constexpr std::string_view parameters_variable = "DK_PARAMETERS";

}  // namespace dk::user_menu_text

#include "dk/data/box_descriptor.h"

namespace dk::user_menu_text {

// ^I the title (" View " or " Edit "), ^W "Loading the viewer:" or
// "Loading the editor:", ^V the program's path. Shown while the program runs.
extern const BoxDescriptor loading;

}  // namespace dk::user_menu_text

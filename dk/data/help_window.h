#pragma once
// The constant data of the help window: its texts, its two button rows and
// their layouts, and its key table.

#include <array>
#include <cstdint>
#include <string_view>

#include "dk/data/dialog_template.h"
#include "dk/data/key_table.h"

namespace dk::help_window {

inline constexpr std::string_view title = " Help ";
inline constexpr std::string_view product_line = "The Dravik Commander, Version 4.0";
inline constexpr std::string_view file_name = "DK.HLP";

// Colour roles: the window (and the markup's normal text), "^r" and the
// chosen button, the selected index entry, "^u".
inline constexpr int role_window = 27;
inline constexpr int role_highlight = 28;
inline constexpr int role_selected = 29;
inline constexpr int role_underline = 30;
inline constexpr std::uint8_t key_bar_context = 1;

// The button rows: index page and text page (one box line each, drawn from
// the button row's first column).
inline constexpr std::string_view index_buttons = "\xFF\x15[ Help ]\xFF\x03[ Cancel ]";
inline constexpr std::string_view text_buttons =
    "\xFF\x07[ Next ]\xFF\x03[ Previous ]\xFF\x03[ Index ]\xFF\x03[ Cancel ]";
inline constexpr std::array<ButtonPlace, 2> index_layout{{{8, 21}, {10, 32}}};
inline constexpr std::array<ButtonPlace, 4> text_layout{{{8, 7}, {12, 18}, {9, 33}, {10, 45}}};

enum class IndexButton : std::uint8_t { help = 0, cancel = 1 };
enum class TextButton : std::uint8_t { next = 0, previous = 1, index = 2, cancel = 3 };

// The error box when the file cannot be read.
inline constexpr std::array<std::string_view, 2> error_lines{"There was error reading data", "from the help file."};

enum class Key : std::uint8_t {
  up, down, home, end, page_up, page_down, enter, close,
  previous_button, next_button,
};

extern const std::array<KeyBinding<Key>, 16> keys;

}  // namespace dk::help_window

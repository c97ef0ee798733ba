/*
 * Describes the Configuration and Advanced Options dialogs as constant data. Each has text lines
 * that draw the frames and empty brackets, a control table that puts the live fields on top of
 * them, and a template that joins box, controls and buttons. Text and controls are linked only by
 * row and column numbers, and the controls by their positions in the table. Moving a line or a
 * control therefore means renumbering what refers to it.
 */
#include "dk/data/setup_dialogs.h"

namespace dk::setup_dialogs {
namespace {

// The same number as menu_number::options.
constexpr std::uint8_t menu_title_options = 4;
// Both dialogs end in the same button line, so they share this layout: "[ Ok ]" 6 wide at offset
// 0, "[ Cancel ]" 10 wide at offset 6 + 3 = 9.
constexpr ButtonPlace ok_cancel[] = {{6, 0}, {10, 9}};
constexpr ButtonLayout ok_cancel_layout[] = {ok_cancel};

// Four framed groups side by side, 56 columns wide; the box is centred on
// column 40 with its top margin on row 1, so its text starts at column 5 of
// the box.
constexpr BoxLine configuration_lines[] = {
    " Configuration ",
    "\xDA Screen colors \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF  \xDA Panel options \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 ( ) Black & White    \xB3  \xB3 [ ] Ins moves down         \xB3",
    "\xB3 ( ) Color            \xB3  \xB3 [ ] Auto change directory  \xB3",
    "\xB3 ( ) Laptop           \xB3  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9  \xDA Other options \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xDA Screen blank delay \xC4\xC4\xBF  \xB3 [ ] Menu bar always visible\xB3",
    "\xB3 ( ) 40 minutes       \xB3  \xB3 [ ] Auto save setup        \xB3",
    "\xB3 ( ) 20 minutes       \xB3  \xB3 [ ] Zooming boxes          \xB3",
    "\xB3 ( )  5 minutes       \xB3  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "\xB3 ( )  3 minutes       \xB3  \xDA Mouse options \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 ( )  1 minute        \xB3  \xB3 [ ] Left-handed mouse      \xB3",
    "\xB3 ( ) Off              \xB3  \xB3 [ ] Fast mouse reset       \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "Press ^r Space ^r to change an option, ^r \x18 ^r and ^r \x19 ^r",
    "to move between options",
    separator_line,
    "[ Ok ]" "\xFF\x03" "[ Cancel ]",
};
constexpr BoxDescriptor configuration_box =
    makeBox(box_roles::configuration, SaveAreaId::dialog, configuration_lines);

using N = std::uint8_t;
// These are combined with a control's index to say which button of a radio group is entered. Down
// from the colours uses delays | first and lands on 40 minutes; up from the delays uses colours |
// last and lands on Laptop.
constexpr N first = neighbour::radio_first;
constexpr N last = neighbour::radio_last_option;
// Positions in configuration_controls, used there as neighbours, so the names must keep the order
// of its rows. For a radio group, detail is the number of its buttons, 3 colours and 6 delays; the
// delays must also match blank_delays in number and order. For a check box, detail is the variable
// of its setting, 7 above its working byte: ins has 2 and 9.
constexpr N colours = 0, delays = 1, ins = 2, auto_cd = 3, menu_bar = 4, auto_save = 5, zooming = 6,
            left_handed = 7, fast_reset = 8, buttons = 9;

//       kind                     up                down                left            right          col row var detail
constexpr Control configuration_controls[] = {
    {ControlKind::radio_group, buttons, delays | first, colours, ins, 8, 3, 0, 3},
    {ControlKind::radio_group, colours | last, buttons, delays, menu_bar, 8, 8, 1, 6},
    {ControlKind::check_box, buttons, auto_cd, colours, ins, 34, 3, 2, 9},
    {ControlKind::check_box, ins, menu_bar, colours, auto_cd, 34, 4, 3, 10},
    {ControlKind::check_box, auto_cd, auto_save, delays | first, menu_bar, 34, 7, 4, 11},
    {ControlKind::check_box, menu_bar, zooming, delays | first, auto_save, 34, 8, 5, 12},
    {ControlKind::check_box, auto_save, left_handed, delays | first, zooming, 34, 9, 6, 13},
    {ControlKind::check_box, zooming, fast_reset, delays | first, left_handed, 34, 12, 7, 14},
    {ControlKind::check_box, left_handed, buttons, delays | first, fast_reset, 34, 13, 8, 15},
    {ControlKind::button_row, fast_reset, colours | first, buttons, buttons, 30, 18, 16, 0},
};

// 38 columns wide, centred on column 40: the text starts at column 5 of the box.
constexpr BoxLine advanced_lines[] = {
    " Advanced Options ",
    "\xDA Key configuration \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 [ ] Alt alone selects menu         \xB3",
    "\xB3 [ ] Escape toggles panels on/off   \xB3",
    "\xB3 [ ] Alternative viewer             \xB3",
    "\xB3 [ ] Alternative editor             \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "\xDA Other options \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 [ ] Quick execute commands         \xB3",
    "\xB3 [ ] Clear keyboard buffer          \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "Press ^r Space ^r to change an option,",
    "arrows to move between options",
    separator_line,
    "[ Ok ]" "\xFF\x03" "[ Cancel ]",
};
constexpr BoxDescriptor advanced_box = makeBox(box_roles::configuration, SaveAreaId::dialog, advanced_lines);

//       kind                   up down left right col row var detail
constexpr Control advanced_controls[] = {
    {ControlKind::check_box, 6, 1, 0, 0, 8, 3, 0, 6},
    {ControlKind::check_box, 0, 2, 1, 1, 8, 4, 1, 7},
    {ControlKind::check_box, 1, 3, 2, 2, 8, 5, 2, 8},
    {ControlKind::check_box, 2, 4, 3, 3, 8, 6, 3, 9},
    {ControlKind::check_box, 3, 5, 4, 4, 8, 9, 4, 10},
    {ControlKind::check_box, 4, 6, 5, 5, 8, 10, 5, 11},
    {ControlKind::button_row, 5, 0, 6, 6, 30, 15, 12, 0},
};

}  // namespace

//                                      box                 col row check    bar menu                 help flags
const DialogTemplate configuration = {&configuration_box, 40, 1, nullptr, 1, menu_title_options, 40, 0,
                                      configuration_controls, ok_cancel_layout};
// Help topics 40 and 41 are those of the matching items in the Options menu. This box is shorter
// and starts at row 3 instead of 1.
const DialogTemplate advanced_options = {&advanced_box, 40, 3, nullptr, 1, menu_title_options, 41, 0,
                                         advanced_controls, ok_cancel_layout};

}  // namespace dk::setup_dialogs

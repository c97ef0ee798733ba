/*
 * Holds the constant layouts of the two attribute dialogs, one with separate Set and Clear columns
 * and one with a single column for one file. Each template ties a box, whose lines draw the
 * frame's contents, to a control list that places the active fields over those lines and links
 * them for keyboard movement. Texts, control positions and links depend on each other, so moving a
 * line or adding a control means adjusting all of them.
 */
#include "dk/data/attribute_dialogs.h"

#include "dk/data/attribute_texts.h"

namespace dk::attribute_dialogs {
namespace {

constexpr std::uint8_t menu_title_files = 2;

// Width and offset of each button: "[ Set ]" takes 7 columns from 0, a gap of 3 follows, and "[
// Cancel ]" takes 10 columns from 10. Both must match the last line of the boxes.
constexpr ButtonPlace set_cancel[] = {{7, 0}, {10, 10}};
constexpr ButtonLayout set_cancel_layout[] = {set_cancel};
// "[ Set ]   [ Cancel ]" is 20 wide, centred on 40.
constexpr std::uint8_t button_column = 30;

constexpr std::uint16_t date_field = inputDetail(stamp_field_width, input_flag::trim);
// Both fields are in the same dialog, so the time field is given the second edit buffer to keep
// its text apart from the date.
constexpr std::uint16_t time_field = inputDetail(stamp_field_width, input_flag::trim | input_flag::second_edit_buffer);

// ---------------------------------------------------------------------------
//                ╔══════════ Attributes ═══════════╗
//                ║     Change file attributes      ║
//                ║           Set  Clear            ║
//                ║          [ ]  [ ] Read only     ║
//                ║          [ ]  [ ] Archive       ║
//                ║          [ ]  [ ] Hidden        ║
//                ║          [ ]  [ ] System        ║
//                ║ Date           Time             ║
//                ╟─────────────────────────────────╢
//                ║       [ Set ]   [ Cancel ]      ║
//                ╚═════════════════════════════════╝
constexpr BoxLine two_column_lines[] = {
    attribute_texts::title_attributes,
    "Change file attributes^I",
    "^uSet  Clear^u" "\xFF\x06",
    " [ ]  [ ] Read only",
    " [ ]  [ ] Archive  ",
    " [ ]  [ ] Hidden   ",
    " [ ]  [ ] System   ",
    "Date " "\xFF\x0A" "  Time " "\xFF\x0A",
    separator_line,
    "[ Set ]" "\xFF\x03" "[ Cancel ]",
};
// In the lines, \xFF and a count stand for that many blanks. The date field starts at column 10;
// its 10 blanks and the 7 characters of "  Time " put the time field at 27, as in the controls
// below.
constexpr BoxDescriptor two_column_box = makeBox(box_roles::dialog, SaveAreaId::dialog, two_column_lines);

//                 kind                  up down left right col row var detail
constexpr Control two_column_controls[] = {
    {ControlKind::check_box, 10, 1, 4, 4, 13, 4, 0, 0},
    {ControlKind::check_box, 0, 2, 5, 5, 13, 5, 1, 1},
    {ControlKind::check_box, 1, 3, 6, 6, 13, 6, 2, 2},
    {ControlKind::check_box, 2, 8, 7, 7, 13, 7, 3, 3},
    {ControlKind::check_box, 10, 5, 0, 0, 18, 4, 4, 4},
    {ControlKind::check_box, 4, 6, 1, 1, 18, 5, 5, 5},
    {ControlKind::check_box, 5, 7, 2, 2, 18, 6, 6, 6},
    {ControlKind::check_box, 6, 9, 3, 3, 18, 7, 7, 7},
    {ControlKind::input_line, 3, 10, 9, 9, 10, 8, 8, date_field},
    {ControlKind::input_line, 7, 10, 8, 8, 27, 8, 9, time_field},
    {ControlKind::button_row, 8, 0, 10, 10, button_column, 10, 10, 0},
};

// ---------------------------------------------------------------------------
//                ╔══════════ Attributes ═══════════╗
//                ║   Change file attributes for    ║
//                ║          "REPORT.TXT"           ║
//                ║          [ ] Read only          ║
//                ║          [ ] Archive            ║
//                ║          [ ] Hidden             ║
//                ║          [ ] System             ║
//                ║ Date           Time             ║
//                ╟─────────────────────────────────╢
//                ║       [ Set ]   [ Cancel ]      ║
//                ╚═════════════════════════════════╝
constexpr BoxLine one_column_lines[] = {
    attribute_texts::title_attributes,
    "Change file attributes^I",
    "\"^V\"",
    "[ ] Read only",
    "[ ] Archive  ",
    "[ ] Hidden   ",
    "[ ] System   ",
    "Date " "\xFF\x0A" "  Time " "\xFF\x0A",
    separator_line,
    "[ Set ]" "\xFF\x03" "[ Cancel ]",
};
// No argument list is passed, so argument_count is 0 and the file name for "^V" has to be supplied
// from outside the descriptor.
constexpr BoxDescriptor one_column_box = makeBox(box_roles::dialog, SaveAreaId::dialog, one_column_lines);

// Up, down, left and right are indexes into this list, so inserting a control shifts them. Down
// from System (3) reaches the date (4), then the buttons (6), then Read only (0); the time (5) is
// reached sideways from the date. A control that names itself keeps the focus. Rows count the
// title as 1: "[ ] Read only" is the fourth line, hence row 4.
constexpr Control one_column_controls[] = {
    {ControlKind::check_box, 6, 1, 0, 0, 15, 4, 0, 0},
    {ControlKind::check_box, 0, 2, 1, 1, 15, 5, 1, 1},
    {ControlKind::check_box, 1, 3, 2, 2, 15, 6, 2, 2},
    {ControlKind::check_box, 2, 4, 3, 3, 15, 7, 3, 3},
    {ControlKind::input_line, 3, 6, 5, 5, 10, 8, 4, date_field},
    {ControlKind::input_line, 3, 6, 4, 4, 27, 8, 5, time_field},
    {ControlKind::button_row, 4, 0, 6, 6, button_column, 10, 6, 0},
};

}  // namespace

//                              box            col row check  bar menu              help
const DialogTemplate two_column = {&two_column_box, 40, 5, nullptr, 1, menu_title_files,
                                   attribute_texts::help_attributes, 0, two_column_controls, set_cancel_layout};
// The extern declaration in the header gives this constant external linkage; without it, const
// would keep it local to this source file. The box and controls it refers to are constants that
// last for the whole run.
const DialogTemplate one_column = {&one_column_box, 40, 5, nullptr, 1, menu_title_files,
                                   attribute_texts::help_attributes, 0, one_column_controls, set_cancel_layout};

}  // namespace dk::attribute_dialogs

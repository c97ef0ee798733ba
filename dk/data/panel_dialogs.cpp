/*
 * Describes the file-group dialog and the two Filter dialogs as constant data. Each template ties
 * together a box made from its text lines, the controls placed on those lines, and the button
 * layout where there are buttons. The left and right filters share one box and differ in screen
 * position. Control rows depend on the text lines, so the two must be edited together.
 */
#include "dk/data/panel_dialogs.h"

namespace dk::panel_dialogs {
namespace {

// The same number as menu_number::files.
constexpr std::uint8_t menu_title_files = 2;

// ---------------------------------------------------------------------------
//                       ╔══════ Select ══════╗
//                       ║  Select the files  ║
//                       ║  *.*               ║
//                       ╚════════════════════╝
constexpr BoxLine group_lines[] = {" ^I ", "^I the files", "\xFF\x0E"};
constexpr BoxDescriptor group_box = makeBox(box_roles::dialog, SaveAreaId::dialog, group_lines);
constexpr Control group_controls[] = {
    {ControlKind::input_line, 0, 0, 0, 0, 5, 3, 0, inputDetail(12, input_flag::trim)},
};

// ---------------------------------------------------------------------------
//               ╔═════════ Filter ═════════╗
//               ║ Select files to display  ║
//               ║ Custom:                  ║
//               ║ [ ] Hidden files         ║
//               ║ [ ] Executable files     ║
//               ╟──────────────────────────╢
//               ║   [ Ok ]   [ Cancel ]    ║
//               ╚══════════════════════════╝
constexpr BoxLine filter_lines[] = {
    " Filter ",
    "Select files to display",
    "Custom:" "\xFF\x0E",
    "[ ] Hidden files" "\xFF\x05",
    "[ ] Executable files ",
    separator_line,
    "[ Ok ]" "\xFF\x03" "[ Cancel ]",
};
constexpr BoxDescriptor filter_box = makeBox(box_roles::dialog, SaveAreaId::dialog, filter_lines);

// Width and offset of each button: "[ Ok ]" is 6 wide at 0, and after 3 blanks "[ Cancel ]", 10
// wide, starts at 9.
constexpr ButtonPlace ok_cancel[] = {{6, 0}, {10, 9}};
constexpr ButtonLayout ok_cancel_layout[] = {ok_cancel};

//                 kind                   up down left right col row var detail
constexpr Control filterControls(std::uint8_t buttonColumn, int index) {
  // Up and down link the controls in a ring, 0 to 1, 2, 3 and back to 0, while left and right name
  // the control itself. The numbers are positions in the arrays below, so these must list index 0
  // to 3 in order. For a check box, var is the working byte and detail the variable of the
  // setting: 1 goes with 3, and 2 with 4.
  switch (index) {
    case 0:
      return {ControlKind::input_line, 3, 1, 0, 0, 14, 3, 0, inputDetail(12, input_flag::trim)};
    case 1:
      return {ControlKind::check_box, 0, 2, 1, 1, 7, 4, 1, 3};
    case 2:
      return {ControlKind::check_box, 1, 3, 2, 2, 7, 5, 2, 4};
    default:
      return {ControlKind::button_row, 2, 0, 3, 3, buttonColumn, 7, 5, 0};
  }
}
// The button column is 10 here and 50 on the right, 40 apart like the box centres 20 and 60. The
// other columns are the same for both, as they count from the box.
constexpr Control filter_left_controls[] = {filterControls(10, 0), filterControls(10, 1), filterControls(10, 2),
                                            filterControls(10, 3)};
constexpr Control filter_right_controls[] = {filterControls(50, 0), filterControls(50, 1), filterControls(50, 2),
                                             filterControls(50, 3)};

}  // namespace

//                               box         col row check    bar menu               help flags
const DialogTemplate group = {&group_box, 40, 5, nullptr, 1, menu_title_files, 25, 0, group_controls, {}};
// Help topic 14 is also that of the " fiLter..." menu items.
const DialogTemplate filter_left = {&filter_box, 20, 5, nullptr, 1, menu_title_leave, 14, 0,
                                    filter_left_controls, ok_cancel_layout};
const DialogTemplate filter_right = {&filter_box, 60, 5, nullptr, 1, menu_title_leave, 14, 0,
                                     filter_right_controls, ok_cancel_layout};

}  // namespace dk::panel_dialogs

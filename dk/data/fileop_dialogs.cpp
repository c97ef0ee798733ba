/*
 * Builds the four dialogs that ask for the target of a copy or move. Two boxes serve them, one
 * with a single input line and one with two, and targetDialog joins a box with its controls and
 * help topic. Box lines, control positions and button layout describe the same screen separately,
 * so they have to change together.
 */
#include "dk/data/fileop_dialogs.h"

#include "dk/data/fileop_texts.h"

namespace dk::fileop_dialogs {
namespace {

constexpr std::uint8_t menu_title_files = 2;

// An offset is the previous offset plus that button's width plus the gap of 3: 0 + 8 + 3 = 11,
// then 11 + 12 + 3 = 26. The width 8 fits only a four-letter ^I, such as Copy.
constexpr ButtonPlace target_buttons[] = {{8, 0}, {12, 11}, {10, 26}};
constexpr ButtonLayout target_layout[] = {target_buttons};
// "[ Copy ]   [ F10-Tree ]   [ Cancel ]" is 36 wide, centred on 40.
constexpr std::uint8_t button_column = 22;

// ---------------------------------------------------------------------------
//  ╔═════════════════════════════ Copy ═══════════════════════════════╗
//  ║ Copy "report.txt" to                                             ║
//  ║ C:\DOCS                                                          ║
//  ╟──────────────────────────────────────────────────────────────────╢
//  ║             [ Copy ]   [ F10-Tree ]   [ Cancel ]                 ║
//  ╚══════════════════════════════════════════════════════════════════╝
constexpr BoxLine target_lines[] = {
    "^W", "^V", "\xFF\x40", separator_line, "[^I]" "\xFF\x03" "[ F10-Tree ]" "\xFF\x03" "[ Cancel ]",
};
// The title takes row 1, so the 64 (0x40) blanks fall on row 3 and the buttons on row 5, as the
// controls below expect.
constexpr BoxDescriptor target_box = makeBox(box_roles::dialog, SaveAreaId::dialog, target_lines);
//                 kind                   up down left right col row var detail
constexpr Control target_controls[] = {
    {ControlKind::input_line, 1, 1, 0, 0, 5, 3, 0, inputDetail(64, input_flag::trim)},
    {ControlKind::button_row, 0, 0, 1, 1, button_column, 5, 1, 0},
};

// ---------------------------------------------------------------------------
//  ╔═════════════════════════════ Copy ═══════════════════════════════╗
//  ║                            Copy file                             ║
//  ║ *.TXT                                                            ║
//  ║                                to                                ║
//  ║ C:\DOCS                                                          ║
//  ╟──────────────────────────────────────────────────────────────────╢
//  ║             [ Copy ]   [ F10-Tree ]   [ Cancel ]                 ║
//  ╚══════════════════════════════════════════════════════════════════╝
constexpr BoxLine typed_lines[] = {
    "^W", "^V", "\xFF\x40", "to", "\xFF\x40", separator_line,
    "[^I]" "\xFF\x03" "[ F10-Tree ]" "\xFF\x03" "[ Cancel ]",
};
constexpr BoxDescriptor typed_box = makeBox(box_roles::dialog, SaveAreaId::dialog, typed_lines);
// Up and Down run in a ring through the three controls. The caller's variables come in the same
// order: two texts, each with room for 64 characters and the zero, then the byte for the chosen
// button.
constexpr Control typed_controls[] = {
    {ControlKind::input_line, 2, 1, 0, 0, 5, 3, 0, inputDetail(64, input_flag::trim)},
    {ControlKind::input_line, 0, 2, 1, 1, 5, 5, 1, inputDetail(64, input_flag::trim | input_flag::second_edit_buffer)},
    {ControlKind::button_row, 1, 0, 2, 2, button_column, 7, 2, 0},
};

// F10 accepts with result 1, the index of [ F10-Tree ], so that button has to stay second. The
// template only points to box and controls, which therefore need static storage.
constexpr DialogTemplate targetDialog(const BoxDescriptor* box, std::span<const Control> controls,
                                      std::uint8_t helpTopic) {
  //      box  col row check    bar menu              help       flags
  return {box, 40, 4, nullptr, 1, menu_title_files, helpTopic, dialog_flag::f10_button, controls, target_layout};
}

}  // namespace

const DialogTemplate copy_target = targetDialog(&target_box, target_controls, fileop_texts::help_copy);
const DialogTemplate move_target = targetDialog(&target_box, target_controls, fileop_texts::help_move);
const DialogTemplate copy_typed = targetDialog(&typed_box, typed_controls, fileop_texts::help_copy);
const DialogTemplate move_typed = targetDialog(&typed_box, typed_controls, fileop_texts::help_move);

}  // namespace dk::fileop_dialogs

#include "dk/data/dialogs.h"

namespace dk::dialogs {
namespace {

// Button layouts: (width, offset) of each button on its row.
constexpr ButtonPlace yes_no[] = {{3, 0}, {2, 6}};
constexpr ButtonPlace retry_abort[] = {{7, 0}, {7, 8}};
constexpr ButtonPlace ok_only[] = {{4, 0}};
constexpr ButtonPlace ok_cancel[] = {{2, 0}, {6, 5}};

constexpr ButtonLayout yes_no_layout[] = {yes_no};
constexpr ButtonLayout retry_abort_layout[] = {retry_abort};
constexpr ButtonLayout ok_only_layout[] = {ok_only};
constexpr ButtonLayout ok_cancel_layout[] = {ok_cancel};

// A button row alone in a box: its line, the absolute column of its first
// button and its layout (index 0 of the template's layouts). Neighbours all
// point to itself.
constexpr Control buttonsOnly(std::uint8_t column, std::uint8_t row) {
  return Control{ControlKind::button_row, 0, 0, 0, 0, column, row, 0, 0};
}

// ---------------------------------------------------------------------------
//   ╔═══════════ The Dravik Commander ══════════╗
//   ║ Do you want to quit the Dravik Commander? ║
//   ║                  Yes   No                 ║
//   ╚═══════════════════════════════════════════╝
constexpr BoxLine quit_lines[] = {
    " The ^I ",
    "Do you want to quit the ^I?",
    "Yes" "\xFF\x03" "No",
};
constexpr BoxDescriptor quit_box = makeBox(box_roles::dialog, SaveAreaId::dialog, quit_lines);
constexpr Control quit_controls[] = {buttonsOnly(36, 3)};  // "Yes   No" centred on 40

// ---------------------------------------------------------------------------
//   ╔══════════ Error ═══════════╗      ╔══════════ Error ═══════════╗
//   ║      Error on drive A      ║      ║      Error on drive A      ║
//   ║ Drive or device not ready. ║      ║ Drive or device not ready. ║
//   ║       Retry   Abort        ║      ║             Ok             ║
//   ╚════════════════════════════╝      ╚════════════════════════════╝
constexpr BoxLine critical_retry_lines[] = {" Error ", "^V", "^W", " Retry   Abort "};
constexpr BoxLine critical_ok_lines[] = {" Error ", "^V", "^W", " Ok "};
constexpr BoxDescriptor critical_retry_box =
    makeBox(box_roles::error, SaveAreaId::critical, critical_retry_lines);
constexpr BoxDescriptor critical_ok_box = makeBox(box_roles::error, SaveAreaId::critical, critical_ok_lines);
constexpr Control critical_retry_controls[] = {buttonsOnly(32, 4)};  // 15 wide centred on 40
constexpr Control critical_ok_controls[] = {buttonsOnly(38, 4)};     // 4 wide

// ---------------------------------------------------------------------------
//   ╔══════════════════ Error ══════════════════╗
//   ║      Can't read the disk in drive A:      ║
//   ║  Press ENTER to try again, ESC to abort,  ║
//   ║ or enter a different drive letter here A: ║
//   ╚═══════════════════════════════════════════╝
constexpr BoxLine drive_retry_lines[] = {
    " Error ",
    "Can't read the disk in drive ^V:",
    "Press ENTER to try again, ESC to abort,",
    "or enter a different drive letter here ^r^V^r:",
};

// ---------------------------------------------------------------------------
//   ╔════════ Change drive ════════╗
//   ║ Insert diskette for drive B: ║
//   ║         Ok   Cancel          ║
//   ╚══════════════════════════════╝
constexpr BoxLine change_drive_lines[] = {
    " Change drive ",
    "Insert diskette for drive ^V:",
    "Ok" "\xFF\x03" "Cancel",
};
constexpr BoxDescriptor change_drive_box =
    makeBox(box_roles::dialog, SaveAreaId::critical, change_drive_lines);
constexpr Control change_drive_controls[] = {buttonsOnly(34, 3)};  // "Ok   Cancel" is 11 wide

// ---------------------------------------------------------------------------
//   ╔═══════ Setup ═══════╗   ╔═════════ Setup ══════════╗
//   ║ Do you wish to save ║   ║ There was an error while ║
//   ║  the current setup? ║   ║  saving the setup file   ║
//   ║    Save   Cancel    ║   ║            Ok            ║
//   ╚═════════════════════╝   ╚══════════════════════════╝
constexpr BoxLine save_setup_lines[] = {
    " Setup ",
    "Do you wish to save",
    "the current setup?",
    "Save" "\xFF\x03" "Cancel",
};
constexpr BoxLine save_setup_failed_lines[] = {
    " Setup ",
    "There was an error while",
    "saving the setup file",
    " Ok ",
};
constexpr BoxDescriptor save_setup_box = makeBox(box_roles::dialog, SaveAreaId::dialog, save_setup_lines);
constexpr BoxDescriptor save_setup_failed_box =
    makeBox(box_roles::error, SaveAreaId::message, save_setup_failed_lines);
constexpr ButtonPlace save_cancel[] = {{4, 0}, {6, 7}};
constexpr ButtonLayout save_cancel_layout[] = {save_cancel};
constexpr Control save_setup_controls[] = {buttonsOnly(33, 4)};         // "Save   Cancel" is 13 wide
constexpr Control save_setup_failed_controls[] = {buttonsOnly(38, 4)};  // " Ok "

}  // namespace

const DialogTemplate quit = {
    .box = &quit_box, .column = 40, .row = 7, .check = nullptr, .key_bar_context = 1,
    .menu_title = menu_title_leave, .help_topic = 26, .flags = 0,
    .controls = quit_controls, .layouts = yes_no_layout};

const DialogTemplate critical_error_retry = {
    .box = &critical_retry_box, .column = 40, .row = 7, .check = nullptr, .key_bar_context = 2,
    .menu_title = menu_title_leave, .help_topic = 0, .flags = dialog_flag::clear_keyboard,
    .controls = critical_retry_controls, .layouts = retry_abort_layout};

const DialogTemplate critical_error_ok = {
    .box = &critical_ok_box, .column = 40, .row = 7, .check = nullptr, .key_bar_context = 2,
    .menu_title = menu_title_leave, .help_topic = 0, .flags = dialog_flag::clear_keyboard,
    .controls = critical_ok_controls, .layouts = ok_only_layout};

const BoxDescriptor drive_retry = makeBox(box_roles::error, SaveAreaId::critical, drive_retry_lines);

const DialogTemplate change_drive = {
    .box = &change_drive_box, .column = 40, .row = 7, .check = nullptr, .key_bar_context = 1,
    .menu_title = menu_title_leave, .help_topic = 0, .flags = 0,
    .controls = change_drive_controls, .layouts = ok_cancel_layout};

const DialogTemplate save_setup = {
    .box = &save_setup_box, .column = 40, .row = 7, .check = nullptr, .key_bar_context = 1,
    .menu_title = menu_title_leave, .help_topic = 53, .flags = 0,
    .controls = save_setup_controls, .layouts = save_cancel_layout};

const DialogTemplate save_setup_failed = {
    .box = &save_setup_failed_box, .column = 40, .row = 7, .check = nullptr, .key_bar_context = 1,
    .menu_title = menu_title_leave, .help_topic = 0, .flags = dialog_flag::clear_keyboard,
    .controls = save_setup_failed_controls, .layouts = ok_only_layout};

}  // namespace dk::dialogs

#pragma once
// DK's program-wide state.
//
// - The options block (280 bytes, the third block of DK.INI): the bytes the
//   whole program calls "option N", N being the byte offset.
// - The carry-over block (2,403 bytes) directly behind it: what survives a
//   command run. Both together are one contiguous 2,683-byte record that is
//   copied to the save area and back around every command run.
// - The save area of the resident part: the two compact panel copies and the
//   copy of that record, or, while no command runs, the last-setup copy.
// - The transient globals, rebuilt at every start and every restart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dk/core/byte_layout.h"
#include "dk/core/dos_types.h"
#include "dk/core/os_services.h"
#include "dk/core/cell.h"

namespace dk {

struct PanelRecord;  // dk/panels: the full panel record around its 94-byte head

// ---------------------------------------------------------------------------
// Options block
// ---------------------------------------------------------------------------

inline constexpr std::size_t colour_role_count = 39;
inline constexpr std::size_t colour_table_size = colour_role_count * 6;  // 234
inline constexpr std::size_t star_stage_count = 5;

// Bits of option 252.
namespace exec_flag {
inline constexpr std::uint8_t memory_allocation = 0x7F;  // non-zero: give the image back while a command runs
inline constexpr std::uint8_t quiet_start = 0x80;        // the next command starts without an extra blank line
}  // namespace exec_flag

// Values of option 250.
namespace colour_set {
inline constexpr std::uint8_t black_and_white = 0;
inline constexpr std::uint8_t color = 1;
inline constexpr std::uint8_t laptop = 2;
}  // namespace colour_set

struct OptionsBlock {
  // 39 roles of 6 bytes: per colour set (B&W, Color, Laptop) the attribute
  // for a colour display, then the one for a monochrome display (mode 7).
  std::array<std::uint8_t, colour_table_size> colour_table{};  //   0
  std::array<std::uint8_t, 6> reserved{};                      // 234: carried, not interpreted
  std::uint8_t full_screen = 0;                  // 240
  std::uint8_t menu_bar_always_visible = 0;      // 241
  std::uint8_t key_bar = 0;                      // 242
  std::uint8_t path_prompt = 0;                  // 243
  std::uint8_t ins_moves_down = 0;               // 244
  std::uint8_t auto_menus = 0;                   // 245
  std::uint8_t mini_status = 0;                  // 246
  std::uint8_t clock = 0;                        // 247
  std::uint8_t auto_change_directory = 0;        // 248
  std::uint8_t auto_save_setup = 0;              // 249
  std::uint8_t colour_set = 0;                   // 250: 0 B&W, 1 Color, 2 Laptop
  std::uint8_t screen_blank_delay = 0;           // 251: minutes, 0 = off
  std::uint8_t exec_flags = 0;                   // 252: exec_flag bits
  std::uint8_t live_update = 0;                  // 253
  std::uint8_t sound = 0;                        // 254
  std::uint8_t left_handed_mouse = 0;            // 255
  std::uint8_t fast_mouse_reset = 0;             // 256
  std::uint8_t zooming_boxes = 0;                // 257
  std::uint8_t alt_alone_selects_menu = 0;       // 258
  std::uint8_t escape_toggles_panels = 0;        // 259
  std::uint8_t quick_execute = 0;                // 260
  std::uint8_t auto_directory_sizes = 0;         // 261
  std::uint8_t hidden_directories_in_tree = 0;   // 262
  std::uint8_t confirm_quit = 0;                 // 263
  std::uint8_t retrace_synchronisation = 0;      // 264: 0 always test, 1 never, 2 only without EGA
  std::uint8_t alternative_viewer = 0;           // 265
  std::uint8_t alternative_editor = 0;           // 266
  std::uint8_t clear_keyboard_buffer = 0;        // 267
  std::uint8_t right_panel_active = 0;           // 268
  std::uint8_t remembered_visibility = 0;        // 269: of the panel Ctrl-O hid
  std::uint8_t track_resident_programs = 0;      // 270
  std::uint8_t keep_tree_file = 0;               // 271
  std::uint8_t skip_shared_drive_check = 0;      // 272
  std::uint8_t auto_change_delay_hundredths = 0; // 273
  std::uint8_t auto_change_delay_seconds = 0;    // 274
  std::array<std::uint8_t, star_stage_count> star_stages{};  // 275..279: smallest to largest

  friend constexpr bool operator==(const OptionsBlock&, const OptionsBlock&) = default;
};
static_assert(sizeof(OptionsBlock) == 280);
static_assert(offsetof(OptionsBlock, reserved) == 234);
static_assert(offsetof(OptionsBlock, full_screen) == 240);
static_assert(offsetof(OptionsBlock, menu_bar_always_visible) == 241);
static_assert(offsetof(OptionsBlock, key_bar) == 242);
static_assert(offsetof(OptionsBlock, clock) == 247);
static_assert(offsetof(OptionsBlock, colour_set) == 250);
static_assert(offsetof(OptionsBlock, screen_blank_delay) == 251);
static_assert(offsetof(OptionsBlock, exec_flags) == 252);
static_assert(offsetof(OptionsBlock, sound) == 254);
static_assert(offsetof(OptionsBlock, fast_mouse_reset) == 256);
static_assert(offsetof(OptionsBlock, alt_alone_selects_menu) == 258);
static_assert(offsetof(OptionsBlock, confirm_quit) == 263);
static_assert(offsetof(OptionsBlock, retrace_synchronisation) == 264);
static_assert(offsetof(OptionsBlock, clear_keyboard_buffer) == 267);
static_assert(offsetof(OptionsBlock, right_panel_active) == 268);
static_assert(offsetof(OptionsBlock, remembered_visibility) == 269);
static_assert(offsetof(OptionsBlock, track_resident_programs) == 270);
static_assert(offsetof(OptionsBlock, auto_change_delay_hundredths) == 273);
static_assert(offsetof(OptionsBlock, auto_change_delay_seconds) == 274);
static_assert(offsetof(OptionsBlock, star_stages) == 275);

// ---------------------------------------------------------------------------
// Carry-over block
// ---------------------------------------------------------------------------

inline constexpr std::uint8_t first_start = 255;  // first-start marker: command tail not yet looked at
inline constexpr std::uint16_t no_mouse_position = 65535;

// The operating system's program-load parameter block.
struct LoadParameterBlock {
  Word16 environment;                          // 0 = inherit
  std::array<std::uint8_t, 4> command_tail{};  // far pointers: offset, segment
  std::array<std::uint8_t, 4> first_fcb{};
  std::array<std::uint8_t, 4> second_fcb{};
  friend constexpr bool operator==(const LoadParameterBlock&, const LoadParameterBlock&) = default;
};
static_assert(sizeof(LoadParameterBlock) == 14);

inline constexpr std::size_t history_size = 512;
inline constexpr std::size_t extension_text_size = 512;  // 511 bytes of DK.EXT and the byte 26
inline constexpr std::uint8_t end_of_file = 26;
inline constexpr std::size_t command_buffer_size = 1000;
inline constexpr std::size_t command_line_maximum = 123;

struct CarryOverBlock {
  std::uint8_t video_mode = 3;             //    0: when the panels were last shown
  std::uint8_t mouse_present = 0;          //    1
  std::uint8_t saved_ctrl_break = 0;       //    2: the operating system's checking state
  std::uint8_t auto_menu_pending = 0;      //    3
  std::uint8_t first_start_marker = 0;     //    4: 255 = first start, else saved exec flags
  AsciizField<13> selection_mask;          //    5: "*.*"
  std::array<std::uint8_t, history_size> history{};                //   18
  std::array<std::uint8_t, extension_text_size> extension_text{};  //  530: DK.EXT, then 26
  LoadParameterBlock load_parameters;      // 1042
  Word16 last_mouse_x;                     // 1056: pixels, 65535 = none yet
  Word16 last_mouse_y;                     // 1058
  Word16 next_command;                     // 1060: resident part's pointer to the next command
  Word16 saved_command_position;           // 1062
  Word16 last_menu_choice;                 // 1064: menu number low byte, item high byte
  Word16 program_path_position;            // 1066: in the environment block
  Word16 comspec_position;                 // 1068: value of COMSPEC, 0 = none
  AsciizField<68> tree_path;               // 1070
  AsciizField<65> typed_name;              // 1138
  AsciizField<65> last_target;             // 1203
  AsciizField<65> find_file_name;          // 1268: "\*.*"
  AsciizField<64> search_string;           // 1333
  // 1397: the current drive recorded at every start (byte 0, 0 = A:); while a
  // command set runs, the drive-change command for quick execute (length 2,
  // letter, ":", carriage return).
  std::array<std::uint8_t, 4> drive_field{};
  std::array<char, command_buffer_size> command_buffer{};  // 1401
  std::array<std::uint8_t, 2> command_buffer_guard{};      // 2401: never written
  friend constexpr bool operator==(const CarryOverBlock&, const CarryOverBlock&) = default;

  [[nodiscard]] constexpr DriveNumber recordedDrive() const { return drive_field[0]; }
  constexpr void recordDrive(DriveNumber drive) { drive_field[0] = drive; }
};
static_assert(sizeof(CarryOverBlock) == 2403);
static_assert(offsetof(CarryOverBlock, selection_mask) == 5);
static_assert(offsetof(CarryOverBlock, history) == 18);
static_assert(offsetof(CarryOverBlock, extension_text) == 530);
static_assert(offsetof(CarryOverBlock, load_parameters) == 1042);
static_assert(offsetof(CarryOverBlock, last_mouse_x) == 1056);
static_assert(offsetof(CarryOverBlock, next_command) == 1060);
static_assert(offsetof(CarryOverBlock, last_menu_choice) == 1064);
static_assert(offsetof(CarryOverBlock, program_path_position) == 1066);
static_assert(offsetof(CarryOverBlock, comspec_position) == 1068);
static_assert(offsetof(CarryOverBlock, tree_path) == 1070);
static_assert(offsetof(CarryOverBlock, typed_name) == 1138);
static_assert(offsetof(CarryOverBlock, last_target) == 1203);
static_assert(offsetof(CarryOverBlock, find_file_name) == 1268);
static_assert(offsetof(CarryOverBlock, search_string) == 1333);
static_assert(offsetof(CarryOverBlock, drive_field) == 1397);
static_assert(offsetof(CarryOverBlock, command_buffer) == 1401);
static_assert(offsetof(CarryOverBlock, command_buffer_guard) == 2403 - 2);

// ---------------------------------------------------------------------------
// The 2,683-byte record
// ---------------------------------------------------------------------------

inline constexpr std::size_t program_record_size = 2683;

struct ProgramRecord {
  OptionsBlock options;
  CarryOverBlock carry_over;

  // The record as the bytes that are copied to the save area and back.
  [[nodiscard]] std::array<std::uint8_t, program_record_size> bytes() const;
  void assignBytes(std::span<const std::uint8_t, program_record_size> from);
  friend constexpr bool operator==(const ProgramRecord&, const ProgramRecord&) = default;
};
static_assert(sizeof(ProgramRecord) == program_record_size);
static_assert(offsetof(ProgramRecord, carry_over) == 280);

// ---------------------------------------------------------------------------
// Save area of the resident part
// ---------------------------------------------------------------------------

inline constexpr std::size_t compact_panel_size = 3422;  // 94-byte head, 256 entries of 13 bytes
inline constexpr std::size_t setup_file_size = 461;

// What stays behind while a command runs: the compact copies of the left and
// right panel, then the copy of the 2,683-byte record. While no command
// runs, the first 461 bytes are the last-setup copy. At the very first start
// the three blocks of DK.INI are placed where the panel heads and the
// options copy go.
class SaveArea {
 public:
  static constexpr std::size_t left_panel_offset = 0;
  static constexpr std::size_t right_panel_offset = compact_panel_size;
  static constexpr std::size_t record_offset = 2 * compact_panel_size;
  static constexpr std::size_t size = record_offset + program_record_size;

  [[nodiscard]] std::span<std::uint8_t, compact_panel_size> leftPanel() {
    return std::span<std::uint8_t, compact_panel_size>(bytes_.data() + left_panel_offset, compact_panel_size);
  }
  [[nodiscard]] std::span<std::uint8_t, compact_panel_size> rightPanel() {
    return std::span<std::uint8_t, compact_panel_size>(bytes_.data() + right_panel_offset, compact_panel_size);
  }
  [[nodiscard]] std::span<std::uint8_t, program_record_size> record() {
    return std::span<std::uint8_t, program_record_size>(bytes_.data() + record_offset, program_record_size);
  }
  [[nodiscard]] std::span<std::uint8_t, setup_file_size> lastSetupCopy() {
    return std::span<std::uint8_t, setup_file_size>(bytes_.data(), setup_file_size);
  }
  [[nodiscard]] std::span<std::uint8_t> all() { return bytes_; }

 private:
  std::array<std::uint8_t, size> bytes_{};
};

// The resident part's own state, kept while commands run.
inline constexpr std::size_t tsr_record_limit = 18;

struct ResidentState {
  SaveArea save_area;
  std::uint16_t image_sum = 0;      // of the first start, for the reload check
  std::uint16_t image_end = 0;      // where the image of the first start ends
  std::uint16_t tsr_count = 0;      // TSR records appended to resident programs
  std::array<std::uint16_t, tsr_record_limit> tsr_segments{};  // in the order they arrived
  std::uint16_t resident_segment = 0;
  std::uint16_t image_segment = 0;
  // The hooks on the operating system entry and the terminate-and-stay-
  // resident entry, and the vectors they replaced.
  bool hooks_installed = false;
  FarPointer saved_dos_entry{};
  FarPointer saved_tsr_entry{};
  // The vectors (and the video save pointer) when the last program started,
  // and that program's file name.
  std::array<FarPointer, 256> vector_snapshot{};
  FarPointer video_snapshot{};
  std::array<char, 12> last_program{};
};

// ---------------------------------------------------------------------------
// Transient globals
// ---------------------------------------------------------------------------

inline constexpr std::size_t directory_field_size = 68;
inline constexpr std::uint16_t no_deadline = 65535;
inline constexpr std::uint8_t key_bar_not_drawn = 255;

struct TransientGlobals {
  // Panel records and the work buffer; the records live in the data area
  // that the panels code lays out, these are handles to them.
  PanelRecord* active_panel = nullptr;
  PanelRecord* passive_panel = nullptr;
  PanelRecord* left_panel = nullptr;
  PanelRecord* right_panel = nullptr;
  std::vector<std::uint8_t> work_buffer;  // all the data area behind the two panel records

  std::uint16_t data_area_segment = 0;
  std::uint16_t data_area_paragraphs = 0;
  std::uint16_t largest_image_paragraphs = 0;  // the larger of it and the data area
  std::uint16_t top_of_memory = 0;

  AsciizField<directory_field_size> home_directory;       // ends with "\"
  AsciizField<directory_field_size> temporary_directory;

  int screen_rows = 25;  // 25..50
  bool ega = false;
  bool retrace_synchronisation = false;
  bool multitasker_screen = false;
  std::uint8_t display_page = 0;
  std::uint8_t dos_text_attribute = 0x07;
  bool desqview_present = false;
  bool time_slice_unsupported = false;
  std::uint16_t dos_version = 0;  // major low byte, minor high byte

  CountryInfo country{};
  std::array<std::uint8_t, 128> upper_case{};  // characters 128..255
  std::array<std::uint8_t, 128> lower_case{};

  std::uint8_t command_line_row = 0;
  std::uint8_t command_line_cursor = 0;
  std::uint8_t command_line_scroll = 0;
  std::uint16_t history_pointer = 0;
  bool next_key_literal = false;  // Ctrl-Q
  bool critical_error_suppressed = false;
  std::uint8_t critical_error_happened = 0;  // 1 after the handler failed a call; the disk-call wrapper clears it
  CriticalErrorHandler saved_critical_error_handler;
  // Interrupt vectors the program points at itself while it runs.
  FarPointer saved_critical_error_vector;
  FarPointer saved_divide_error_vector;
  FarPointer saved_ctrl_break_vector;

  // Delayed tree action: hours and minutes in one word, seconds and
  // hundredths in the other; 65535 in the first = no deadline.
  std::uint16_t deadline_hours_minutes = no_deadline;
  std::uint16_t deadline_seconds_hundredths = 0;

  std::uint8_t key_bar_drawn_set = key_bar_not_drawn;
  std::uint8_t help_topic = 0;  // set by every modal part before it waits for a key

  std::array<std::uint8_t, setup_file_size> setup_image{};
  std::array<char, 128> scratch_path{};

  CellBuffer screen_buffer;
  CellBuffer user_screen_buffer;

  [[nodiscard]] std::uint8_t upperCase(std::uint8_t character) const;
  [[nodiscard]] std::uint8_t lowerCase(std::uint8_t character) const;
};

// ---------------------------------------------------------------------------
// All of it
// ---------------------------------------------------------------------------

struct ProgramState {
  ProgramRecord record;
  ResidentState resident;
  TransientGlobals transient;

  [[nodiscard]] OptionsBlock& options() { return record.options; }
  [[nodiscard]] const OptionsBlock& options() const { return record.options; }
  [[nodiscard]] CarryOverBlock& carryOver() { return record.carry_over; }
  [[nodiscard]] const CarryOverBlock& carryOver() const { return record.carry_over; }

  // Copies of the 2,683-byte record between the data area and the save area.
  void storeRecord();  // data area -> save area
  void loadRecord();   // save area -> data area
};

}  // namespace dk

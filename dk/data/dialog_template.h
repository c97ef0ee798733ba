#pragma once
// Dialog templates: a box descriptor plus controls (input lines, radio
// groups, check boxes, a button row), as constant data.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "dk/data/box_descriptor.h"

namespace dk {

enum class ControlKind : std::uint8_t { input_line = 1, radio_group = 2, check_box = 3, button_row = 4 };

// Bits of a neighbour byte: the index of the control to go to, and for a
// radio group target where its cursor goes.
namespace neighbour {
inline constexpr std::uint8_t index_mask = 0x3F;
inline constexpr std::uint8_t radio_last = 0x40;   // with radio_first: its last option
inline constexpr std::uint8_t radio_first = 0x80;  // put the group's cursor on its first option
inline constexpr std::uint8_t radio_last_option = radio_first | radio_last;
}  // namespace neighbour

// Flags in the high byte of an input line's detail.
namespace input_flag {
inline constexpr std::uint8_t second_edit_buffer = 0x01;
inline constexpr std::uint8_t trim = 0x02;
}  // namespace input_flag

// One control, 11 bytes, fields in this order: kind; the neighbours for Up,
// Down, Left and Right; position (column, row: relative to the box's
// top-left corner; for a button row the column is absolute, the column of
// its first button); variable (an index into the variables the caller passes
// with the dialog); detail:
//   input line   width in the low byte (also the maximum length), input_flag
//                bits in the high byte
//   radio group  number of options
//   check box    the setting byte it stands for (an index into the variables)
//   button row   its button layout (an index into the template's layouts)
struct [[gnu::packed]] Control {
  ControlKind kind = ControlKind::button_row;
  std::uint8_t up = 0;
  std::uint8_t down = 0;
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  std::uint16_t variable = 0;
  std::uint16_t detail = 0;
};
static_assert(sizeof(Control) == 11);
static_assert(offsetof(Control, column) == 5);
static_assert(offsetof(Control, variable) == 7);
static_assert(offsetof(Control, detail) == 9);

[[nodiscard]] constexpr std::uint16_t inputDetail(std::uint8_t width, std::uint8_t flags = 0) {
  return static_cast<std::uint16_t>(flags << 8 | width);
}

// The columns a button occupies on its row, counted from the row's first column.
struct ButtonPlace {
  std::uint8_t width = 0;
  std::uint8_t offset = 0;
  friend constexpr bool operator==(const ButtonPlace&, const ButtonPlace&) = default;
};
using ButtonLayout = std::span<const ButtonPlace>;

// Dialog flags.
namespace dialog_flag {
inline constexpr std::uint8_t clear_keyboard = 0x01;
inline constexpr std::uint8_t beep = 0x02;
inline constexpr std::uint8_t error_offset = 0x04;
inline constexpr std::uint8_t f10_button = 0x08;  // F10 and Alt-F10 accept with result 1
inline constexpr std::uint8_t no_box = 0x10;       // controls placed on what is on the screen
}  // namespace dialog_flag

inline constexpr std::uint8_t menu_title_leave = 255;
inline constexpr std::uint8_t menu_title_panel = 1;  // "Left", or "Right" with the box 40 columns right

// What a check routine sees: the result about to be accepted and the values
// as they stand in the controls (not yet copied out).
class DialogRun;
// Answers true to let the dialog be accepted.
using CheckRoutine = bool (*)(std::uint8_t result, const DialogRun& run);

// The dialog template, fields in this order: box descriptor, position
// (column of the box centre, row of its top margin), check routine,
// key-bar context, menu-bar title, help topic, flags, controls; then the
// button layouts its button rows name.
struct DialogTemplate {
  const BoxDescriptor* box = nullptr;
  std::uint8_t column = 40;
  std::uint8_t row = 0;
  CheckRoutine check = nullptr;
  std::uint8_t key_bar_context = 1;
  std::uint8_t menu_title = menu_title_leave;
  std::uint8_t help_topic = 0;
  std::uint8_t flags = 0;
  std::span<const Control> controls;
  std::span<const ButtonLayout> layouts;
};

// A program variable a control works on.
//   input line   the text (zero-terminated; room for its width and the zero)
//   radio group  the working word: low byte the chosen option, high byte the cursor
//   check box    the working byte; its detail names the setting byte
//   button row   the byte receiving the chosen button's index
using DialogVariable = std::variant<std::monostate, std::span<char>, std::uint16_t*, std::uint8_t*>;

// The results of a dialog besides the chosen buttons.
inline constexpr std::uint8_t dialog_cancelled = 255;

}  // namespace dk

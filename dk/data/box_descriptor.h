#pragma once
// Box descriptors: the constant description of a box (its colour roles,
// lines, arguments and screen save area) that the box display draws.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dk/data/colour_roles.h"

namespace dk {

// Flags of a box argument.
namespace argument_flag {
inline constexpr std::uint8_t lower_last_component = 0x01;  // only together with upper_case
inline constexpr std::uint8_t upper_case = 0x02;
inline constexpr std::uint8_t path_case = upper_case | lower_last_component;
inline constexpr std::uint8_t trim = 0x04;
}  // namespace argument_flag

// A line of a box: a markup text. A default-constructed line (no data) is a
// separator across the frame.
using BoxLine = std::string_view;
inline constexpr BoxLine separator_line{};
[[nodiscard]] constexpr bool isSeparator(BoxLine line) { return line.data() == nullptr; }

// Which screen save area receives the screen under a box. A box that can
// appear on top of another box uses a different area from the one below.
enum class SaveAreaId : std::uint16_t {
  dialog = 0,     // ordinary dialogs, questions, input boxes
  progress = 1,   // progress boxes that stay while an operation works
  message = 2,    // messages and errors, also over a progress box
  critical = 3,   // critical errors and drive prompts, over anything
};

// An argument of a box descriptor: which source text fills argument string
// 1 or 2 (an index into the sources the caller passes with the box), the
// argument_flag bits and the maximum length.
struct BoxArgument {
  std::uint16_t source = 0;
  std::uint8_t flags = 0;
  std::uint8_t maximum = 0;
};

// The box descriptor, fields in this order: four colour roles (normal, ^r,
// ^b, ^u; 0 where unused), the number of lines (title included), the
// argument count (0, 1 or 2), the screen save area, the arguments, the lines.
struct BoxDescriptor {
  std::array<std::uint8_t, 4> roles{};
  std::uint8_t line_count = 0;
  std::uint8_t argument_count = 0;
  SaveAreaId save_area = SaveAreaId::dialog;
  std::array<BoxArgument, 2> arguments{};
  std::span<const BoxLine> lines;
};

// Colour-role sets of the box descriptors.
namespace box_roles {
namespace role = colour_role;
using Roles = std::array<std::uint8_t, 4>;
inline constexpr Roles dialog{role::dialog, role::dialog_highlight, role::dialog, 0};
inline constexpr Roles dialog_chosen{role::dialog, role::dialog_highlight, role::dialog_highlight, role::dialog_marked};
inline constexpr Roles error{role::error, role::error_highlight, role::error_highlight, 0};
inline constexpr Roles error_marked{role::error, role::error_highlight, role::error_highlight, role::error_marked};
inline constexpr Roles configuration{role::configuration, role::configuration_highlight, role::configuration_chosen, 0};
inline constexpr Roles progress{role::dialog, 0, 0, 0};
}  // namespace box_roles

// A descriptor over constant lines, counts taken from the lists.
constexpr BoxDescriptor makeBox(std::array<std::uint8_t, 4> roles, SaveAreaId area,
                                std::span<const BoxLine> lines,
                                std::span<const BoxArgument> arguments = {}) {
  BoxDescriptor box;
  box.roles = roles;
  box.line_count = static_cast<std::uint8_t>(lines.size());
  box.argument_count = static_cast<std::uint8_t>(arguments.size() & 3);
  box.save_area = area;
  for (std::size_t i = 0; i < arguments.size() && i < 2; ++i) box.arguments[i] = arguments[i];
  box.lines = lines;
  return box;
}

}  // namespace dk

#pragma once
// The only options DK takes before its command tail: `--version` and `--help`,
// each alone on the command line. Every other command line is the command tail.

#include <optional>
#include <span>
#include <string_view>

namespace dk {

// The text to print and exit with for the program's arguments (without the
// program name), or nothing when they are a command tail.
[[nodiscard]] std::optional<std::string_view> earlyOptionText(std::span<const char* const> arguments);

}  // namespace dk

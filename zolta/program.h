#pragma once
// ZOLTA: exit code 1 when the string occurs in the file, 0 when it does not and after
// every error.
#include <cstddef>
#include <ostream>
#include <span>
#include <string_view>

namespace zolta {

inline constexpr int exitFound = 1;
inline constexpr int exitNotFound = 0;

// `arguments` are the command-line arguments after the program name.
int runZolta(std::span<const std::string_view> arguments, std::ostream& standardOutput,
             std::ostream& errorOutput, std::size_t chunk);

}  // namespace zolta

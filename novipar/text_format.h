#pragma once

#include <string>

namespace novipar {

// printf-style formatting into a string: the messages and columns of the scanner are
// defined as C format strings, and this keeps them byte for byte.
[[nodiscard]] std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace novipar

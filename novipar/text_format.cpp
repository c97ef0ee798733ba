/*
 * Formats twice, first to measure and then to write, so the text may have any length that fits an
 * int.
 */
#include "novipar/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace novipar {

std::string formatText(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list measuring;
  // Measuring uses up its argument list, so it works on a copy.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    // The extra one is for the terminating null, which lands on the string's own.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  }
  va_end(arguments);
  return text;
}

}  // namespace novipar

/*
 * Makes a text into one word for the POSIX shell and cuts the last component from a path; text
 * without special characters passes through unquoted.
 */
#include "dk/core/shell_quoting.h"

#include <algorithm>

namespace dk {

bool needsShellQuoting(std::string_view text) {
  constexpr std::string_view special = " \t\n'\"$`\\&;|<>()*?[#~!{}=";
  return text.empty() || std::ranges::any_of(text, [&](char c) {
           // Where char is signed, a byte such as 0xE9 would be negative and count as a control
           // character without this cast.
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7F || special.find(c) != std::string_view::npos;
         });
}

std::string_view lastPathComponent(std::string_view path) {
  // A leading slash marks a host path, in which a backslash is an ordinary character.
  const char separator = path.starts_with('/') ? '/' : '\\';
  while (path.size() > 1 && path.back() == separator) path.remove_suffix(1);
  const std::size_t cut = path.rfind(separator);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string shellQuoted(std::string_view text) {
  if (!needsShellQuoting(text)) return std::string(text);
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace dk

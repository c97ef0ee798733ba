#pragma once
// Small text helpers for DOS paths and names.

#include <string>
#include <string_view>

namespace dk {

// What follows the last "\" or ":" of a DOS path: its file name, or the
// whole text when it has neither ("C:\DOCS\A.TXT" gives "A.TXT").
[[nodiscard]] constexpr std::string_view lastDosComponent(std::string_view path) {
  const auto cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// ASCII letters upper-cased, every other byte kept.
[[nodiscard]] inline std::string upperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace dk

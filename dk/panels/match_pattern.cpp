#include "dk/panels/match_pattern.h"

namespace dk {

const CaseTable& identityCaseTable() {
  static const CaseTable table = [] {
    CaseTable t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(128 + i);
    return t;
  }();
  return table;
}

std::uint8_t upperCase(std::uint8_t c, const CaseTable& upper) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c >= 128) return upper[c - 128];
  return c;
}

std::uint8_t lowerCase(std::uint8_t c, const CaseTable& lower) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 'a');
  if (c >= 128) return lower[c - 128];
  return c;
}

namespace {

// Fills `width` positions from `text` starting at `position`: "*" fills the
// rest with "?", the end (or `stopAtDot` and a ".") fills it with blanks;
// returns the position just behind what was consumed, up to the first "."
// when `stopAtDot`.
std::size_t fillPart(std::string_view text, std::size_t position, char* out, int width, bool stopAtDot,
                     const CaseTable& upper) {
  int filled = 0;
  bool starred = false;
  while (position < text.size()) {
    char c = text[position];
    if (stopAtDot && c == '.') break;
    ++position;
    if (starred || filled == width) continue;  // skipped up to the first "."
    if (c == '*') {
      while (filled < width) out[filled++] = '?';
      starred = true;
      continue;
    }
    out[filled++] = static_cast<char>(upperCase(static_cast<std::uint8_t>(c), upper));
  }
  while (filled < width) out[filled++] = ' ';
  return position;
}

}  // namespace

MatchPattern buildMatchPattern(std::string_view mask, const CaseTable& upper) {
  MatchPattern pattern{};
  std::size_t position = fillPart(mask, 0, pattern.data(), 8, true, upper);
  if (position < mask.size()) ++position;  // the dot
  fillPart(mask, position, pattern.data() + 8, 3, false, upper);
  return pattern;
}

bool matches(std::string_view name, const MatchPattern& pattern, const CaseTable& upper) {
  MatchPattern form = buildMatchPattern(name, upper);
  for (std::size_t i = 0; i < form.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != form[i]) return false;
  return true;
}

}  // namespace dk

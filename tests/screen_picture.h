#pragma once
// Screen pictures for tests: a rectangle of a cell buffer as rows of text
// (code page 437 shown as Unicode) and as rows of attribute letters.

#include <map>
#include <string>
#include <vector>

#include "dk/core/cell.h"

namespace dk::testing {

// The Unicode form of the code page 437 characters that boxes use; other
// characters below 128 as themselves, the rest as "?".
inline std::string glyph(std::uint8_t c) {
  static const std::map<std::uint8_t, std::string> glyphs = {
      {0xC9, "╔"}, {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"}, {0xCD, "═"}, {0xBA, "║"},
      {0xC7, "╟"}, {0xB6, "╢"}, {0xC4, "─"}, {0x07, "•"}, {0xFB, "√"}, {0xB0, "░"},
      {0xDB, "█"}, {0x00, " "}};
  if (auto it = glyphs.find(c); it != glyphs.end()) return it->second;
  if (c >= 32 && c < 127) return std::string(1, static_cast<char>(c));
  return "?";
}

inline std::vector<std::string> characters(const CellBuffer& buffer, Rect area) {
  std::vector<std::string> rows;
  for (int r = area.row; r < area.row + area.height; ++r) {
    std::string line;
    for (int c = area.column; c < area.column + area.width; ++c) line += glyph(buffer.at(c, r).character);
    rows.push_back(line);
  }
  return rows;
}

// One letter per cell from `legend` (attribute -> letter), "?" for others.
inline std::vector<std::string> attributes(const CellBuffer& buffer, Rect area,
                                           const std::map<std::uint8_t, char>& legend) {
  std::vector<std::string> rows;
  for (int r = area.row; r < area.row + area.height; ++r) {
    std::string line;
    for (int c = area.column; c < area.column + area.width; ++c) {
      auto it = legend.find(buffer.at(c, r).attribute);
      line.push_back(it == legend.end() ? '?' : it->second);
    }
    rows.push_back(line);
  }
  return rows;
}

inline void fill(CellBuffer& buffer, Cell cell) {
  for (auto& c : buffer.cells()) c = cell;
}

}  // namespace dk::testing

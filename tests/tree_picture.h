#pragma once
// Screen pictures of tree lines: the glyphs of screen_picture.h plus the
// tree's lines, the half-block cursor marks and the right end of a separator;
// and small trees built from (level, name) lists.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dk/tools/tree_file.h"
#include "dk/tools/tree_view.h"
#include "screen_picture.h"

namespace dk::testing {

inline std::string treeGlyph(std::uint8_t c) {
  switch (c) {
    case tree_glyph::vertical: return "│";
    case tree_glyph::branch: return "├";
    case tree_glyph::corner: return "└";
    case tree_glyph::left_mark: return "▌";
    case tree_glyph::right_mark: return "▐";
    case 0xB6: return "╢";
    default: return glyph(c);
  }
}

inline std::vector<std::string> treePicture(const CellBuffer& buffer, Rect area) {
  std::vector<std::string> rows;
  for (int r = area.row; r < area.row + area.height; ++r) {
    std::string line;
    for (int c = area.column; c < area.column + area.width; ++c) line += treeGlyph(buffer.at(c, r).character);
    rows.push_back(line);
  }
  return rows;
}

// Entries given as (level, name) in pre-order after the root; the flags are computed.
inline TreeBuffer treeOf(const std::vector<std::pair<int, std::string>>& entries) {
  TreeBuffer tree;
  tree.resetToRoot();
  for (const auto& [level, name] : entries) {
    tree.entries[tree.count].setName(name);
    tree.entries[tree.count].level = static_cast<std::uint8_t>(level);
    ++tree.count;
  }
  computeTreeFlags(std::span(tree.entries).first(tree.count));
  return tree;
}

}  // namespace dk::testing

#pragma once
// The choose-directory dialog's box and state: a box 50 columns wide and as
// high as the screen minus 3 rows, its top-left corner at row 2 and column
// 16 (Alt-F10) or 28 (from the copy and move dialogs), the title in the top
// frame, the tree lines, a separator above the row of the highlighted path,
// and the speed-search text in the bottom frame.

#include <array>
#include <string>
#include <string_view>

#include "dk/core/cell.h"
#include "dk/tools/tree_view.h"

namespace dk {

inline constexpr int choose_column_alt_f10 = 16;
inline constexpr int choose_column_copy = 28;
inline constexpr int choose_width = 50;
inline constexpr int choose_top = 2;

struct ChooseDirectoryLayout {
  Rect box;     // the frame included
  Rect list;    // the tree lines
  int separator_row = 0;
  Rect path;    // the highlighted path
  int search_column = 0;  // the speed-search text, on the bottom frame
  [[nodiscard]] int visibleRows() const { return list.height; }
  [[nodiscard]] int bottomRow() const { return box.row + box.height - 1; }
};

[[nodiscard]] ChooseDirectoryLayout chooseDirectoryLayout(int screenRows, int column);

// What the dialog keeps between keys: the view of the tree and the speed
// search text.
struct ChooseDirectoryState {
  TreeView view;
  std::string search;  // at most 12 characters

  // Extends the speed search by `c`: when an entry from the cursor on
  // starts with the longer text the cursor goes there and true is returned;
  // otherwise nothing changes (the caller beeps).
  bool typeSearchCharacter(const TreeBuffer& tree, char c, int visibleRows);
  void clearSearch() { search.clear(); }
};

struct ChooseDirectoryColours {
  std::uint8_t frame = 0x70;
  TreeDrawStyle tree{};
};

// The frame, the title and the separator, the inside blank.
void drawChooseDirectoryFrame(CellBuffer& buffer, const ChooseDirectoryLayout& layout, std::uint8_t attribute);
// "Reading directory tree..." in the middle of the tree area, while loading.
void drawReadingDirectoryTree(CellBuffer& buffer, const ChooseDirectoryLayout& layout, std::uint8_t attribute);
// The whole box with the tree; returns the highlighted path.
std::string drawChooseDirectory(CellBuffer& buffer, const ChooseDirectoryLayout& layout, const TreeBuffer& tree,
                                const ChooseDirectoryState& state, char drive, std::string_view currentDirectory,
                                const ChooseDirectoryColours& colours);

}  // namespace dk

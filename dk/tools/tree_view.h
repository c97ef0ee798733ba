#pragma once
// A view of the tree buffer (the tree panel and the choose-directory dialog
// each keep one): the cursor, the first entry shown, the moves, the speed
// search over names, and the drawing of the tree lines into a cell buffer.
//
// A line: for every ancestor level below the root a column showing a
// vertical line (179) when that ancestor has a later sibling, else blanks;
// the connector, 195 for an entry with a later sibling or 192 for the last
// child, with its horizontal lines (196); a cell, the name, a cell. A level
// takes 3 cells (two horizontal lines) when no entry is deeper than level 7,
// else 2. The root line shows the backslash alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dk/core/cell.h"
#include "dk/tools/tree_buffer.h"

namespace dk {

namespace tree_glyph {
inline constexpr std::uint8_t vertical = 179;
inline constexpr std::uint8_t branch = 195;
inline constexpr std::uint8_t corner = 192;
inline constexpr std::uint8_t horizontal = 196;
inline constexpr std::uint8_t left_mark = 221;
inline constexpr std::uint8_t right_mark = 222;
}  // namespace tree_glyph

// The deepest level at which the wide indentation is still used.
inline constexpr std::uint8_t tree_wide_levels = 7;
// The highlighted path shown on the bottom line is cut to this length.
inline constexpr std::size_t tree_shown_path = 38;

[[nodiscard]] int treeCellsPerLevel(const TreeBuffer& tree);

struct TreeView {
  std::size_t cursor = 0;
  std::size_t top = 0;

  // After a load: the cursor on `highlighted` when it names an entry of
  // `drive`; else on `currentDirectory` (which then becomes the highlighted
  // path); else on the root. The top is the cursor minus half the visible
  // height (rounded down to an even number of lines), not before the root.
  // Returns the path the cursor is on.
  std::string placeCursor(const TreeBuffer& tree, char drive, std::string_view highlighted,
                          std::string_view currentDirectory, int visibleRows);
  // Moves by `delta` lines (Up -1, PgDn visibleRows - 1, ...), clamped to the
  // tree; the top follows so that the cursor stays visible.
  void moveCursor(const TreeBuffer& tree, long delta, int visibleRows);
  void home() { cursor = top = 0; }
  void end(const TreeBuffer& tree, int visibleRows);
  // Makes the window of `visibleRows` lines contain the cursor and not run
  // past the last entry (the top not below the root).
  void clamp(const TreeBuffer& tree, int visibleRows);
  // Puts the cursor on `index` keeping it visible.
  void moveTo(const TreeBuffer& tree, std::size_t index, int visibleRows);
  // The first entry from the cursor on (wrapping round) whose name starts
  // with `text`, case-insensitively.
  [[nodiscard]] std::optional<std::size_t> findByName(const TreeBuffer& tree, std::string_view text) const;
};

struct TreeDrawStyle {
  std::uint8_t normal = 0x1B;
  std::uint8_t current = 0x1E;  // the current directory's entry
  std::uint8_t cursor = 0x30;
  bool active = true;  // the view is in the active panel (or the dialog)
};

// Draws the visible entries into `area` of `buffer` (one line each, the
// rest blank) and the highlighted path, cut to 38 characters, at `pathAt`
// (its width cells cleared first; a width of 0 draws no path). Returns the
// cursor entry's full path: the new highlighted path.
std::string drawTree(CellBuffer& buffer, Rect area, Rect pathAt, const TreeBuffer& tree, const TreeView& view,
                     char drive, std::string_view currentDirectory, const TreeDrawStyle& style);

}  // namespace dk

#pragma once
// The cursor arithmetic of the move keys.

#include <cstdint>

namespace dk {

enum class MoveKey : std::uint8_t { up, down, left, right, page_up, page_down, home, end };

struct CursorView {
  int cursor = 0;
  int top = 0;
  friend bool operator==(const CursorView&, const CursorView&) = default;
};

// New cursor and top before clamping. `count` = shown entries (or tree
// lines), `rows` = entry rows, `brief` = three columns (Left and Right only
// move in a brief list).
[[nodiscard]] CursorView moveCursor(MoveKey key, CursorView view, int count, int rows, bool brief);

// The clamp of the panel window (see clampView) on plain integers.
[[nodiscard]] CursorView clampCursorView(CursorView view, int count, int perPage);

}  // namespace dk

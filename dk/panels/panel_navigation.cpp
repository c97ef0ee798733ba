/*
 * Computes where a move key puts the cursor and the window top on plain integers; moveCursor may
 * return a top that leaves the page partly empty, and clampCursorView then pulls it back.
 */
#include "dk/panels/panel_navigation.h"

#include <algorithm>

namespace dk {

CursorView moveCursor(MoveKey key, CursorView view, int count, int rows, bool brief) {
  if (count <= 0) return {0, 0};
  const int last = count - 1;
  const int perPage = brief ? rows * 3 : rows;
  int c = view.cursor;
  int t = view.top;
  switch (key) {
    case MoveKey::up:
      return {std::max(c - 1, 0), t};
    case MoveKey::down:
      return {std::min(c + 1, last), t};
    case MoveKey::left:
      if (c - t < rows) {
        if (t - rows < 0) return {0, 0};
        return {std::max(c - rows, 0), t - rows};
      }
      return {std::max(c - rows, 0), t};
    case MoveKey::right: {
      const bool thirdColumn = c - t >= 2 * rows;
      c = std::min(c + rows, last);
      if (thirdColumn) {
        t = std::min(t + rows, last);
        if (count - t < perPage && t != 0) return {last, last};
      }
      return {c, t};
    }
    case MoveKey::page_up: {
      if (t == 0) return {0, 0};
      // Paging moves by one entry less than a page, so one entry stays in view: with 10 per page,
      // top 0 becomes 9 on the way down.
      int newTop = std::max(t - (perPage - 1), 0);
      return {std::min(c, newTop + perPage - 1), newTop};
    }
    case MoveKey::page_down: {
      int newTop = std::min({t + (perPage - 1), last, std::max(count - perPage, 0)});
      if (newTop == t) return {last, last};
      return {std::max(c, newTop), newTop};
    }
    case MoveKey::home:
      return {0, 0};
    case MoveKey::end:
      // The top is deliberately too far down here: with 30 entries and 10 per page, {29, 29} is
      // clamped to cursor 29 and top 20.
      return {last, last};
  }
  return view;
}

CursorView clampCursorView(CursorView view, int count, int perPage) {
  int c = view.cursor;
  int t = view.top;
  if (c < t) t = c;
  if (c - t > perPage - 1) t = c - (perPage - 1);
  if (t + perPage - 1 > count - 1) t = std::max(count - perPage, 0);
  return {c, t};
}

}  // namespace dk

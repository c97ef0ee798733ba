/*
 * Checks the cursor arithmetic of the panels without any panel or screen. moveCursor turns a key,
 * a cursor and a window top into a new pair, and clampCursorView then fits such a pair to the
 * page. Both work on plain numbers, so the cases are tables of values.
 */
#include <gtest/gtest.h>

#include "dk/panels/panel_navigation.h"

namespace dk {
namespace {

struct MoveCase {
  const char* what;
  MoveKey key;
  // The pairs are {cursor, top}, both entry indices counted from 0.
  CursorView before;
  int count;
  int rows;
  bool brief;
  CursorView after;
};

TEST(PanelNavigationTest, EachMoveKeyRow) {
  // A page key moves the top by rows - 1: page down from top 10 with 18 rows gives 27, and the
  // cursor is pulled along to 27. In brief format three columns of 18 are shown, so cursor 40 with
  // top 0 is in the third column.
  const MoveCase cases[] = {
      {"up", MoveKey::up, {5, 2}, 100, 18, false, {4, 2}},
      {"up at first", MoveKey::up, {0, 0}, 100, 18, false, {0, 0}},
      {"down", MoveKey::down, {5, 2}, 100, 18, false, {6, 2}},
      {"down at last", MoveKey::down, {99, 82}, 100, 18, false, {99, 82}},
      {"left first column", MoveKey::left, {40, 36}, 200, 18, true, {22, 18}},
      {"left first column near top", MoveKey::left, {12, 10}, 200, 18, true, {0, 0}},
      {"left other column", MoveKey::left, {60, 36}, 200, 18, true, {42, 36}},
      {"left clamps at 0", MoveKey::left, {20, 0}, 200, 18, true, {2, 0}},
      {"right", MoveKey::right, {5, 0}, 200, 18, true, {23, 0}},
      {"right third column scrolls a column", MoveKey::right, {40, 0}, 200, 18, true, {58, 18}},
      {"right third column near end goes to End", MoveKey::right, {150, 110}, 170, 18, true, {169, 169}},
      {"right not beyond last", MoveKey::right, {5, 0}, 10, 18, true, {9, 0}},
      {"page up on first page", MoveKey::page_up, {7, 0}, 100, 18, false, {0, 0}},
      {"page up", MoveKey::page_up, {40, 30}, 100, 18, false, {30, 13}},
      {"page up near top", MoveKey::page_up, {12, 5}, 100, 18, false, {12, 0}},
      {"page down", MoveKey::page_down, {20, 10}, 100, 18, false, {27, 27}},
      {"page down keeps larger cursor", MoveKey::page_down, {40, 30}, 100, 18, false, {47, 47}},
      {"page down on last page", MoveKey::page_down, {90, 82}, 100, 18, false, {99, 99}},
      {"page down bounded by n - p", MoveKey::page_down, {70, 70}, 100, 18, false, {82, 82}},
      {"home", MoveKey::home, {50, 40}, 100, 18, false, {0, 0}},
      {"end", MoveKey::end, {5, 0}, 100, 18, false, {99, 99}},
  };
  for (const MoveCase& c : cases) {
    CursorView got = moveCursor(c.key, c.before, c.count, c.rows, c.brief);
    EXPECT_EQ(got.cursor, c.after.cursor) << c.what;
    EXPECT_EQ(got.top, c.after.top) << c.what;
  }
}

TEST(PanelNavigationTest, ClampShowsAFullLastPage) {
  // End leaves the top at 99, and the clamp pulls it back to 100 - 18 = 82. A cursor below the
  // window moves the top just far enough: 40 - 17 = 23.
  EXPECT_EQ(clampCursorView({99, 99}, 100, 18), (CursorView{99, 82}));
  EXPECT_EQ(clampCursorView({3, 10}, 100, 18), (CursorView{3, 3}));
  EXPECT_EQ(clampCursorView({40, 10}, 100, 18), (CursorView{40, 23}));
  EXPECT_EQ(clampCursorView({2, 1}, 5, 18), (CursorView{2, 0}));
}

}  // namespace
}  // namespace dk

/*
 * Checks how the screen layer picks attributes, copies rectangles between its cell buffer, the
 * user buffer and the display, and drives the cursor and the beep. Each test sets fields of the
 * shared program state, such as the video mode or row count, and then calls the screen, which
 * reads them. Results are read either from the buffers or from calls on a mock display. The mock
 * is a NiceMock, so display calls that a test has no expectation for pass quietly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "dk/core/default_options.h"
#include "dk/screen/screen.h"
#include "mock_display.h"

namespace dk {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::NiceMock;

MATCHER_P4(IsRect, column, row, width, height, "") {
  return arg.column == column && arg.row == row && arg.width == width && arg.height == height;
}

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { state.options() = defaultOptions(); }
  // State and display stand before screen because members are built in this order and screen's
  // initialiser takes both.
  ProgramState state;
  NiceMock<MockDisplay> display;
  Screen screen{display, state};
};

// R is the role, S the colour set and M is 1 for mode 7, else 0. Role 3 in set 1 on mode 7 gives
// 18 + 2 + 1 = 21; role 34 in set 5, taken as 1, gives 204 + 2 = 206.
TEST_F(ScreenTest, AttributeOfRoleIsSixRPlusTwoSPlusM) {
  struct Case {
    std::uint8_t colour_set;
    std::uint8_t video_mode;
    int role;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {1, 3, 0, 0x1B},   // Color, colour display: byte 2
      {0, 3, 0, 0x07},   // B&W
      {2, 3, 3, 0x70},   // Laptop, role 3: byte 22
      {1, 7, 3, 0x09},   // Color on a monochrome display: byte 21
      {5, 3, 34, 0x30},  // a colour set above 2 counts as Color: byte 206
      {1, 0x83, 0, 0x1B}, // the high bit of the mode number does not matter
      {1, 3, 37, 0x0F},  // screen saver stars
  };
  for (const Case& c : cases) {
    state.options().colour_set = c.colour_set;
    state.carryOver().video_mode = c.video_mode;
    EXPECT_EQ(screen.attributeOfRole(c.role), c.expected) << "role " << c.role << " set " << int{c.colour_set};
  }
}

TEST_F(ScreenTest, ShowRectangleHidesThePointerAroundTheCopy) {
  state.carryOver().mouse_present = 1;
  // Makes the order binding: hide, copy, show. Calls in another order fail.
  InSequence order;
  EXPECT_CALL(display, hidePointer());
  EXPECT_CALL(display, showCells(_, IsRect(3, 4, 10, 1)));
  EXPECT_CALL(display, showPointer());
  screen.showRectangle(Rect{3, 4, 10, 1});
}

TEST_F(ScreenTest, ShowScreenCopiesAllRows) {
  state.transient.screen_rows = 43;
  EXPECT_CALL(display, hidePointer()).Times(0);  // no mouse
  EXPECT_CALL(display, showCells(_, IsRect(0, 0, 80, 43)));
  screen.showScreen();
}

TEST_F(ScreenTest, SaveAndRestoreRectangleRoundTrip) {
  const Rect area{10, 2, 3, 2};
  screen.writeText(10, 2, "abc", 0x1E);
  screen.writeText(10, 3, "def", 0x2F);
  std::vector<Cell> saved(cellCount(area));
  screen.saveRectangle(area, saved);
  // Cells are saved row by row: index 4 in a rectangle 3 wide is row 1, column 1, so the cell at
  // (11, 3).
  EXPECT_EQ(saved[4], (Cell{'e', 0x2F}));
  screen.fill(area, Cell{'x', 0x07});
  screen.restoreRectangle(saved, area);
  EXPECT_EQ(screen.buffer().at(12, 3), (Cell{'f', 0x2F}));
  EXPECT_EQ(screen.buffer().at(13, 3), (Cell{' ', 0x07}));  // outside untouched
}

TEST_F(ScreenTest, RestoreUserScreenClearsTheKeyBarRow) {
  state.transient.screen_rows = 25;
  state.transient.dos_text_attribute = 0x1F;
  // Marks each row with its own letter, from 'A' in row 0 to 'X' in row 23, so a row copied to the
  // wrong place shows.
  for (int r = 0; r < 25; ++r) screen.userBuffer().at(0, r) = Cell{static_cast<std::uint8_t>('A' + r), 0x07};
  screen.fill(Rect{0, 0, 80, 25}, Cell{'.', 0x70});

  state.options().key_bar = 1;
  screen.restoreUserScreen();
  EXPECT_EQ(screen.buffer().at(0, 0).character, 'A');
  EXPECT_EQ(screen.buffer().at(0, 23).character, 'X');
  EXPECT_EQ(screen.buffer().at(0, 24), (Cell{' ', 0x1F}));

  screen.fill(Rect{0, 0, 80, 25}, Cell{'.', 0x70});
  state.options().key_bar = 0;
  screen.restoreUserScreen();
  EXPECT_EQ(screen.buffer().at(0, 23).character, 'X');
  EXPECT_EQ(screen.buffer().at(0, 24).character, '.');  // only rows 0 to R-2 are copied
}

TEST_F(ScreenTest, ShowUserScreenInRectangleCopiesOnlyThatRectangle) {
  screen.userBuffer().at(5, 5) = Cell{'u', 0x07};
  screen.userBuffer().at(6, 5) = Cell{'v', 0x07};
  screen.showUserScreenInRectangle(Rect{5, 5, 1, 1});
  EXPECT_EQ(screen.buffer().at(5, 5).character, 'u');
  EXPECT_EQ(screen.buffer().at(6, 5).character, ' ');
}

TEST_F(ScreenTest, CursorShapes) {
  struct Case {
    std::uint8_t colour_set;
    std::uint8_t video_mode;
    std::uint16_t shape;
  };
  const Case cases[] = {{1, 3, 0x0607}, {1, 7, 0x0B0C}, {2, 3, 0x0007}, {2, 7, 0x000C}, {0, 3, 0x0607}};
  for (const Case& c : cases) {
    state.options().colour_set = c.colour_set;
    state.carryOver().video_mode = c.video_mode;
    EXPECT_CALL(display, setCursorShape(c.shape));
    screen.setCursorShape();
  }
  // The cursor is hidden by placing it in row 127, far below the visible rows.
  EXPECT_CALL(display, setCursorPosition(0, 127));
  screen.hideCursor();
}

TEST_F(ScreenTest, BeepFollowsTheSoundOption) {
  // The one call allowed is the first; a beep with sound off would be a second and fail.
  EXPECT_CALL(display, beep()).Times(1);
  screen.beep();
  state.options().sound = 0;
  screen.beep();
}

}  // namespace
}  // namespace dk

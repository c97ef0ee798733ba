/*
 * Switches the screen between 25 rows and the taller mode of the display, and checks that the
 * user's screen, the command line, the mouse and the key bar follow. The tests share one state
 * object, whose ega flag and row numbers are set before each toggle.
 */
#include <gtest/gtest.h>

#include "dk/screen/ega_lines.h"
#include "frame_fixture.h"

namespace dk {
namespace {

class EgaLinesTest : public testing::FrameTest {
 protected:
  EgaLinesTest() {
    state.transient.ega = display.hasEga();
    state.transient.dos_text_attribute = 0x07;
    state.transient.command_line_row = 23;
    // Gives each row its own letter, so a test can tell which old row ended up where.
    for (int r = 0; r < 25; ++r) screen.userBuffer().at(0, r) = Cell{static_cast<std::uint8_t>('A' + r), 0x07};
  }
  bool toggle() { return toggleEgaLines(screen, mouse, key_bar); }
};

TEST_F(EgaLinesTest, FiftyRowsOnVgaAndBackTo25) {
  ASSERT_TRUE(toggle());
  EXPECT_EQ(state.transient.screen_rows, 50);
  EXPECT_EQ(display.biosRows(), 50);
  EXPECT_EQ(state.transient.command_line_row, 23);
  EXPECT_EQ(screen.userBuffer().at(0, 10).character, 'K');   // taller: the old rows stay
  EXPECT_EQ(screen.userBuffer().at(0, 30), (Cell{' ', 0x07}));  // new rows blank

  // Going from 50 to 25 rows drops the top 25: row 48 becomes 23, and row 40 becomes 15.
  state.transient.command_line_row = 48;
  screen.userBuffer().at(0, 40) = Cell{'z', 0x07};
  ASSERT_TRUE(toggle());
  EXPECT_EQ(state.transient.screen_rows, 25);
  EXPECT_EQ(state.transient.command_line_row, 23);  // up by 25
  EXPECT_EQ(screen.userBuffer().at(0, 15).character, 'z');  // the bottom of the old screen stays visible
}

TEST_F(EgaLinesTest, FortyThreeOnEga) {
  SimDisplay ega{clock, 43};
  Screen s{ega, state};
  Mouse m{s, os};
  KeyBar k{s};
  ASSERT_TRUE(toggleEgaLines(s, m, k));
  EXPECT_EQ(state.transient.screen_rows, 43);
}

// The flag in the state decides, even though the display itself could switch.
TEST_F(EgaLinesTest, NothingWithoutEga) {
  state.transient.ega = false;
  EXPECT_FALSE(toggle());
  EXPECT_EQ(state.transient.screen_rows, 25);
}

TEST_F(EgaLinesTest, CommandLineStopsBelowTheMenuBar) {
  ASSERT_TRUE(toggle());
  state.options().menu_bar_always_visible = 1;
  state.transient.command_line_row = 10;
  // Row 10 less 25 would be above the screen; the menu bar keeps row 0, so the command line stops
  // at 1.
  ASSERT_TRUE(toggle());
  EXPECT_EQ(state.transient.command_line_row, 1);
}

TEST_F(EgaLinesTest, TheMouseFollowsTheNewHeight) {
  mouse.initialise();
  ASSERT_TRUE(toggle());
  display.mouse(10, 45, 0);
  display.idleStep();
  EXPECT_EQ(mouse.state().row, 45);
  // The toggle marks the key bar as not drawn, so it has to be drawn again at its new place.
  EXPECT_EQ(key_bar.drawnSet(), key_bar_not_drawn);
}

}  // namespace
}  // namespace dk

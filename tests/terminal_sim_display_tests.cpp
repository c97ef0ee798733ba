// The simulated display: scripted keyboard, shift state and mouse in order,
// a clock that only the idle step and the test move, cells tests read.
#include <gtest/gtest.h>

#include "dk/platform/sim/sim_display.h"

namespace dk {
namespace {

// Scripts input into a simulated display and checks when it takes effect. Calls to key(), shift()
// and mouse() only queue events; takeKey() brings out a key along with the changes queued ahead of
// it, while an idle step applies one waiting change and moves the clock a tick. The clock is
// declared before the display because the display is constructed from it. Later tests build their
// own displays to vary the row count and check screen output.
struct SimDisplayTest : ::testing::Test {
  SimClock clock{{23, 59, 59, 95}};
  SimDisplay display{clock};
};

TEST_F(SimDisplayTest, ScriptedKeysArriveAtTheirMomentsInOrder) {
  display.keyAt(clock.now() + 100, 0x1C0D);
  display.key(0x3B00);
  display.type("a!");
  EXPECT_EQ(display.takeKey(), 0x3B00);
  EXPECT_EQ(display.takeKey(), 0x1E61);
  EXPECT_EQ(display.takeKey(), 0x0221);
  EXPECT_EQ(display.peekKey(), std::nullopt);
  // The start time is read after three keys were taken, so a wait of exactly 100 also shows that
  // taking keys does not move the clock.
  const std::uint64_t start = clock.now();
  while (!display.peekKey()) display.idleStep();
  EXPECT_EQ(clock.now() - start, 100u);
  EXPECT_EQ(display.takeKey(), 0x1C0D);
}

TEST_F(SimDisplayTest, IdleStepAdvancesOneTickAndTheTickCountWrapsAtMidnight) {
  const std::uint32_t before = display.tickCount();
  // Midnight is 50 ms away and a tick lasts about 55 ms, so this is the day's last tick and one
  // step wraps the count to 0.
  EXPECT_EQ(before, ticks_per_day - 1);  // 23:59:59.95
  display.idleStep();
  EXPECT_EQ(display.tickCount(), 0u);
  display.idleStep();
  EXPECT_EQ(display.tickCount(), 1u);
  const TimeOfDay t = clock.timeOfDay();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
}

TEST_F(SimDisplayTest, AltPressedAndReleasedTogetherIsSeenAsTwoStates) {
  display.shift(shift::alt);
  display.shift(0);
  EXPECT_EQ(display.shiftState(), 0);
  display.idleStep();
  EXPECT_EQ(display.shiftState(), shift::alt);
  display.idleStep();
  EXPECT_EQ(display.shiftState(), 0);
}

TEST_F(SimDisplayTest, ChangesBeforeAKeyAreInEffectWhenTheKeyIsRead) {
  display.shift(shift::ctrl);
  display.key(0x7300);
  display.shift(0);
  // Taking the key applies the Ctrl press queued before it but not the release queued after it,
  // which waits for the idle step.
  EXPECT_EQ(display.takeKey(), 0x7300);
  EXPECT_EQ(display.shiftState(), shift::ctrl);
  display.idleStep();
  EXPECT_EQ(display.shiftState(), 0);
}

TEST_F(SimDisplayTest, MouseClickAndPointerXor) {
  ASSERT_TRUE(display.resetMouse(true));
  CellBuffer buffer;
  buffer.at(10, 5) = {'x', 0x1E};
  display.showCells(buffer, {0, 0, 80, 25});
  display.showPointer();
  display.mouse(10, 5, mouse_button::left);
  display.mouse(10, 5, 0);
  display.idleStep();
  EXPECT_EQ(display.mouseState().buttons, mouse_button::left);
  EXPECT_EQ(display.mouseState().x, 80);
  EXPECT_EQ(display.mouseState().y, 40);
  EXPECT_EQ(display.cell(10, 5), (Cell{'x', 0x1E ^ 0x77}));
  display.idleStep();
  EXPECT_EQ(display.mouseState().buttons, 0);
  display.setPointerMasks(0xFF00, 0x77FB);
  // The first mask is ANDed and the second XORed, with the attribute in the high byte: 1E78h &
  // FF00h = 1E00h, and 1E00h ^ 77FBh = 69FBh.
  EXPECT_EQ(display.cell(10, 5), (Cell{0xFB, 0x1E ^ 0x77}));
  display.hidePointer();
  EXPECT_EQ(display.cell(10, 5), (Cell{'x', 0x1E}));
}

TEST_F(SimDisplayTest, ShowCellsSendsOnlyChangedCellsOfTheRectangle) {
  CellBuffer buffer;
  for (Cell& c : buffer.cells()) c = {'#', 0x1F};
  display.showCells(buffer, {0, 0, 80, 25});
  EXPECT_EQ(display.cellsSent(), 80 * 25);
  buffer.at(3, 4).character = 'A';
  buffer.at(70, 4).character = 'B';
  display.showCells(buffer, {0, 4, 10, 1});
  // The rectangle covers columns 0 to 9 of row 4, so the A counts and the B at column 70 stays
  // unsent.
  EXPECT_EQ(display.cellsSent(), 80 * 25 + 1);
  EXPECT_EQ(display.text(0, 4, 5), "###A#");
  EXPECT_EQ(display.shown().at(70, 4).character, '#');
  display.showCells(buffer, {0, 4, 10, 2});  // taller: whole rows
  EXPECT_EQ(display.shown().at(70, 4).character, 'B');
}

TEST(SimDisplayRows, SmallFontFollowsTheDisplay) {
  SimClock clock;
  for (auto [terminal, small] : {std::pair{50, 50}, {43, 43}, {30, 25}}) {
    SimDisplay display(clock, terminal);
    display.setSmallFont(true);
    EXPECT_EQ(display.biosRows(), small) << terminal;
    EXPECT_EQ(display.hasEga(), small != 25);
  }
  SimDisplay display(clock, 50);
  display.setSmallFont(true);
  // The small font is already on, so the row count must follow the new size without another
  // setSmallFont() call.
  display.resizeTerminal(30);
  EXPECT_TRUE(display.consumeResize());
  EXPECT_FALSE(display.consumeResize());
  EXPECT_EQ(display.biosRows(), 25);
}

TEST(SimDisplayScreen, TeletypeWritesAtTheCursorAndScrolls) {
  SimClock clock;
  SimDisplay display(clock);
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  display.setCursorPosition(0, 127);  // hidden: the last row
  // Row 127 is taken as row 24. The line feed there scrolls "ab" up to row 23 and leaves "c" on
  // row 24, while the captured user screen holds the same text from its top row.
  display.teletype("ab\r\nc");
  EXPECT_EQ(display.text(0, 23, 2), "ab");
  EXPECT_EQ(display.text(0, 24, 1), "c");
  CellBuffer user;
  display.captureUserScreen(user);
  EXPECT_EQ(user.at(0, 0).character, 'a');
  EXPECT_EQ(user.at(0, 1).character, 'c');
  EXPECT_EQ(display.teletypeText(), "ab\r\nc");
}

TEST(SimDisplayScreen, TooSmallLeavesTheScreenAlone) {
  SimClock clock;
  SimDisplay display(clock);
  display.setScreenStatus(ScreenStatus::too_small);
  EXPECT_EQ(display.enterScreen(), ScreenStatus::too_small);
  EXPECT_FALSE(display.inScreen());
  EXPECT_FALSE(screenStatusMessage(ScreenStatus::too_small).empty());
}

}  // namespace
}  // namespace dk

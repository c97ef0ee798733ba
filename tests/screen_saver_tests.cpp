/*
 * Tests the screen saver at two levels: single ticks from a seeded generator, and whole runs that
 * an input event ends. The tick tests set the generator state, call start(), then compare the star
 * slots with the display cells after each tick(). The run tests schedule a key, shift or mouse
 * event at a later clock time, call run() and measure how long it lasted. Both levels use the one
 * saver that belongs to the key reader, so its slots and generator carry over from call to call
 * within a test.
 */
#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace dk {
namespace {

class ScreenSaverTest : public testing::FrameTest {
 protected:
  ScreenSaver& saver = key_reader.screenSaver();
};

TEST_F(ScreenSaverTest, GeneratorSequence) {
  SaverGenerator g;
  const std::uint16_t expected[] = {0x5BA1, 0x6E84, 0xBA10, 0xD55D, 0x09E8, 0xF970};
  for (std::uint16_t value : expected) EXPECT_EQ(g.next(), value);
  // The state is the last two outputs, so after six calls older holds the fifth value and newer
  // the sixth.
  EXPECT_EQ(g.older, 0x09E8);
  EXPECT_EQ(g.newer, 0xF970);
}

TEST_F(ScreenSaverTest, FirstTickFromAKnownStatePlacesAStar) {
  // From (0, 7): row 8, column 34, countdown 105, kind 1.
  saver.generator() = {0, 7};
  // The seed goes in before start(), which must leave it alone, or the star's place and countdown
  // below would differ.
  saver.start();
  saver.tick();
  const StarSlot& star = saver.slots()[0];
  EXPECT_EQ(star.row, 8);
  EXPECT_EQ(star.column, 34);
  EXPECT_EQ(star.countdown, 104);  // counted down in the same tick
  EXPECT_EQ(star.kind, 1);
  EXPECT_EQ(display.cell(34, 8), (Cell{250, screen.attributeOfRole(36)}));
  EXPECT_EQ(display.cell(33, 8), (Cell{' ', screen.attributeOfRole(36)}));
  for (std::size_t i = 1; i < star_slot_count; ++i) EXPECT_TRUE(saver.slots()[i].free());
}

// The character a star shows for its countdown after the tick's step.
std::uint8_t stage(const StarSlot& star, const OptionsBlock& o) {
  // Below 13 each stage lasts three counts: 12 to 10, 9 to 7, 6 to 4 and 3 to 1.
  if (star.countdown > 12) return o.star_stages[0];
  if (star.countdown > 9) return o.star_stages[1];
  if (star.countdown > 6) return o.star_stages[2];
  if (star.countdown > 3) return o.star_stages[3];
  return o.star_stages[4];
}

TEST_F(ScreenSaverTest, StarsGoThroughTheFiveStagesOverSteppedTicks) {
  // Five different letters, so that a wrong stage can't pass as the right one.
  state.options().star_stages = {'a', 'b', 'c', 'd', 'e'};
  saver.generator() = {0x1234, 0x9876};
  saver.start();
  int born = 0;
  int kind_one_gone_at_nine = 0;
  std::array<StarSlot, star_slot_count> before{};
  for (int tick = 0; tick < 3000; ++tick) {
    saver.tick();
    for (std::size_t i = 0; i < star_slot_count; ++i) {
      const StarSlot& now = saver.slots()[i];
      const StarSlot& was = before[i];
      if (was.free() && !now.free()) ++born;
      if (!now.free()) {
        const Cell cell = display.cell(now.column, now.row);
        EXPECT_EQ(cell.character, stage(now, state.options())) << "countdown " << int{now.countdown};
        EXPECT_EQ(cell.attribute, screen.attributeOfRole(now.countdown > 12 ? 36 : 37));
        // Kind 1 goes on the step from 10 to 9, so it is never seen at 9 or below.
        if (now.kind == 1) {
          EXPECT_GT(now.countdown, 9);
        }
      } else if (!was.free()) {
        // Gone: a blank in role 37 where it was.
        EXPECT_TRUE(was.countdown == 1 || (was.kind == 1 && was.countdown == 10));
        if (was.kind == 1) ++kind_one_gone_at_nine;
        const Cell cell = display.cell(was.column, was.row);
        // Another star may stand on the cell by now, and then no blank is due there.
        bool reused = false;
        for (const StarSlot& other : saver.slots())
          if (!other.free() && other.column == was.column && other.row == was.row) reused = true;
        if (!reused) {
          EXPECT_EQ(cell, (Cell{' ', screen.attributeOfRole(37)}));
        }
      }
    }
    before = saver.slots();
  }
  // Without enough births and early ends the checks in the loop would pass without testing much.
  EXPECT_GT(born, 50);
  EXPECT_GT(kind_one_gone_at_nine, 5);
}

TEST_F(ScreenSaverTest, StartClearsTheDisplayInRole36) {
  screen.writeText(0, 0, "text", 0x07);
  screen.showScreen();
  saver.start();
  EXPECT_EQ(display.cell(0, 0), (Cell{' ', screen.attributeOfRole(36)}));
}

class SaverRunTest : public ScreenSaverTest {
 protected:
  // Puts the pointer in mid-screen, away from the top right corner, and lets the display take that
  // in before a run starts.
  SaverRunTest() {
    mouse.initialise();
    display.mouse(40, 12, 0);
    display.idleStep();
  }
  // Runs the saver; returns how long it ran (ms).
  std::uint64_t run() {
    const std::uint64_t start = clock.now();
    saver.run();
    return clock.now() - start;
  }
};

TEST_F(SaverRunTest, AKeyEndsItAndIsDiscarded) {
  display.keyAt(in(3000), 0x1E61);
  EXPECT_GE(run(), 3000u);
  EXPECT_EQ(display.peekKey(), std::nullopt);
}

TEST_F(SaverRunTest, ShiftLockButtonAndPointerMoveEndIt) {
  display.shiftAt(in(1000), shift::left_shift);
  EXPECT_NEAR(static_cast<double>(run()), 1000, 60);
  // Shift is released before the next run, so that run must end by its own event at 1000 ms.
  display.shift(0);
  display.idleStep();
  display.shiftAt(in(1000), shift::caps_lock);
  EXPECT_NEAR(static_cast<double>(run()), 1000, 60);
  display.mouseAt(in(1000), 40, 12, mouse_button::left);
  EXPECT_NEAR(static_cast<double>(run()), 1000, 60);
  display.mouse(40, 12, 0);
  display.idleStep();
  display.mouseAt(in(1000), 41, 12, 0);
  EXPECT_NEAR(static_cast<double>(run()), 1000, 60);
}

// The moves at 1000 and 2000 ms stay in columns 76 to 79 of rows 0 and 1, so the run lasts until
// the key at 5000 ms.
TEST_F(SaverRunTest, MovesWithinTheTopRightCornerDoNotEndIt) {
  display.mouse(79, 0, 0);
  display.idleStep();
  display.mouseAt(in(1000), 76, 1, 0);
  display.mouseAt(in(2000), 78, 0, 0);
  display.keyAt(in(5000), 0x1E61);
  EXPECT_GE(run(), 5000u);
}

TEST_F(SaverRunTest, CursorAndPointerComeBack) {
  display.setCursorPosition(3, 20);
  display.setCursorShape(0x0607);
  display.keyAt(in(500), 0x1E61);
  run();
  int column = 0;
  int row = 0;
  display.cursorPosition(column, row);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 20);
  EXPECT_EQ(display.cursorShape(), 0x0607);
  EXPECT_TRUE(display.pointerVisible());
}

}  // namespace
}  // namespace dk

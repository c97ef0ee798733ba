/*
 * Checks the function key labels on the bottom row and the menu bar on the top row against a test
 * display that records what it is sent. A label set is chosen from a context and the held
 * modifier, and the key bar draws it in row 24. The bar remembers the set it drew last, so showing
 * it again sends nothing until a redraw is forced. The menu bar line goes into the screen first
 * and reaches the display with showScreen.
 */
#include <gtest/gtest.h>

#include "dk/screen/menu_bar_line.h"
#include "frame_fixture.h"

namespace dk {
namespace {

class KeyBarTest : public testing::FrameTest {};

TEST_F(KeyBarTest, PanelLabelsAndColours) {
  key_bar.show(1);
  EXPECT_EQ(display.rowText(24), "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn 10Quit  ");
  // Number and text have separate roles, and the gap after a label (column 7) takes the number's.
  // The tenth label starts at 72 with a two-digit number, so its text begins at 74.
  EXPECT_EQ(display.cell(0, 24).attribute, screen.attributeOfRole(5));
  EXPECT_EQ(display.cell(1, 24).attribute, screen.attributeOfRole(6));
  EXPECT_EQ(display.cell(7, 24).attribute, screen.attributeOfRole(5));
  EXPECT_EQ(display.cell(74, 24).attribute, screen.attributeOfRole(6));
}

TEST_F(KeyBarTest, RedrawnOnlyWhenTheSetChanges) {
  key_bar.show(4);
  const int calls = display.showCalls();
  key_bar.show(4);
  EXPECT_EQ(display.showCalls(), calls);
  EXPECT_EQ(display.rowText(24).substr(0, 24), "1Left   2Right  3View.. ");
  key_bar.forceRedraw();
  key_bar.show(4);
  EXPECT_EQ(display.showCalls(), calls + 1);
}

TEST_F(KeyBarTest, OffMeansNothingDrawn) {
  state.options().key_bar = 0;
  key_bar.show(1);
  EXPECT_EQ(display.showCalls(), 0);
  EXPECT_EQ(key_bar.drawnSet(), key_bar_not_drawn);
}

TEST(KeyBarLabels, SetsPerContextAndModifier) {
  struct Case {
    int context;
    KeyBarModifier modifier;
    int set;
  };
  const Case cases[] = {
      {0, KeyBarModifier::none, 1},  {0, KeyBarModifier::shift, 2}, {0, KeyBarModifier::ctrl, 3},
      {0, KeyBarModifier::alt, 4},   {9, KeyBarModifier::alt, 5},   {1, KeyBarModifier::none, 7},
      {1, KeyBarModifier::alt, 0},   {2, KeyBarModifier::none, 8},  {3, KeyBarModifier::none, 9},
      {4, KeyBarModifier::none, 10}, {5, KeyBarModifier::shift, 12}, {6, KeyBarModifier::none, 13},
      {7, KeyBarModifier::none, 14}, {10, KeyBarModifier::none, 15}, {7, KeyBarModifier::shift, 16},
      {8, KeyBarModifier::none, 6},  {8, KeyBarModifier::alt, 17},  {11, KeyBarModifier::ctrl, 1},
      {12, KeyBarModifier::none, 2}, {13, KeyBarModifier::shift, 4}, {14, KeyBarModifier::none, 18},
      {15, KeyBarModifier::none, 0}, {255, KeyBarModifier::alt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(keyBarLabelSet(c.context, c.modifier), c.set) << c.context;
}

TEST(KeyBarLabels, LabelTexts) {
  // The key argument counts from zero: 9 is F10 and 8 is F9.
  EXPECT_EQ(keyBarLabel(keyBarLabelIndex(16, 9)), "Q&Save");
  EXPECT_EQ(keyBarLabel(keyBarLabelIndex(18, 1)), "Rescan");
  EXPECT_EQ(keyBarLabel(keyBarLabelIndex(4, 8)), "EGA Ln");
  EXPECT_EQ(keyBarLabel(keyBarLabelIndex(2, 8)), "SavSet");
  EXPECT_EQ(keyBarLabel(keyBarLabelIndex(3, 3)), "Label ");
  EXPECT_TRUE(KeyBar::labelBlank(5, 8));
  EXPECT_FALSE(KeyBar::labelBlank(4, 8));
  EXPECT_EQ(keyBarLabel(33), "Rescan");
}

TEST(KeyBarLabels, HeldModifier) {
  // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift; lock states count for
  // nothing.
  EXPECT_EQ(heldModifier(shift::alt | shift::ctrl | shift::left_shift), KeyBarModifier::alt);
  EXPECT_EQ(heldModifier(shift::ctrl | shift::right_shift), KeyBarModifier::ctrl);
  EXPECT_EQ(heldModifier(shift::right_shift | shift::caps_lock), KeyBarModifier::shift);
  EXPECT_EQ(heldModifier(shift::num_lock), KeyBarModifier::none);
}

TEST_F(KeyBarTest, MenuBarLineWithASelectedTitle) {
  drawMenuBarLine(screen, 3);
  screen.showScreen();
  EXPECT_EQ(display.rowText(0), "    Left    Files    Commands    Options    Right" + std::string(31, ' '));
  const std::uint8_t plain = screen.attributeOfRole(7);
  const std::uint8_t selected = screen.attributeOfRole(8);
  EXPECT_EQ(display.cell(18, 0).attribute, plain);
  // Titles count from 1, so 3 is "Commands" in columns 21 to 28; the highlight adds two cells on
  // either side, giving 19 to 30.
  for (int c = 19; c <= 30; ++c) EXPECT_EQ(display.cell(c, 0).attribute, selected) << c;
  EXPECT_EQ(display.cell(31, 0).attribute, plain);
}

}  // namespace
}  // namespace dk

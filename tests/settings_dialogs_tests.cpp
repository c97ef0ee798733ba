// The Configuration and Advanced Options dialogs on the simulated machine:
// the blank delay they open with, every neighbour move, Ok, Cancel and Esc.

#include "dk/core/settings_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/core/program.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

constexpr KeyWord space = keys::space, up = keys::up, down = keys::down, left = keys::left, right = keys::right,
                  enter = keys::enter, esc = keys::esc;

// Each run restores the options in `original`, queues the keys and calls the dialog, then hands
// back what the dialog left in the state. Tests compare that with `original`, or change `original`
// first to open the dialog on other values.
class SettingsDialogs : public testing::ProgramOnSim {
 protected:
  void SetUp() override {
    OptionsBlock& o = state.options();
    // All the check box options start at 0, so one Space on a box must give 1 and any stray Space
    // stands out.
    o.zooming_boxes = 0;
    o.clock = 0;
    o.colour_set = colour_set::color;
    // 5 is the exact value of a button, so Ok writes it back unchanged; a value such as 10 would
    // become 5 and spoil the comparisons of whole option blocks.
    o.screen_blank_delay = 5;
    o.ins_moves_down = o.auto_change_directory = o.menu_bar_always_visible = o.auto_save_setup = 0;
    o.left_handed_mouse = o.fast_mouse_reset = 0;
    o.alt_alone_selects_menu = o.escape_toggles_panels = o.alternative_viewer = o.alternative_editor = 0;
    o.quick_execute = o.clear_keyboard_buffer = 0;
    startIn("C:\\");
    original = o;
  }
  // The options after the dialog ran over the keys.
  OptionsBlock configure(const std::vector<KeyWord>& keys) {
    state.options() = original;
    // The keys are queued before the dialog opens because the call returns only when it has
    // closed, so each list has to end with a key that closes it.
    for (KeyWord k : keys) display.key(k);
    (void)configurationDialog(program);
    return state.options();
  }
  OptionsBlock advanced(const std::vector<KeyWord>& keys) {
    state.options() = original;
    for (KeyWord k : keys) display.key(k);
    (void)advancedOptionsDialog(program);
    return state.options();
  }
  OptionsBlock original;
};

// Choices run from the longest delay to 0, so the first value that fits is the nearest one below
// or equal. 39 misses 40 and falls to choice 1, 10 falls to choice 2 (the value 5), and 0 fits
// only the last.
TEST(BlankDelayChoice, TheFirstNotGreaterThanTheStoredDelay) {
  const std::pair<int, int> cases[] = {{40, 0}, {50, 0}, {255, 0}, {39, 1}, {20, 1}, {10, 2}, {5, 2},
                                       {4, 3}, {3, 3}, {2, 4}, {1, 4}, {0, 5}};
  for (auto [minutes, choice] : cases)
    EXPECT_EQ(blankDelayChoice(static_cast<std::uint8_t>(minutes)), choice) << minutes;
}

// Ok can change a delay nobody touched: a stored 2 opens on the button for 1 and is saved as 1,
// and 255 is saved as 40.
TEST_F(SettingsDialogs, OkWritesTheStoredDelayAsTheValueOfItsButton) {
  const std::pair<int, int> cases[] = {{2, 1}, {10, 5}, {50, 40}, {255, 40}, {0, 0}, {3, 3}};
  for (auto [stored, written] : cases) {
    original.screen_blank_delay = static_cast<std::uint8_t>(stored);
    EXPECT_EQ(configure({enter}).screen_blank_delay, written) << stored;
  }
  original.screen_blank_delay = 5;
  // A colour set out of range opens on Color.
  original.colour_set = 7;
  EXPECT_EQ(configure({enter}).colour_set, colour_set::color);
}

// The focus itself is not read. Space acts on the control the moves ended on and Enter accepts, so
// the option that changed tells where the focus was.
TEST_F(SettingsDialogs, EveryNeighbourMoveOfTheConfigurationDialog) {
  struct Case {
    const char* what;
    std::vector<KeyWord> keys;
    std::uint8_t OptionsBlock::*option;
    std::uint8_t value;
  };
  using O = OptionsBlock;
  // The dialog opens on Color, the middle one of three colours. Down, Down thus passes Laptop and
  // reaches the first delay, 40. Nine Downs pass Laptop, six delays and the buttons and end on the
  // first colour. Up from the buttons goes to the last check box instead, so the moves are not
  // mirror images. Arrows alone select nothing: the walk over all delays leaves the stored 5.
  const Case cases[] = {
      {"Down: colours to the first delay", {down, down, space, enter}, &O::screen_blank_delay, 40},
      {"Up: colours to the buttons, Down: buttons to the first colour", {up, up, down, space, enter}, &O::colour_set,
       colour_set::black_and_white},
      {"Down: the last delay to the buttons", {down, down, down, down, down, down, down, down, down, space, enter},
       &O::colour_set, colour_set::black_and_white},
      {"Up: delays to the last colour", {down, down, up, space, enter}, &O::colour_set, colour_set::laptop},
      {"Right: colours to Ins moves down", {right, space, enter}, &O::ins_moves_down, 1},
      {"Right: delays to Menu bar always visible", {down, down, right, space, enter}, &O::menu_bar_always_visible, 1},
      {"Down the check boxes: 2", {right, down, space, enter}, &O::auto_change_directory, 1},
      {"Down the check boxes: 3", {right, down, down, space, enter}, &O::menu_bar_always_visible, 1},
      {"Down the check boxes: 4", {right, down, down, down, space, enter}, &O::auto_save_setup, 1},
      {"Down the check boxes: 5", {right, down, down, down, down, space, enter}, &O::zooming_boxes, 1},
      {"Down the check boxes: 6", {right, down, down, down, down, down, space, enter}, &O::left_handed_mouse, 1},
      {"Down the check boxes: 7", {right, down, down, down, down, down, down, space, enter}, &O::fast_mouse_reset, 1},
      {"Down: Fast mouse reset to the buttons", {right, down, down, down, down, down, down, down, down, space, enter},
       &O::colour_set, colour_set::black_and_white},
      {"Up: Ins moves down to the buttons", {right, up, down, space, enter}, &O::colour_set,
       colour_set::black_and_white},
      {"Up the check boxes", {right, down, down, up, space, enter}, &O::auto_change_directory, 1},
      {"Left: Panel options to the colours", {right, down, left, space, enter}, &O::colour_set, colour_set::laptop},
      {"Left: Other options to the first delay", {right, down, down, left, space, enter}, &O::screen_blank_delay, 40},
      {"Left: Mouse options to the first delay", {right, down, down, down, down, down, down, left, space, enter},
       &O::screen_blank_delay, 40},
      {"Up: the buttons to Fast mouse reset", {up, up, up, space, enter}, &O::fast_mouse_reset, 1},
  };
  for (const Case& c : cases) {
    const OptionsBlock after = configure(c.keys);
    EXPECT_EQ(after.*c.option, c.value) << c.what;
    // Nothing else changed.
    OptionsBlock expected = original;
    // Comparing whole blocks with just this one option changed also catches a move or Space that
    // altered something else on the way.
    expected.*c.option = c.value;
    EXPECT_TRUE(after == expected) << c.what;
  }
}

TEST_F(SettingsDialogs, CancelAndEscChangeNothing) {
  EXPECT_TRUE(configure({right, space, down, space, esc}) == original);
  // End and Right lead to Cancel, so Enter there must drop the delay that Space had already
  // chosen.
  EXPECT_TRUE(configure({down, down, space, keys::end, right, enter}) == original);  // Cancel
  EXPECT_TRUE(advanced({space, down, space, esc}) == original);
  EXPECT_TRUE(advanced({space, keys::end, right, enter}) == original);
}

TEST_F(SettingsDialogs, AdvancedOptionsGoRoundInTableOrder) {
  using O = OptionsBlock;
  struct Case {
    std::vector<KeyWord> keys;
    std::uint8_t O::*option;
  };
  // Six check boxes and the row of buttons form a ring of seven stops. Seven Downs therefore
  // return to the first box, while one Up reaches the buttons and a second Up the last box.
  const Case cases[] = {
      {{space, enter}, &O::alt_alone_selects_menu},
      {{down, space, enter}, &O::escape_toggles_panels},
      {{down, down, space, enter}, &O::alternative_viewer},
      {{down, down, down, space, enter}, &O::alternative_editor},
      {{down, down, down, down, space, enter}, &O::quick_execute},
      {{down, down, down, down, down, space, enter}, &O::clear_keyboard_buffer},
      {{up, up, space, enter}, &O::clear_keyboard_buffer},                             // through the buttons
      {{down, down, down, down, down, down, down, space, enter}, &O::alt_alone_selects_menu},  // and round
  };
  for (const Case& c : cases) {
    const OptionsBlock after = advanced(c.keys);
    OptionsBlock expected = original;
    expected.*c.option = 1;
    EXPECT_TRUE(after == expected) << c.keys.size();
  }
}

}  // namespace
}  // namespace dk

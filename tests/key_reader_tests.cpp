/*
 * Runs the key reader on a simulated display and clock: a test scripts keys, shift states and
 * mouse events at given milliseconds, then calls readKey, which idles until one of them yields a
 * key word. Ordinary keys come back unchanged, while a mouse button, Alt alone and the timer
 * deadline come back as codes with the high bytes FC, FD and FE. The show_key_bar hook runs during
 * the wait, which lets tests look at the display in the middle of a read. A script has to hold
 * something the reader can return, because waiting with nothing left ends the process. The last
 * tests ask the mouse directly about double clicks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame_fixture.h"

namespace dk {
namespace {

class KeyReaderTest : public testing::FrameTest {};

// The high byte is the scan code and the low byte the character: 0x1E61 is scan code 1E with 'a'
// (61).
constexpr KeyWord key_a = 0x1E61, key_b = 0x3062, esc = 0x011B, f10 = 0x4400, ctrl_c = 0x2E03;

TEST_F(KeyReaderTest, AWaitingKeyIsReturnedAtOnce) {
  display.key(key_a);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
  EXPECT_EQ(display.idleSteps(), 0);
}

TEST_F(KeyReaderTest, AKeyArrivingLaterIsReturnedWhenItComes) {
  display.keyAt(in(500), key_a);
  const KeyRead read = key_reader.readKey(0);
  EXPECT_EQ(read.key, key_a);
  EXPECT_FALSE(read.from_key_bar);
  EXPECT_GE(clock.now(), 500u);
}

TEST_F(KeyReaderTest, WaitingOnceTheScriptRanDryStopsWithAMessage) {
  display.keyAt(in(100), key_a);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
  EXPECT_DEATH((void)key_reader.readKey(0), "still waiting for input after the script ran dry");
}

TEST_F(KeyReaderTest, AltPressedAndReleasedAloneGivesFD00) {
  display.shiftAt(in(100), shift::alt);
  display.shiftAt(in(200), 0);
  EXPECT_EQ(key_reader.readKey(0).key, keys::alt_alone);
}

TEST_F(KeyReaderTest, AltWithALetterIsNotAltAlone) {
  // The first read returns at 150 ms with Alt still down, so the release at 200 ms falls into the
  // second read. What is known about the Alt press therefore has to survive from one call to the
  // next, or the second read would give alt_alone instead of key_b.
  display.shiftAt(in(100), shift::alt);
  display.keyAt(in(150), 0x1E00);  // Alt-A
  display.shiftAt(in(200), 0);
  display.keyAt(in(400), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, 0x1E00);
  EXPECT_EQ(key_reader.readKey(0).key, key_b);
}

TEST_F(KeyReaderTest, AltAloneIsOffWithoutTheOption) {
  state.options().alt_alone_selects_menu = 0;
  display.shiftAt(in(100), shift::alt);
  display.shiftAt(in(200), 0);
  display.keyAt(in(400), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, key_b);
}

TEST_F(KeyReaderTest, CtrlJoiningAltCancelsAltAlone) {
  display.shiftAt(in(100), shift::alt);
  display.shiftAt(in(150), shift::alt | shift::ctrl);
  // Alt goes up while Ctrl is still down, and Ctrl follows at 250 ms; neither release may produce
  // alt_alone.
  display.shiftAt(in(200), shift::ctrl);
  display.shiftAt(in(250), 0);
  display.keyAt(in(400), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, key_b);
}

TEST_F(KeyReaderTest, KeyBarFollowsTheHeldModifier) {
  std::vector<int> sets;
  key_reader.hooks().show_key_bar = [&](int set) {
    // The hook is called again and again while waiting, so only changes of the set are recorded.
    if (sets.empty() || sets.back() != set) sets.push_back(set);
    key_bar.show(set);
  };
  display.shiftAt(in(100), shift::alt);
  display.shiftAt(in(200), shift::alt | shift::left_shift);
  display.shiftAt(in(300), shift::ctrl);
  display.shiftAt(in(400), shift::right_shift);
  display.shiftAt(in(500), 0);
  display.keyAt(in(600), key_a);
  key_reader.readKey(key_bar_context::panels_without_ega);
  // Alt gives set 5 in this context. Adding Shift at 200 ms leaves no new entry because Alt wins;
  // then Ctrl gives 3, Shift gives 2 and no modifier gives 1 again.
  EXPECT_EQ(sets, (std::vector<int>{1, 5, 3, 2, 1}));
  EXPECT_EQ(display.rowText(24).substr(0, 16), "1Help   2Menu   ");
}

TEST_F(KeyReaderTest, ClockBlinksOnceASecondAndItsCellsComeBack) {
  state.options().clock = 1;
  screen.writeText(70, 0, "abcdefghij", 0x07);
  screen.showScreen();
  std::set<std::string> seen;
  key_reader.hooks().show_key_bar = [&](int) { seen.insert(display.text(74, 0, 6)); };
  display.keyAt(in(2100), key_a);
  key_reader.readKey(0);
  // The first pass comes before the clock is drawn and still sees the screen's own "efghij". After
  // that the separator is blank in the first half of each second and shown in the second half, and
  // 2100 ms cover both forms.
  EXPECT_EQ(seen, (std::set<std::string>{"efghij", " 8 00a", " 8:00a"}));
  // The clock covers columns 74 to 79 only during the read; on return both the characters and
  // their attributes are back.
  EXPECT_EQ(display.text(70, 0, 10), "abcdefghij");
  EXPECT_EQ(display.cell(76, 0).attribute, 0x07);
}

TEST_F(KeyReaderTest, ClockDrawsInRole34) {
  state.options().clock = 1;
  // At 60 hundredths the separator is showing, and the key 100 ms later comes before the second
  // ends, so the last text seen is sure to have the colon.
  clock.setTimeOfDay({13, 5, 0, 60});
  display.keyAt(in(100), key_a);
  std::string shown;
  key_reader.hooks().show_key_bar = [&](int) {
    shown = display.text(74, 0, 6);
    EXPECT_TRUE(shown == "      " || display.cell(75, 0).attribute == screen.attributeOfRole(34));
  };
  key_reader.readKey(0);
  EXPECT_EQ(shown, " 1:05p");
}

TEST(ClockText, TwelveAndTwentyFourHourForms) {
  CountryInfo us;
  CountryInfo european;
  european.time_format = 1;
  european.time_separator = {'.', 0};
  struct Case {
    TimeOfDay time;
    const CountryInfo* country;
    std::string_view text;
  };
  // The fourth number of a time is hundredths of a second: from 50 on the separator is shown,
  // below 50 a blank takes its place. In the 12-hour form hour 0 becomes 12a and hour 12 becomes
  // 12p. The 24-hour form has no a or p and starts with a blank instead, so both forms are six
  // characters long.
  const Case cases[] = {
      {{0, 7, 0, 60}, &us, "12:07a"},      {{12, 30, 0, 60}, &us, "12:30p"},
      {{9, 5, 0, 10}, &us, " 9 05a"},      {{23, 59, 0, 99}, &us, "11:59p"},
      {{9, 5, 0, 60}, &european, "  9.05"}, {{21, 40, 0, 20}, &european, " 21 40"},
      {{0, 0, 0, 50}, &european, "  0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(clockText(c.time, *c.country), c.text);
}

TEST_F(KeyReaderTest, TwentyFourHourClockLeavesColumn74) {
  state.options().clock = 1;
  state.transient.country.time_format = 1;
  screen.writeText(74, 0, "Z", 0x07);
  screen.showScreen();
  std::set<std::string> seen;
  key_reader.hooks().show_key_bar = [&](int) { seen.insert(display.text(74, 0, 6)); };
  display.keyAt(in(1100), key_a);
  key_reader.readKey(0);
  // Only five cells are drawn for the 24-hour form, so the "Z" in column 74 stays although
  // clockText returns a leading blank for it.
  EXPECT_TRUE(seen.count("Z 8:00") == 1 && seen.count("Z 8 00") == 1);
}

TEST_F(KeyReaderTest, TimerDeadlineGivesFE00AndIsCleared) {
  // The simulated day starts at 8:00:00, so 8:00:01.50 is 1500 ms on the test clock.
  key_reader.setTimerDeadline({8, 0, 1, 50});
  display.keyAt(in(5000), key_a);
  EXPECT_EQ(key_reader.readKey(0).key, keys::timer_deadline);
  EXPECT_GE(clock.now(), 1500u);
  EXPECT_LT(clock.now(), 1600u);
  // The deadline fires once. Were it left set, the next read would return it again instead of
  // waiting for key_a at 5000 ms.
  EXPECT_EQ(state.transient.deadline_hours_minutes, no_deadline);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
}

// After the saver the display shows nothing of the screen: the whole screen
// is sent again, every cell.
TEST_F(KeyReaderTest, ScreenBlanksAfterTheDelayAndTheKeyThatEndsItIsLost) {
  // The delay is in minutes: the saver starts at 60'000 ms, key_a at 60'500 only ends it, and
  // key_b is the first key returned.
  state.options().screen_blank_delay = 1;
  screen.writeText(0, 5, "panel", 0x1B);
  screen.showScreen();
  std::uint64_t last_pass = 0;
  long sent_before_saver = -1;
  key_reader.hooks().show_key_bar = [&](int) {
    // The count is kept from the last pass before the saver starts, so the 80 * 25 cells checked
    // below must have been sent after it.
    if (clock.now() < 60'000) sent_before_saver = display.cellsSent();
    last_pass = clock.now();
  };
  display.keyAt(in(60'500), key_a);
  display.keyAt(in(61'000), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, key_b);
  EXPECT_EQ(display.text(0, 5, 5), "panel");
  EXPECT_GE(display.cellsSent() - sent_before_saver, 80 * 25);
  EXPECT_GE(last_pass, 60'500u);
}

TEST_F(KeyReaderTest, NoBlankingWithTheDelayOff) {
  screen.showScreen();
  const long sent = display.cellsSent();
  display.keyAt(in(45 * 60'000), key_a);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
  EXPECT_LT(display.cellsSent() - sent, 80 * 25);  // the key bar only
}

TEST_F(KeyReaderTest, HeldShiftKeysPutTheBlankDeadlineOff) {
  state.options().screen_blank_delay = 1;
  display.shiftAt(in(50'000), shift::left_shift);
  // The delay runs anew from this release: 51 s plus 60 s is 111 s, which is later than key_a at
  // 100 s. If the saver did take key_a, the read would return key_b and the check would fail
  // cleanly instead of running out of script.
  display.shiftAt(in(51'000), 0);
  // Without the shift key the saver would start at 60 s and eat key A.
  display.keyAt(in(100'000), key_a);
  display.keyAt(in(200'000), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
}

TEST_F(KeyReaderTest, AfterAResizeTheWholeScreenIsShownAgain) {
  screen.writeText(0, 3, "still here", 0x1E);
  screen.showScreen();
  display.resizeTerminal(43);  // the display now shows nothing of it
  // Makes sure the resize really emptied the display; otherwise the last check would pass without
  // the reader having sent anything.
  ASSERT_EQ(display.text(0, 3, 10), std::string(10, ' '));
  display.keyAt(in(200), key_a);
  key_reader.readKey(0);
  EXPECT_EQ(display.text(0, 3, 10), "still here");
}

TEST_F(KeyReaderTest, PollInterruptKeysStopsAtTheFirstOtherKey) {
  // The first call takes Esc, F10, Ctrl-C and the zero word and stops at key_a without removing
  // it. The second call finds key_a in front and returns false, although another Esc waits behind
  // it.
  display.keys({esc, f10, ctrl_c, 0x0000, key_a, esc});
  EXPECT_TRUE(key_reader.pollInterruptKeys());
  EXPECT_EQ(display.peekKey(), key_a);
  EXPECT_FALSE(key_reader.pollInterruptKeys());
  EXPECT_EQ(display.takeKey(), key_a);
  EXPECT_TRUE(key_reader.pollInterruptKeys());
  EXPECT_FALSE(key_reader.pollInterruptKeys());
}

TEST_F(KeyReaderTest, ClearKeyboardBufferFollowsOption267) {
  display.keys({key_a, key_b});
  state.options().clear_keyboard_buffer = 0;
  key_reader.clearKeyboardBuffer();
  EXPECT_EQ(display.peekKey(), key_a);
  state.options().clear_keyboard_buffer = 1;
  key_reader.clearKeyboardBuffer();
  EXPECT_EQ(display.peekKey(), std::nullopt);
}

TEST_F(KeyReaderTest, ReadKeyWithHelpOpensHelpOnF1AndReadsAgain) {
  std::vector<int> topics;
  key_reader.hooks().help = [&](int topic) { topics.push_back(topic); };
  // The topic handed to the help hook is read from the state when F1 arrives; F1 itself is not
  // returned to the caller.
  state.transient.help_topic = 26;
  display.keys({0x3B00, key_a});
  EXPECT_EQ(key_reader.readKeyWithHelp(1).key, key_a);
  EXPECT_EQ(topics, std::vector<int>{26});
}

class MouseKeyReaderTest : public KeyReaderTest {
 protected:
  // Base class constructors run first, so the fixture's objects exist by the time the mouse is
  // started.
  MouseKeyReaderTest() { mouse.initialise(); }
};

TEST_F(MouseKeyReaderTest, RightClickOnTheFifthLabelGivesAltF5) {
  // Labels are 8 columns wide, so column 35 divided by 8 gives 4, the fifth label. The button
  // picks the modifier: right stands for Alt, middle for Shift, left for none.
  display.mouseAt(in(100), 4 * 8 + 3, 24, mouse_button::right);
  display.mouseAt(in(200), 4 * 8 + 3, 24, 0);
  const KeyRead read = key_reader.readKey(0);
  EXPECT_EQ(read.key, 0x6C00);
  EXPECT_TRUE(read.from_key_bar);
}

TEST_F(MouseKeyReaderTest, LeftAndMiddleClicksGivePlainAndShiftKeys) {
  display.mouseAt(in(100), 9 * 8, 24, mouse_button::left);
  display.mouseAt(in(200), 9 * 8, 24, 0);
  EXPECT_EQ(key_reader.readKey(0).key, 0x4400);  // F10 "Quit"
  display.mouseAt(in(100), 1 * 8 + 5, 24, mouse_button::middle);
  display.mouseAt(in(200), 1 * 8 + 5, 24, 0);
  EXPECT_EQ(key_reader.readKey(0).key, 0x5500);  // Shift-F2 "Main"
}

TEST_F(MouseKeyReaderTest, ShowsTheButtonsLabelsAndTheCheckMarkWhileHeld) {
  std::set<std::string> bars;
  std::set<int> pointers;
  // The Alt labels and the check mark at the pointer are there only while the button is down, so
  // they are collected from inside the hook.
  key_reader.hooks().show_key_bar = [&](int set) {
    key_bar.show(set);
    bars.insert(display.rowText(24).substr(0, 8));
    pointers.insert(display.cell(33, 24).character);
  };
  display.mouseAt(in(100), 33, 24, mouse_button::right);
  display.mouseAt(in(300), 33, 24, 0);
  key_reader.readKey(0);
  EXPECT_TRUE(bars.count("1Left   ") == 1);
  EXPECT_TRUE(pointers.count(check_mark) == 1);
}

TEST_F(MouseKeyReaderTest, ReleaseOnABlankLabelReadsAgain) {
  // Alt labels in the panels without EGA: F9 is blank.
  display.mouseAt(in(100), 8 * 8 + 2, 24, mouse_button::right);
  display.mouseAt(in(200), 8 * 8 + 2, 24, 0);
  display.keyAt(in(400), key_a);
  // The context matters here: in set 4 the F9 label reads "EGA Ln", in this context's Alt set it
  // is blank and the release yields no key.
  const KeyRead read = key_reader.readKey(key_bar_context::panels_without_ega);
  EXPECT_EQ(read.key, key_a);
  EXPECT_FALSE(read.from_key_bar);
}

TEST_F(MouseKeyReaderTest, AButtonElsewhereIsReturnedAsFCxx) {
  display.mouseAt(in(100), 10, 5, mouse_button::left);
  // The low byte holds the pressed buttons, 1 for left and 2 for right, and the press alone is
  // enough: no release is scripted.
  EXPECT_EQ(key_reader.readKey(0).key, 0xFC01);
}

TEST_F(MouseKeyReaderTest, LeftHandedMouseSwapsTheButtons) {
  state.options().left_handed_mouse = 1;
  display.mouseAt(in(100), 10, 5, mouse_button::left);
  EXPECT_EQ(key_reader.readKey(0).key, 0xFC02);
}

TEST_F(MouseKeyReaderTest, PointerIntoTheTopRightCornerBlanksAtOnce) {
  screen.writeText(0, 5, "panel", 0x1B);
  screen.showScreen();
  const long sent = display.cellsSent();
  display.mouseAt(in(100), 40, 10, 0);
  display.mouseAt(in(200), 79, 0, 0);
  display.keyAt(in(2000), key_a);  // ends the saver, lost
  display.keyAt(in(2500), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, key_b);
  EXPECT_GE(display.cellsSent() - sent, 80 * 25);
  EXPECT_EQ(display.text(0, 5, 5), "panel");
}

TEST_F(MouseKeyReaderTest, PointerRestingInTheCornerFromTheStartDoesNotBlank) {
  // The pointer is in the corner before the read begins. Blanking is set off by moving into the
  // corner, not by being there.
  display.mouse(79, 0, 0);
  display.idleStep();
  screen.showScreen();
  const long sent = display.cellsSent();
  display.keyAt(in(2000), key_a);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
  EXPECT_LT(display.cellsSent() - sent, 80 * 25);
}

TEST_F(MouseKeyReaderTest, PointerInTheBottomRightCornerKeepsTheScreenOn) {
  state.options().screen_blank_delay = 1;
  display.mouse(79, 24, 0);
  display.keyAt(in(120'000), key_a);
  display.keyAt(in(130'000), key_b);
  EXPECT_EQ(key_reader.readKey(0).key, key_a);
}

class DoubleClickTest : public MouseKeyReaderTest {
 protected:
  // Polling mouse.state() after the step lets the mouse see each press and release; without it two
  // presses could look like one long one.
  void press(int column, std::uint8_t buttons) {
    display.mouse(column, 5, buttons);
    display.idleStep();
    (void)mouse.state();
  }
  // A first click on entry 7, released, then after `after_ms` a press on
  // `object`, released `release_column` at once.
  ClickKind secondClick(std::uint16_t object, std::uint64_t after_ms, int release_column = 5) {
    press(5, mouse_button::left);
    EXPECT_EQ(mouse.doubleClick(7, area), ClickKind::single);
    EXPECT_EQ(mouse.doubleClick(7, area), ClickKind::single);  // the same press is tested once
    press(5, 0);
    clock.advance(after_ms);
    press(5, mouse_button::left);
    // Scripted before the call because doubleClick blocks until the release. The pointer first
    // moves with the button still down and is released there 30 ms later, which lets a test end
    // the click outside the area.
    display.mouseAt(in(30), release_column, 5, mouse_button::left);
    display.mouseAt(in(60), release_column, 5, 0);
    return mouse.doubleClick(object, area);
  }
  Rect area{0, 0, 20, 20};
};

TEST_F(DoubleClickTest, WithinFortyHundredthsIsADoubleClick) {
  EXPECT_EQ(secondClick(7, 300), ClickKind::double_click);
  EXPECT_EQ(mouse.state().buttons, 0);  // it waited for the release
}

TEST_F(DoubleClickTest, BeyondFortyHundredthsIsASingleClickAnew) {
  EXPECT_EQ(secondClick(7, 450), ClickKind::single);
}

TEST_F(DoubleClickTest, ADifferentObjectIsASingleClick) {
  EXPECT_EQ(secondClick(8, 100), ClickKind::single);
}

TEST_F(DoubleClickTest, ReleasedOutsideTheRectangleIsNone) {
  EXPECT_EQ(secondClick(7, 100, 30), ClickKind::none);
}

TEST_F(DoubleClickTest, TheMainLoopClearingForgetsTheClick) {
  press(5, mouse_button::left);
  EXPECT_EQ(mouse.doubleClick(7, area), ClickKind::single);
  press(5, 0);
  // Without this call the press below would be a second click on entry 7 within the time limit, so
  // a double click.
  mouse.clearDoubleClick();
  press(5, mouse_button::left);
  EXPECT_EQ(mouse.doubleClick(7, area), ClickKind::single);
}

}  // namespace
}  // namespace dk

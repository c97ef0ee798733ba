/*
 * Delivers the next key, mouse press or pseudo key to its caller and does the background work
 * while nothing comes in. A read first takes a key that is already waiting, then looks at the
 * mouse buttons, and only then enters the idle loop, which polls everything in turn. Presses on
 * the key bar are followed until release and turned into function keys, while other presses go
 * back to the caller as they are. The timer deadline lives in the shared transient state, and a
 * key that is delivered cancels it. Redrawing the bar, help and resizing go through hooks, which
 * may be left empty.
 */
#include "dk/screen/key_reader.h"

#include "dk/data/key_bar_labels.h"
#include "dk/screen/key_bar.h"

namespace dk {

namespace {

constexpr std::uint32_t hundredths_per_day = 24u * 60 * 60 * 100;

// Gives one number per day that can be compared and added to: 01:02:03.04 becomes 3723 seconds, so
// 372304.
std::uint32_t hundredthsOf(TimeOfDay t) {
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

}  // namespace

KeyReader::KeyReader(Screen& screen, Mouse& mouse, OsServices& os)
    : screen_(screen), mouse_(mouse), os_(os), clock_(screen), saver_(screen) {}

std::uint32_t KeyReader::hundredthsNow() { return hundredthsOf(os_.timeOfDay()); }

// Each pair is packed with the larger unit in the high byte, so comparing the words as numbers
// compares the times: 14:05 is 0x0E05 and comes before 14:06, 0x0E06.
void KeyReader::setTimerDeadline(TimeOfDay at) {
  TransientGlobals& t = screen_.state().transient;
  t.deadline_hours_minutes = static_cast<std::uint16_t>(at.hours << 8 | at.minutes);
  t.deadline_seconds_hundredths = static_cast<std::uint16_t>(at.seconds << 8 | at.hundredths);
}

// The mark sits in the hours and minutes word alone, so the seconds word means nothing while it is
// set.
void KeyReader::clearTimerDeadline() { screen_.state().transient.deadline_hours_minutes = no_deadline; }

bool KeyReader::timerDeadlinePassed() {
  const TransientGlobals& t = screen_.state().transient;
  if (t.deadline_hours_minutes == no_deadline) return false;
  const TimeOfDay now = os_.timeOfDay();
  const auto hours_minutes = static_cast<std::uint16_t>(now.hours << 8 | now.minutes);
  const auto seconds_hundredths = static_cast<std::uint16_t>(now.seconds << 8 | now.hundredths);
  // The seconds decide only within the same minute; the exact hundredth of the deadline already
  // counts as passed.
  if (hours_minutes != t.deadline_hours_minutes) return hours_minutes > t.deadline_hours_minutes;
  return seconds_hundredths >= t.deadline_seconds_hundredths;
}

void KeyReader::idleStep() { screen_.display().idleStep(); }

void KeyReader::showKeyBar(int set) {
  if (hooks_.show_key_bar) hooks_.show_key_bar(set);
}

bool KeyReader::pollInterruptKeys() {
  DisplayServices& display = screen_.display();
  bool interrupted = false;
  // Peeking before taking leaves the first other key in the buffer for the next read.
  while (const auto key = display.peekKey()) {
    if (*key != 0x011B && *key != 0x2E03 && *key != 0x4400 && *key != 0x0000) break;
    (void)display.takeKey();
    interrupted = true;
  }
  return interrupted;
}

void KeyReader::clearKeyboardBuffer() {
  if (screen_.state().options().clear_keyboard_buffer == 0) return;
  while (screen_.display().takeKey()) {
  }
}

void KeyReader::runScreenSaver() {
  // After the saver the screen is painted again, and the wait for released buttons keeps a click
  // that ended the saver from being read as a press.
  saver_.run();
  screen_.showScreen();
  while (mouse_.state().buttons != 0) idleStep();
}

void KeyReader::followResize(int context) {
  const bool resized = screen_.display().consumeResize();
  // A resize the hook has put off is offered again on each idle pass, also when no new one has
  // come.
  if (!resized && !resize_waiting_) return;
  if (!hooks_.screen_resized) {
    screen_.showScreen();
    return;
  }
  resize_waiting_ = !hooks_.screen_resized(context);
  // A refused resize paints the screen only on the pass in which it arrived; the later offers
  // would otherwise repaint on every idle pass.
  if (resize_waiting_ && resized) screen_.showScreen();
}

// Runs before a key is returned: the cells under the clock come back and a pending deadline is
// dropped. Mouse presses and key-bar clicks are returned without it.
void KeyReader::finishKey() {
  if (screen_.state().options().clock != 0) clock_.restoreCells();
  clearTimerDeadline();
}

KeyRead KeyReader::readKey(int context) {
  DisplayServices& display = screen_.display();
  for (;;) {
    if (const auto key = display.takeKey()) {
      finishKey();
      return {*key, false};
    }
    KeyWord result = 0;
    const MouseReading mouse = mouse_.state();
    if (mouse.buttons != 0)
      result = static_cast<KeyWord>(keys::mouse_button | mouse.buttons);
    else
      result = waitForInput(context);

    // Mouse results carry the buttons in the low byte under a fixed high byte, so the high byte
    // alone tells them from keys and the timer or Alt pseudo keys.
    if ((result & 0xFF00) != keys::mouse_button) {
      finishKey();
      return {result, false};
    }
    if (screen_.state().options().key_bar == 0 || mouse_.state().row != screen_.rows() - 1) return {result, false};
    // A button released away from a usable label gives nothing, and the loop goes back to waiting.
    if (const auto function_key = followKeyBarClick(context)) return {*function_key, true};
  }
}

KeyRead KeyReader::readKeyWithHelp(int context) {
  for (;;) {
    const KeyRead read = readKey(context);
    // Without a help hook F1 is handed to the caller like any other key.
    if (read.key != keys::f1 || !hooks_.help) return read;
    hooks_.help(screen_.state().transient.help_topic);
  }
}

// Waits, doing the idle work, until something comes in. Returns a key word or a pseudo key word.
KeyWord KeyReader::waitForInput(int context) {
  DisplayServices& display = screen_.display();
  const OptionsBlock& options = screen_.state().options();
  const int last_row = screen_.rows() - 1;
  // These two flags stand outside the loop because a restart takes new starting values for
  // everything else, while an Alt press has to be remembered until its release.
  bool alt_remembered = false;
  bool pointer_was_outside_corner = false;
  clock_.saveCells();

  for (;;) {
    std::uint32_t previous_tick = display.tickCount();
    std::uint8_t previous_shift = display.shiftState();
    const std::uint8_t noted_shift = previous_shift;
    std::uint32_t last_now = hundredthsNow();
    // The delay is in minutes of 6000 hundredths. With 5 minutes at 23:58 the deadline is 8628000
    // + 30000 = 8658000, beyond the 8640000 of a day; after midnight the check below turns it into
    // 18000, which is 00:03.
    std::uint32_t blank_deadline = last_now + options.screen_blank_delay * 6000u;
    bool restart = false;

    while (!restart) {
      const std::uint8_t shift_state = display.shiftState();
      showKeyBar(keyBarLabelSet(context, heldModifier(shift_state)));
      idleStep();
      followResize(context);

      // A deadline past midnight counts from the new day once the clock wrapped.
      const std::uint32_t now = hundredthsNow();
      if (now < last_now && blank_deadline >= hundredths_per_day) blank_deadline -= hundredths_per_day;
      last_now = now;
      if (options.screen_blank_delay != 0 && now >= blank_deadline) {
        runScreenSaver();
        pointer_was_outside_corner = false;
        // Leaving the inner loop takes a new deadline and new shift and tick values, since time
        // went by in the saver.
        break;
      }

      if (options.clock != 0) clock_.update(os_.timeOfDay());
      if (timerDeadlinePassed()) return keys::timer_deadline;
      if (display.peekKey()) return *display.takeKey();
      const MouseReading mouse = mouse_.state();
      if (mouse.buttons != 0) return static_cast<KeyWord>(keys::mouse_button | mouse.buttons);
      (void)saver_.generator().next();

      const std::uint8_t current = display.shiftState();
      const std::uint32_t tick = display.tickCount();
      // The exclusive-or equals the Alt bit only when Alt alone changed between two passes, and
      // passes 3 or more ticks apart are not trusted to show that. A press is remembered and the
      // release reports it; a key typed meanwhile leaves this function and so drops the memory.
      if (options.alt_alone_selects_menu != 0 && !screen_.state().transient.desqview_present &&
          current != previous_shift && tick - previous_tick < 3 && (current ^ previous_shift) == shift::alt) {
        if (current & shift::alt)
          alt_remembered = true;
        else if (alt_remembered)
          return keys::alt_alone;
      }
      previous_shift = current;
      previous_tick = tick;

      const bool held = (current & shift::held_keys) != 0;
      // Locks are compared with their state at the last restart, so one toggle gives one restart
      // and not an endless row of them.
      const bool lock_changed = (current & shift::lock_states) != (noted_shift & shift::lock_states);
      if (held || lock_changed) {
        // Another shift key joining in, or a lock changing, means that Alt is no longer alone.
        if (lock_changed || (current & shift::held_keys) != shift::alt) alt_remembered = false;
        restart = true;  // pressing shift keys counts as activity: a new blank deadline
        continue;
      }

      if (!mouse_.present()) continue;
      const bool in_top_corner = mouse.row == 0 && mouse.column >= 78;
      // The saver starts when the pointer moves into the top right corner, not when it merely
      // rests there: it must have been seen elsewhere since this wait began or the saver last ran.
      if (in_top_corner && pointer_was_outside_corner) {
        runScreenSaver();
        pointer_was_outside_corner = false;
        break;
      }
      if (!in_top_corner) pointer_was_outside_corner = true;
      // A pointer resting in the bottom right corner renews the deadline on each pass and so holds
      // the saver off.
      if (mouse.row == last_row && mouse.column >= 78) restart = true;
    }
  }
}

std::optional<KeyWord> KeyReader::followKeyBarClick(int context) {
  const int last_row = screen_.rows() - 1;
  MouseReading mouse = mouse_.state();
  KeyBarModifier modifier = KeyBarModifier::none;
  // The base is the scan code of F1 under the modifier that the button stands for. A left click
  // released at column 20 is on cell 20 / 8 = 2 and gives 0x3B + 2 = 0x3D, so the key word 0x3D00
  // for F3; the middle button would give 0x5600.
  std::uint8_t base = 0x3B;
  if (mouse.buttons & mouse_button::left) {
    modifier = KeyBarModifier::none;
    base = 0x3B;
  } else if (mouse.buttons & mouse_button::middle) {
    modifier = KeyBarModifier::shift;
    base = 0x54;
  } else {
    modifier = KeyBarModifier::alt;
    base = 0x68;
  }
  const int set = keyBarLabelSet(context, modifier);
  auto onLabel = [&](const MouseReading& m) {
    return m.row == last_row && m.column / 8 < 10 && !KeyBar::labelBlank(set, m.column / 8);
  };
  // The loop ends with the reading in which the buttons were up, so the place of release decides
  // and the place of the press does not matter.
  while (mouse.buttons != 0) {
    showKeyBar(set);
    mouse_.setPointer(onLabel(mouse) ? check_mark : 0);
    idleStep();
    mouse = mouse_.state();
  }
  mouse_.setPointer(0);
  if (!onLabel(mouse)) return std::nullopt;
  return static_cast<KeyWord>((base + mouse.column / 8) << 8);
}

}  // namespace dk

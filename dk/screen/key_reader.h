#pragma once
// The key reader every interactive part calls, and the idle work it does
// while it waits: the key bar for the held modifier, the clock, the screen
// saver, the timer deadline, Alt pressed alone, and clicks on the key bar.

#include <cstdint>
#include <functional>

#include "dk/core/os_services.h"
#include "dk/screen/clock.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"
#include "dk/screen/screen_saver.h"

namespace dk {

struct KeyRead {
  KeyWord key = 0;
  bool from_key_bar = false;  // a click on a key-bar label
};

// Filled by the parts that own what the key reader shows.
struct KeyReaderHooks {
  // Draws key-bar label set `set` (the key bar code redraws only on a change).
  std::function<void(int set)> show_key_bar;
  // Opens the help viewer on `topic` (F1 under read key with help).
  std::function<void(int topic)> help;
  // The display changed size (a terminal resize) and shows nothing of the
  // screen; the number of rows may have changed. `context` is the key-bar
  // context of the read in progress. Returns false when the change waits for
  // a later read (it is offered again on each one); the key reader then
  // shows the screen as it is. Without it the whole screen is shown again.
  std::function<bool(int context)> screen_resized;
};

class KeyReader {
 public:
  KeyReader(Screen& screen, Mouse& mouse, OsServices& os);

  [[nodiscard]] KeyReaderHooks& hooks() { return hooks_; }

  // Waits for a key, doing the idle work; `context` selects the key-bar labels.
  KeyRead readKey(int context);
  // As readKey; F1 opens help on the current help topic and reads again.
  KeyRead readKeyWithHelp(int context);

  // Discards waiting Esc, Ctrl-C, F10 and Ctrl-Break keys, stopping at the
  // first other key; true when at least one was discarded.
  bool pollInterruptKeys();
  // With option 267 on, reads and discards every waiting key.
  void clearKeyboardBuffer();
  // Gives time away once.
  void idleStep();

  // The timer deadline of the delayed tree action (FE00h once it passed).
  void setTimerDeadline(TimeOfDay at);
  void clearTimerDeadline();

  [[nodiscard]] ScreenSaver& screenSaver() { return saver_; }

 private:

  KeyWord waitForInput(int context);
  // A button went down on the key bar. The function key of the
  // label it was released on, or nothing.
  std::optional<KeyWord> followKeyBarClick(int context);
  void showKeyBar(int set);
  void runScreenSaver();
  void followResize(int context);
  void finishKey();
  [[nodiscard]] std::uint32_t hundredthsNow();
  [[nodiscard]] bool timerDeadlinePassed();

  Screen& screen_;
  Mouse& mouse_;
  OsServices& os_;
  KeyReaderHooks hooks_;
  bool resize_waiting_ = false;  // a resize the hook has not followed yet
  Clock clock_;
  ScreenSaver saver_;
};

}  // namespace dk

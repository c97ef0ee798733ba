/*
 * Draws stars straight on the display and watches for a sign of the user. run() saves the cursor
 * and hides it, clears the display, then alternates one tick() of the stars with calls of
 * activity() until one reports something. The slots and the random generator live in the object;
 * start() frees the slots but leaves the generator where it was. The screen buffer is not touched,
 * so the caller can show it again afterwards.
 */
#include "dk/screen/screen_saver.h"

namespace dk {

namespace {

constexpr std::uint16_t rotateRight16(std::uint16_t value, int bits) {
  return static_cast<std::uint16_t>((value >> bits) | (value << (16 - bits)));
}
constexpr std::uint8_t rotateRight8(std::uint8_t value, int bits) {
  return static_cast<std::uint8_t>((value >> bits) | (value << (8 - bits)));
}

bool inSaverCorner(const MouseState& mouse) {
  const int column = mouse.x / 8;
  const int row = mouse.y / 8;
  return column >= 76 && column <= 79 && row >= 0 && row <= 1;
}

}  // namespace

void ScreenSaver::start() {
  screen_.display().clearDirect(screen_.attributeOfRole(colour_role::saver_background));
  slots_.fill(StarSlot{});
}

void ScreenSaver::write(const StarSlot& star, std::uint8_t character, int role) {
  screen_.display().writeDirect(star.column, star.row, Cell{character, screen_.attributeOfRole(role)});
}

void ScreenSaver::tick() {
  const OptionsBlock& options = screen_.state().options();
  const auto rows = static_cast<std::uint32_t>(screen_.rows());

  // A candidate star: its place, then its countdown and kind.
  StarSlot candidate;
  // A 16-bit random value times the row count, shifted right by 16, lies in 0 to rows - 1: 8000h
  // with 25 rows gives 12.
  candidate.row = static_cast<std::uint8_t>((generator_.next() * rows) >> 16);
  candidate.column = static_cast<std::uint8_t>((generator_.next() * 80u) >> 16);
  bool decided = false;
  const auto countdown = static_cast<std::uint8_t>(rotateRight16(generator_.next(), 3) & 0xFF);
  // Both tests must pass for a star: a draw of 0320h rotates to 100 and a second one of 46h to 50,
  // which are just enough. A start of 100 or more also lies above every stage below.
  if (countdown >= 100) {
    const std::uint8_t second = rotateRight8(static_cast<std::uint8_t>(generator_.next() & 0xFF), 5);
    if (second >= 50) {
      decided = true;
      candidate.countdown = countdown;
      candidate.kind = static_cast<std::uint8_t>((countdown | second) & 1);
    }
  }
  if (decided) {
    bool occupied = false;
    for (const StarSlot& s : slots_)
      if (!s.free() && s.column == candidate.column && s.row == candidate.row) occupied = true;
    if (!occupied) {
      for (StarSlot& s : slots_) {
        if (!s.free()) continue;
        s = candidate;
        write(s, options.star_stages[0], colour_role::saver_background);
        break;
      }
    }
  }

  for (StarSlot& s : slots_) {
    if (s.free()) continue;
    // A star placed above takes its first step in the same tick, so a start of 100 reaches 12 at
    // the 88th tick.
    --s.countdown;
    switch (s.countdown) {
      case 12: write(s, options.star_stages[1], colour_role::saver_stars); break;
      case 9:
        // Kind 1 ends here and frees its slot; kind 0, given only when both random bytes were
        // even, goes on to 0.
        if (s.kind == 0) {
          write(s, options.star_stages[2], colour_role::saver_stars);
        } else {
          write(s, ' ', colour_role::saver_stars);
          s = StarSlot{};
        }
        break;
      case 6: write(s, options.star_stages[3], colour_role::saver_stars); break;
      case 3: write(s, options.star_stages[4], colour_role::saver_stars); break;
      case 0:
        write(s, ' ', colour_role::saver_stars);
        s = StarSlot{};
        break;
      default: break;
    }
  }
}

bool ScreenSaver::activity(std::uint8_t noted_shift, MouseState noted_mouse) {
  DisplayServices& display = screen_.display();
  if (display.peekKey()) {
    (void)display.takeKey();
    return true;
  }
  const std::uint8_t shift_state = display.shiftState();
  if ((shift_state & shift::held_keys) != 0) return true;
  if ((shift_state & shift::lock_states) != (noted_shift & shift::lock_states)) return true;
  if (screen_.state().carryOver().mouse_present == 0) return false;
  const MouseState mouse = display.mouseState();
  if (mouse.buttons != 0) return true;
  // Pixels are compared as cells of 8, so a move from x 610 to 615 does not count.
  const bool moved = mouse.x / 8 != noted_mouse.x / 8 || mouse.y / 8 != noted_mouse.y / 8;
  return moved && !(inSaverCorner(mouse) && inSaverCorner(noted_mouse));
}

void ScreenSaver::run() {
  DisplayServices& display = screen_.display();
  const bool mouse = screen_.state().carryOver().mouse_present != 0;
  if (mouse) display.hidePointer();
  int cursor_column = 0;
  int cursor_row = 0;
  display.cursorPosition(cursor_column, cursor_row);
  const std::uint16_t cursor = display.cursorShape();
  display.setCursorShape(cursor_shape::hidden);
  start();
  // Noted once, so slow movement adds up against the starting place.
  const MouseState noted_mouse = mouse ? display.mouseState() : MouseState{};
  const std::uint8_t noted_shift = display.shiftState();

  for (bool done = false; !done;) {
    tick();
    if (activity(noted_shift, noted_mouse)) break;
    const std::uint32_t ticks = display.tickCount();
    // Waits for a change, not for a greater value, so a count starting again at zero also ends the
    // wait.
    while (display.tickCount() == ticks) {
      display.idleStep();
      if (activity(noted_shift, noted_mouse)) {
        done = true;
        break;
      }
    }
  }

  display.setCursorPosition(cursor_column, cursor_row);
  display.setCursorShape(cursor);
  if (mouse) display.showPointer();
}

}  // namespace dk

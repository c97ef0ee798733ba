#pragma once
// The BIOS video, keyboard, timer and mouse services DK relies on. The screen
// buffer, key reader and every interactive part reach the display, the
// keyboard, the mouse and the BIOS clock only through this interface. Two
// implementations exist: the host terminal and the simulated display used by
// tests (scripted keys and mouse, a clock the test steps).

#include <cstdint>
#include <optional>
#include <string_view>

#include "dk/data/key_words.h"
#include "dk/core/cell.h"

namespace dk {


// Shift state byte as the BIOS keeps it at 0040:0017.
namespace shift {
inline constexpr std::uint8_t right_shift = 0x01;
inline constexpr std::uint8_t left_shift = 0x02;
inline constexpr std::uint8_t ctrl = 0x04;
inline constexpr std::uint8_t alt = 0x08;
inline constexpr std::uint8_t scroll_lock = 0x10;
inline constexpr std::uint8_t num_lock = 0x20;
inline constexpr std::uint8_t caps_lock = 0x40;
inline constexpr std::uint8_t insert = 0x80;
inline constexpr std::uint8_t held_keys = right_shift | left_shift | ctrl | alt;
inline constexpr std::uint8_t lock_states = scroll_lock | num_lock | caps_lock | insert;
}  // namespace shift

// Mouse buttons as the mouse driver reports them.
namespace mouse_button {
inline constexpr std::uint8_t left = 0x01;
inline constexpr std::uint8_t right = 0x02;
inline constexpr std::uint8_t middle = 0x04;
}  // namespace mouse_button

struct MouseState {
  std::uint8_t buttons = 0;  // mouse_button bits, not yet swapped for a left-handed mouse
  int x = 0;                 // pixels: 8 per column
  int y = 0;                 // pixels: 8 per row
};

// BIOS timer: 1,573,040 ticks a day (about 18.2 a second).
inline constexpr std::uint32_t ticks_per_day = 0x1800B0;

// Whether the display could be taken over. A terminal smaller than 80 x 25
// (or no terminal at all) is left exactly as it was; the program shows the
// message of screenStatusMessage on the error stream and ends with exit code 1.
enum class ScreenStatus : std::uint8_t { ready, too_small, not_a_terminal };

[[nodiscard]] constexpr std::string_view screenStatusMessage(ScreenStatus status) {
  switch (status) {
    case ScreenStatus::ready: return "";
    case ScreenStatus::too_small: return "DK needs a terminal of at least 80 columns and 25 lines.";
    case ScreenStatus::not_a_terminal: return "DK needs a terminal.";
  }
  return "";
}

class DisplayServices {
 public:
  virtual ~DisplayServices() = default;

  // --- Video -------------------------------------------------------------
  // Takes over the display for full-screen drawing (host: alternate screen,
  // raw input, mouse reporting, keyboard protocol); leaveScreen hands the
  // terminal back as it was, for commands and at exit. Both may be called
  // repeatedly. After enterScreen the display shows nothing DK knows of:
  // the first showCells of each cell sends it.
  [[nodiscard]] virtual ScreenStatus enterScreen() = 0;
  virtual void leaveScreen() = 0;
  // Copies the cells of `area` from `buffer` to the display. A rectangle of
  // height 1 copies exactly its width; a taller one whole rows. Only cells
  // that differ from what the display shows are sent.
  virtual void showCells(const CellBuffer& buffer, Rect area) = 0;
  // Writes one cell straight to the display (the screen saver's BIOS writes)
  // and clears the whole display to blanks in `attribute`.
  virtual void writeDirect(int column, int row, Cell cell) = 0;
  virtual void clearDirect(std::uint8_t attribute) = 0;
  // Text written through the BIOS teletype service (messages before the
  // panels appear), "\r\n" line ends.
  virtual void teletype(std::string_view text) = 0;
  // What the display showed when DK took it over or when a command ended.
  virtual void captureUserScreen(CellBuffer& into) = 0;
  // After commands ran with the display handed back: what it shows now
  // (their output) and where the cursor is; the next captureUserScreen
  // gives these cells and the teletype goes on there.
  virtual void commandsLeft(const CellBuffer& cells, int column, int row) {
    (void)cells;
    (void)column;
    (void)row;
  }

  virtual std::uint8_t videoMode() = 0;        // 2, 3 or 7 in text modes
  virtual void setVideoMode(std::uint8_t mode) = 0;
  virtual bool hasEga() = 0;                   // EGA or better: 43/50 lines possible
  // The BIOS row count (last row number plus one). Callers cap it at 50.
  virtual int biosRows() = 0;
  // Character height of the current font: 8 with the small font loaded
  // (43/50 lines), 16 (or 14) with the normal one (25 lines).
  virtual int characterHeight() = 0;
  // Sets the text mode again with the normal font (25 lines), or loads the
  // 8x8 font (50 lines where the display has them, else 43).
  virtual void setSmallFont(bool on) = 0;
  // True once after the display changed size (host: terminal resize). The
  // display then shows nothing DK knows of: the caller shows the whole screen
  // again. When the terminal no longer has the rows of the small font, the
  // display is back at 25 rows (biosRows tells).
  virtual bool consumeResize() = 0;

  // --- Cursor ------------------------------------------------------------
  virtual void setCursorPosition(int column, int row) = 0;
  virtual void cursorPosition(int& column, int& row) = 0;
  // Start line in the high byte, end line in the low byte; 2000h hides it.
  virtual void setCursorShape(std::uint16_t shape) = 0;
  virtual std::uint16_t cursorShape() = 0;

  virtual void beep() = 0;

  // --- Keyboard ----------------------------------------------------------
  // Key words come in the form of INT 16h function 00h: grey cursor keys as
  // 4800h (never 48E0h), both Enter keys as 1C0Dh, keypad / as 352Fh.
  // Ctrl-Break is 0000h. Pasted text arrives as typed characters.
  //
  // Keys, shift-state changes and mouse events are one ordered stream. A
  // shift-state or mouse change that came in before a key is in effect when
  // that key is read; changes with no key behind them take effect one per
  // idle step, so that a press and release arriving together are still seen
  // as two states (Alt pressed and released alone, a quick click).
  virtual std::optional<KeyWord> peekKey() = 0;
  // Removes and returns the waiting key; nullopt when none waits.
  virtual std::optional<KeyWord> takeKey() = 0;
  // The shift flags byte (shift:: bits). Held Shift, Ctrl and Alt are known
  // where the terminal tells them (kitty keyboard protocol, Linux console);
  // elsewhere they read as not held.
  virtual std::uint8_t shiftState() = 0;

  // --- Timer -------------------------------------------------------------
  // BIOS ticks since midnight (sim: the simulated clock).
  virtual std::uint32_t tickCount() = 0;
  // Gives time away once: applies one waiting shift-state or mouse change and
  // returns at once if there is one; otherwise sleeps until input arrives or
  // the next BIOS tick, whichever comes first (never spins). The sim display
  // advances its clock to the next scripted event or the next tick instead.
  virtual void idleStep() = 0;

  // --- Mouse -------------------------------------------------------------
  // Full reset (function 0) or software reset (function 21h): true when a
  // mouse is present. A driver without the software reset answers false to
  // it; the caller then uses the full reset. Resets hide the pointer (show count -1), put it in the
  // middle of the screen, set the vertical range to the 25-row screen
  // (0..199) and the normal pointer masks (FFFFh, 7700h).
  virtual bool resetMouse(bool softwareReset) = 0;
  // Show count: the pointer is drawn while it is 0; show raises it (not above
  // 0), hide lowers it. While drawn, the pointer follows the mouse.
  virtual void showPointer() = 0;
  virtual void hidePointer() = 0;
  virtual MouseState mouseState() = 0;
  // Moves the pointer (pixels; kept inside the ranges).
  virtual void setMousePosition(int x, int y) = 0;
  // Limits the pointer's y (pixels); x always spans the 80 columns (0..639).
  virtual void setVerticalRange(int minimumY, int maximumY) = 0;
  // The software text pointer: the shown cell becomes
  // (cell AND screenMask) XOR cursorMask, character in the low byte.
  virtual void setPointerMasks(std::uint16_t screenMask, std::uint16_t cursorMask) = 0;
};

}  // namespace dk

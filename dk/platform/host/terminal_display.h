#pragma once
// The display services on a Linux terminal: the 80 x R cell buffer drawn at
// the top left of the alternate screen with code page 437 glyphs and the 16
// colours, only changed cells sent; keys, shift state and mouse decoded from
// the terminal's input (kitty keyboard protocol where the terminal answers
// its query, the Linux console's shift state where it runs there); the
// software mouse pointer; the BIOS clock from the local time; an idle step
// that sleeps in poll. The terminal is given back on every way out.

#include <cstdint>
#include <string>

#include "dk/platform/host/terminal_input.h"
#include "dk/platform/host/terminal_renderer.h"
#include "dk/platform/host/terminal_state.h"
#include "dk/core/cell.h"
#include "dk/screen/display_input.h"
#include "dk/screen/display_services.h"

namespace dk {

class TerminalDisplay final : public DisplayServices {
 public:
  // The terminal on these descriptors (standard input and output by default).
  explicit TerminalDisplay(int input_fd = 0, int output_fd = 1);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  [[nodiscard]] ScreenStatus enterScreen() override;
  void leaveScreen() override;
  void showCells(const CellBuffer& buffer, Rect area) override;
  void writeDirect(int column, int row, Cell cell) override;
  void clearDirect(std::uint8_t attribute) override;
  void teletype(std::string_view text) override;
  void captureUserScreen(CellBuffer& into) override;
  void commandsLeft(const CellBuffer& cells, int column, int row) override;
  std::uint8_t videoMode() override { return 3; }
  void setVideoMode(std::uint8_t mode) override;
  bool hasEga() override { return terminal_rows_ >= 43; }
  int biosRows() override { return rows_; }
  int characterHeight() override { return rows_ == 25 ? 16 : 8; }
  void setSmallFont(bool on) override;
  bool consumeResize() override;
  void setCursorPosition(int column, int row) override;
  void cursorPosition(int& column, int& row) override;
  void setCursorShape(std::uint16_t shape) override;
  std::uint16_t cursorShape() override { return cursor_shape_; }
  void beep() override;
  std::optional<KeyWord> peekKey() override;
  std::optional<KeyWord> takeKey() override;
  std::uint8_t shiftState() override;
  std::uint32_t tickCount() override;
  void idleStep() override;
  bool resetMouse(bool softwareReset) override;
  void showPointer() override;
  void hidePointer() override;
  MouseState mouseState() override;
  void setMousePosition(int x, int y) override;
  void setVerticalRange(int minimumY, int maximumY) override;
  void setPointerMasks(std::uint16_t screenMask, std::uint16_t cursorMask) override;

  // Whether the terminal answered the kitty keyboard-protocol query.
  [[nodiscard]] bool keyboardProtocol() const { return kitty_flags_pushed_; }

 private:
  // Reads what the terminal sent within `timeout_ms` (0: only what is
  // there) and decodes it; an Esc left alone past its wait becomes the key.
  void readInput(int timeout_ms);
  void terminalGone(int timeout_ms);
  void sampleConsoleShift();
  void noticeReplies();
  void checkSize();
  void drawCell(int column, int row);
  // Draws the pointer where it now is and the cell it left.
  void followPointer();
  void flush();
  [[nodiscard]] std::string enterSequence() const;
  [[nodiscard]] std::string leaveSequence() const;

  int input_fd_;
  int output_fd_;
  TerminalSession session_;
  TerminalRenderer renderer_;
  InputDevices devices_;
  TerminalInputDecoder decoder_{devices_};
  bool console_ = false;
  // A Linux virtual console whose shift state and lights DK can read: its
  // application keypad is used then, the Num Lock light telling digits from
  // cursor keys.
  bool console_keyboard_ = false;
  bool kitty_flags_pushed_ = false;
  bool in_screen_ = false;
  bool resized_ = false;
  int terminal_columns_ = 80;
  int terminal_rows_ = 25;
  int rows_ = 25;
  CellBuffer screen_;       // what the display shows, pointer excluded
  CellBuffer user_screen_;  // teletype output before and between screens
  int teletype_column_ = 0;
  int teletype_row_ = 0;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::uint16_t cursor_shape_ = 0x0607;
  long long escape_deadline_ms_ = -1;  // when a lone Esc counts as the key, or an open paste ends
  bool pointer_drawn_ = false;
  int pointer_column_ = 0;
  int pointer_row_ = 0;
};

}  // namespace dk

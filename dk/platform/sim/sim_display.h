#pragma once
// The simulated display, keyboard and mouse: a virtual 80 x R screen whose
// cells tests read, a keyboard and mouse driven by a script of events at
// given moments, and the BIOS tick count of a SimClock the test steps. The
// idle step never sleeps: it moves the clock to the next scripted event or
// the next BIOS tick, so idle work (clock, screen saver, double click, Alt
// alone, deadlines) runs deterministically and fast. A program that goes on
// waiting once the script has run dry (about 15 simulated hours of ticks) is
// stopped with a message: it would otherwise spin for ever.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dk/platform/sim/sim_clock.h"
#include "dk/core/cell.h"
#include "dk/screen/display_input.h"
#include "dk/screen/display_services.h"

namespace dk {

class SimDisplay final : public DisplayServices {
 public:
  // `terminal_rows` is what the simulated display can show: 50 or 43 give an
  // EGA/VGA display (the small font gives that many rows), 25 a display
  // without EGA.
  explicit SimDisplay(SimClock& clock, int terminal_rows = 50);

  // --- Script (moments are SimClock::now() values; default: now) ---------
  void key(KeyWord key);
  void keyAt(std::uint64_t moment, KeyWord key);
  void keys(std::initializer_list<KeyWord> keys);
  // Each character of `text` (code page 437) typed as its key word.
  void type(std::string_view text);
  void shiftAt(std::uint64_t moment, std::uint8_t state);
  void shift(std::uint8_t state);
  // Mouse at cell (column, row) with the buttons held (mouse_button bits).
  void mouseAt(std::uint64_t moment, int column, int row, std::uint8_t buttons);
  void mouse(int column, int row, std::uint8_t buttons);
  // The input devices themselves, for input that comes in now (for example
  // through a terminal decoder).
  [[nodiscard]] InputDevices& input() { return devices_; }
  // The moment of the last scripted event still to come, or now.
  [[nodiscard]] std::uint64_t scriptEnd() const;

  // --- Configuration -----------------------------------------------------
  void setScreenStatus(ScreenStatus status) { screen_status_ = status; }
  void setMousePresent(bool present) { mouse_present_ = present; }
  void setSoftwareResetSupported(bool supported) { software_reset_ = supported; }
  void setMonochrome(bool on) { video_mode_ = on ? 7 : 3; }
  void setUserScreen(const CellBuffer& cells) { user_screen_ = cells; }
  // The simulated terminal changes size; consumeResize reports it once.
  void resizeTerminal(int rows);

  // --- What tests read ---------------------------------------------------
  // The cell as seen on the display, the mouse pointer included.
  [[nodiscard]] Cell cell(int column, int row) const;
  // The characters of `width` cells from (column, row), pointer excluded.
  [[nodiscard]] std::string text(int column, int row, int width) const;
  [[nodiscard]] std::string rowText(int row) const { return text(0, row, screen_columns); }
  // The cells as shown, pointer excluded.
  [[nodiscard]] const CellBuffer& shown() const { return shown_; }
  [[nodiscard]] bool inScreen() const { return in_screen_; }
  [[nodiscard]] int beeps() const { return beeps_; }
  [[nodiscard]] int idleSteps() const { return idle_steps_; }
  // Cells that showCells found changed and sent, since the start.
  [[nodiscard]] long cellsSent() const { return cells_sent_; }
  [[nodiscard]] int showCalls() const { return show_calls_; }
  [[nodiscard]] Rect lastShown() const { return last_shown_; }
  [[nodiscard]] const std::string& teletypeText() const { return teletype_; }
  [[nodiscard]] bool pointerVisible() const { return devices_.mouse().visible(); }
  [[nodiscard]] SimClock& clock() { return clock_; }

  // --- DisplayServices ---------------------------------------------------
  [[nodiscard]] ScreenStatus enterScreen() override;
  void leaveScreen() override;
  void showCells(const CellBuffer& buffer, Rect area) override;
  void writeDirect(int column, int row, Cell cell) override;
  void clearDirect(std::uint8_t attribute) override;
  void teletype(std::string_view text) override;
  void captureUserScreen(CellBuffer& into) override;
  void commandsLeft(const CellBuffer& cells, int column, int row) override;
  std::uint8_t videoMode() override { return video_mode_; }
  void setVideoMode(std::uint8_t mode) override;
  bool hasEga() override { return terminal_rows_ >= 43; }
  int biosRows() override { return rows_; }
  int characterHeight() override { return rows_ == 25 ? 16 : 8; }
  void setSmallFont(bool on) override;
  bool consumeResize() override;
  void setCursorPosition(int column, int row) override;
  void cursorPosition(int& column, int& row) override;
  void setCursorShape(std::uint16_t shape) override { cursor_shape_ = shape; }
  std::uint16_t cursorShape() override { return cursor_shape_; }
  void beep() override { ++beeps_; }
  std::optional<KeyWord> peekKey() override;
  std::optional<KeyWord> takeKey() override;
  std::uint8_t shiftState() override;
  std::uint32_t tickCount() override { return clock_.tickCount(); }
  void idleStep() override;
  bool resetMouse(bool softwareReset) override;
  void showPointer() override { devices_.mouse().show(); }
  void hidePointer() override { devices_.mouse().hide(); }
  MouseState mouseState() override;
  void setMousePosition(int x, int y) override { devices_.mouse().setPosition(x, y); }
  void setVerticalRange(int minimumY, int maximumY) override {
    devices_.mouse().setVerticalRange(minimumY, maximumY);
  }
  void setPointerMasks(std::uint16_t screenMask, std::uint16_t cursorMask) override {
    devices_.mouse().setMasks(screenMask, cursorMask);
  }

 private:
  struct Scripted {
    std::uint64_t moment = 0;
    InputEvent event;
  };
  void schedule(std::uint64_t moment, const InputEvent& event);
  // Hands every scripted event whose moment has come to the input devices.
  void release();

  SimClock& clock_;
  int terminal_rows_;
  int rows_ = 25;
  std::uint8_t video_mode_ = 3;
  ScreenStatus screen_status_ = ScreenStatus::ready;
  bool in_screen_ = false;
  bool resized_ = false;
  bool mouse_present_ = true;
  bool software_reset_ = true;
  CellBuffer shown_;
  CellBuffer user_screen_;
  int teletype_column_ = 0;
  int teletype_row_ = 0;
  std::string teletype_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::uint16_t cursor_shape_ = 0x0607;
  int beeps_ = 0;
  int idle_steps_ = 0;
  int dry_idle_steps_ = 0;  // in a row, with nothing scripted or waiting
  long cells_sent_ = 0;
  int show_calls_ = 0;
  Rect last_shown_{};
  std::vector<Scripted> script_;  // ordered by moment, then by scheduling order
  InputDevices devices_;
};

}  // namespace dk

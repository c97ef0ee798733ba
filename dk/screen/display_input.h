#pragma once
// The device side of the keyboard and the mouse, shared by every
// implementation of DisplayServices: the ordered stream of keys, shift-state
// changes and mouse changes, the shift flags, and the mouse driver's state
// (position, ranges, buttons, show count, pointer masks).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "dk/core/cell.h"
#include "dk/screen/display_services.h"

namespace dk {

// The mouse driver's view: position in pixels (8 per cell), clamped to the
// ranges; buttons as reported (no left-handed swap); the software pointer.
class MouseDriver {
 public:
  static constexpr int max_x = screen_columns * 8 - 1;

  void reset(int rows) {
    present_ = true;
    show_count_ = -1;
    min_y_ = 0;
    max_y_ = 25 * 8 - 1;
    screen_mask_ = 0xFFFF;
    cursor_mask_ = 0x7700;
    buttons_ = 0;
    x_ = max_x / 2 & ~7;
    y_ = std::min(rows, 25) * 4 & ~7;
  }
  [[nodiscard]] bool present() const { return present_; }
  void show() { show_count_ = std::min(show_count_ + 1, 0); }
  void hide() { --show_count_; }
  [[nodiscard]] bool visible() const { return present_ && show_count_ == 0; }

  void setPosition(int x, int y) {
    x_ = std::clamp(x, 0, max_x);
    y_ = std::clamp(y, min_y_, max_y_);
  }
  void setVerticalRange(int minimum, int maximum) {
    min_y_ = std::max(0, std::min(minimum, maximum));
    max_y_ = std::max(minimum, maximum);
    setPosition(x_, y_);
  }
  void setButtons(std::uint8_t buttons) { buttons_ = buttons; }
  void setMasks(std::uint16_t screen_mask, std::uint16_t cursor_mask) {
    screen_mask_ = screen_mask;
    cursor_mask_ = cursor_mask;
  }
  [[nodiscard]] MouseState state() const {
    if (!present_) return {};
    return {buttons_, x_, y_};
  }
  [[nodiscard]] int column() const { return x_ / 8; }
  [[nodiscard]] int row() const { return y_ / 8; }
  // The cell as the pointer shows it over `under`.
  [[nodiscard]] Cell pointerOver(Cell under) const {
    auto word = static_cast<std::uint16_t>(under.character | under.attribute << 8);
    word = static_cast<std::uint16_t>((word & screen_mask_) ^ cursor_mask_);
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  }

 private:
  bool present_ = false;
  int show_count_ = -1;
  int x_ = 0;
  int y_ = 0;
  int min_y_ = 0;
  int max_y_ = 25 * 8 - 1;
  std::uint8_t buttons_ = 0;
  std::uint16_t screen_mask_ = 0xFFFF;
  std::uint16_t cursor_mask_ = 0x7700;
};

// Scan codes of the printable characters 20h-7Eh on the US layout (a shifted
// symbol keeps the scan code of its key).
inline constexpr std::uint8_t us_scan_codes[0x7F - 0x20] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20h-2Fh
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30h-3Fh
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40h-4Fh
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50h-5Fh
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60h-6Fh
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,  // 70h-7Eh
};

// The key word a typed character gives: printable ASCII with its US-layout
// scan code; control characters as their Ctrl keys (01h = Ctrl-A 1E01h,
// 08h = Backspace, 09h = Tab, 0Dh = Enter, 1Bh = Esc, 00h = Ctrl-@ 0300h);
// characters from 80h up with scan code 0, as Alt-numpad entry gives them.
[[nodiscard]] constexpr KeyWord keyWordOfCharacter(std::uint8_t character) {
  constexpr std::uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  auto word = [](int scan, int ch) { return static_cast<KeyWord>(scan << 8 | ch); };
  switch (character) {
    case 0x00: return word(0x03, 0x00);
    case 0x08: return word(0x0E, 0x08);
    case 0x09: return word(0x0F, 0x09);
    case 0x0D: return word(0x1C, 0x0D);
    case 0x1B: return word(0x01, 0x1B);
    case 0x1C: return word(0x2B, 0x1C);
    case 0x1D: return word(0x1B, 0x1D);
    case 0x1E: return word(0x07, 0x1E);
    case 0x1F: return word(0x0C, 0x1F);
    case 0x7F: return word(0x0E, 0x7F);
    default: break;
  }
  if (character < 0x1B) return word(letter_scan[character - 1], character);
  if (character < 0x7F) return word(us_scan_codes[character - 0x20], character);
  return word(0, character);
}

struct InputEvent {
  enum class Kind : std::uint8_t { key, shift, mouse };
  Kind kind = Kind::key;
  KeyWord key = 0;
  std::uint8_t shift = 0;  // the whole shift byte after the change
  MouseState mouse{};      // buttons and position after the change
};

// Keys, shift-state and mouse changes in the order they happened. Changes in
// front of a key take effect when the key is looked at; changes with no key
// behind them take effect one per applyOne (one per idle step).
//
// A terminal only reports the buttons, and a release can be lost (let go
// outside the window, focus moved elsewhere, a multiplexer switched panes).
// Every loop that follows a held button reads no keys until the release, so
// a key that comes in while a button is held first ends the hold: a release
// at the last position goes in front of the key. Losing the focus ends it
// the same way (releaseButtons).
class InputDevices {
 public:
  // The BIOS buffer holds 15 keys; a paste is let through whole, but a runaway
  // stream of input is cut off here.
  static constexpr std::size_t max_events = 4096;

  void push(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::key) releaseButtons();
    if (event.kind == InputEvent::Kind::mouse) {
      if (!events_.empty() && events_.back().kind == InputEvent::Kind::mouse &&
          events_.back().mouse.buttons == event.mouse.buttons) {
        events_.back().mouse = event.mouse;  // motion merges into the last report
        return;
      }
      if (events_.empty() && event.mouse.buttons == mouse_.state().buttons) {
        mouse_.setPosition(event.mouse.x, event.mouse.y);  // plain motion: no order to keep
        return;
      }
    }
    if (events_.size() < max_events) events_.push_back(event);
  }
  void pushKey(KeyWord key) { push({InputEvent::Kind::key, key, 0, {}}); }
  // Ends every hold: a release at the last position, unless no button is held
  // once the waiting changes have taken effect.
  void releaseButtons() {
    MouseState last = lastMouse();
    if (last.buttons == 0) return;
    last.buttons = 0;
    push({InputEvent::Kind::mouse, 0, 0, last});
  }
  void pushShift(std::uint8_t state) {
    const std::uint8_t last = lastShift();
    if (state != last) push({InputEvent::Kind::shift, 0, state, {}});
  }
  void pushMouse(MouseState state) { push({InputEvent::Kind::mouse, 0, 0, state}); }

  [[nodiscard]] std::optional<KeyWord> peekKey() {
    if (!keyWaiting()) return std::nullopt;
    applyLeadingChanges();
    return events_.front().key;
  }
  [[nodiscard]] std::optional<KeyWord> takeKey() {
    auto key = peekKey();
    if (key) events_.pop_front();
    return key;
  }
  // Applies the change at the front of the stream; false when a key (or
  // nothing) is at the front.
  bool applyOne() {
    if (events_.empty() || events_.front().kind == InputEvent::Kind::key) return false;
    apply(events_.front());
    events_.pop_front();
    return true;
  }
  [[nodiscard]] bool changeWaiting() const {
    return !events_.empty() && events_.front().kind != InputEvent::Kind::key;
  }
  [[nodiscard]] bool empty() const { return events_.empty(); }
  // Drops waiting keys and changes (terminal handed back, focus lost), keeping
  // the current state.
  void clear() { events_.clear(); }

  [[nodiscard]] std::uint8_t shiftState() const { return shift_; }
  // Sets the shift byte at once (a state read by polling, not an event).
  void setShiftState(std::uint8_t state) { shift_ = state; }
  [[nodiscard]] MouseDriver& mouse() { return mouse_; }
  [[nodiscard]] const MouseDriver& mouse() const { return mouse_; }

 private:
  [[nodiscard]] bool keyWaiting() const {
    return std::any_of(events_.begin(), events_.end(),
                       [](const InputEvent& e) { return e.kind == InputEvent::Kind::key; });
  }
  void applyLeadingChanges() {
    while (applyOne()) {
    }
  }
  // The mouse as it will be once every waiting change has taken effect.
  [[nodiscard]] MouseState lastMouse() const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
      if (it->kind == InputEvent::Kind::mouse) return it->mouse;
    return mouse_.state();
  }
  [[nodiscard]] std::uint8_t lastShift() const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
      if (it->kind == InputEvent::Kind::shift) return it->shift;
    return shift_;
  }
  void apply(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::shift) {
      shift_ = event.shift;
    } else if (event.kind == InputEvent::Kind::mouse) {
      mouse_.setButtons(event.mouse.buttons);
      mouse_.setPosition(event.mouse.x, event.mouse.y);
    }
  }

  std::deque<InputEvent> events_;
  std::uint8_t shift_ = 0;
  MouseDriver mouse_;
};

}  // namespace dk

#pragma once
// Terminal input bytes to BIOS key words, shift-state changes and mouse
// changes, pushed in order into the input devices. Decodes the xterm/VT
// family (with modifier parameters and modifyOtherKeys), rxvt, the Linux
// console, the kitty keyboard protocol (including modifier presses and
// releases), SGR and X10 mouse reports, bracketed paste, focus reports and
// the replies to the keyboard-protocol query. A key or the focus going
// elsewhere ends every mouse button hold. Unknown or broken sequences
// are skipped; nothing a terminal sends can make it fail.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/platform/host/terminal_key_words.h"
#include "dk/platform/host/terminal_mouse.h"
#include "dk/screen/display_input.h"

namespace dk {

class TerminalInputDecoder {
 public:
  enum class Flavour : std::uint8_t { xterm, linux_console };

  explicit TerminalInputDecoder(InputDevices& devices) : devices_(devices) {}

  void setFlavour(Flavour flavour) { flavour_ = flavour; }
  // The byte the terminal sends for Backspace (termios VERASE); the other of
  // 08h/7Fh is Ctrl-Backspace.
  void setEraseByte(std::uint8_t erase) { erase_ = erase; }
  // The Linux console's held keys and lock states (shift:: bits) while the
  // bytes were typed: its cursor and function keys carry no modifiers of
  // their own, and its application keypad needs the Num Lock state.
  void setConsoleShift(std::uint8_t state) { console_shift_ = state; }

  void feed(std::string_view bytes);
  // An Esc or an unfinished sequence waits for more bytes.
  [[nodiscard]] bool waitingForMore() const { return !pending_.empty() && !pasting_; }
  // A bracketed paste is open: its end marker has not come yet.
  [[nodiscard]] bool pasting() const { return pasting_; }
  // No more bytes came in time: a lone Esc is the Esc key, Esc and one byte
  // is that Alt key, anything else unfinished is dropped. An open paste
  // whose end marker never came ends, so that keys are keys again.
  void timeOut();

  // Replies to the queries sent when the screen was entered.
  [[nodiscard]] std::optional<int> keyboardFlagsReply() const { return keyboard_flags_; }
  [[nodiscard]] bool primaryAttributesReply() const { return primary_attributes_; }
  void forgetReplies() {
    keyboard_flags_.reset();
    primary_attributes_ = false;
  }

 private:
  struct Sequence {
    char prefix = 0;  // '<', '?', '>', '=' or 0
    // Parameters separated by ';', each with its ':' sub-parameters; an empty
    // field reads as 0.
    std::vector<std::vector<int>> parameters;
    char final_byte = 0;
    [[nodiscard]] int at(std::size_t i, std::size_t sub = 0, int fallback = 0) const;
  };

  // Returns the bytes used from `in` (0: more bytes are needed).
  std::size_t decodeOne(std::string_view in);
  std::size_t decodeEscape(std::string_view in);
  std::size_t decodeCsi(std::string_view in);
  std::size_t decodeSs3(std::string_view in);
  std::size_t decodeUtf8(std::string_view in, bool alt);
  std::size_t decodePaste(std::string_view in);
  void csiSequence(const Sequence& s);
  // The kitty keyboard protocol (terminal_kitty_keys.cpp).
  void kittyKey(const Sequence& s);
  void tildeKey(const Sequence& s);
  void controlByte(std::uint8_t byte, Modifiers modifiers);
  void named(NamedKey key, Modifiers modifiers);
  void character(char32_t codepoint, Modifiers modifiers, std::uint8_t scan = 0);
  void key(KeyWord word);
  // Any key word, Ctrl-Break's 0000h included.
  void keyEvent(KeyWord word);
  [[nodiscard]] Modifiers consoleModifiers() const;
  void modifierKey(int code, int event, int modifiers_parameter);
  void locksFrom(int modifiers_parameter);
  void pushShift();

  InputDevices& devices_;
  Flavour flavour_ = Flavour::xterm;
  std::uint8_t erase_ = 0x7F;
  std::uint8_t console_shift_ = 0;
  std::string pending_;
  bool pasting_ = false;
  // kitty: modifier keys held, by key code bit (see modifierKey), and the
  // lock states from the last report.
  std::uint16_t held_ = 0;
  std::uint8_t locks_ = 0;
  TerminalMouse mouse_;
  std::optional<int> keyboard_flags_;
  bool primary_attributes_ = false;
};

}  // namespace dk

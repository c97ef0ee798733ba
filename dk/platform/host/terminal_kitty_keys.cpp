// The kitty keyboard protocol: keys as "ESC [ code ; modifiers:event u",
// the presses and releases of the modifier keys themselves and the lock
// states, for terminals that answered its query.
#include <string_view>

#include "dk/platform/host/terminal_glyphs.h"
#include "dk/platform/host/terminal_input.h"
#include "dk/platform/host/terminal_keypad.h"

namespace dk {
namespace {

// kitty's key codes of the modifier keys, from LEFT_SHIFT (57441) on; the
// held set keeps one bit per code.
constexpr int kitty_modifier_first = 57441;
constexpr int kitty_modifier_last = 57454;
constexpr std::uint16_t held_left_shift = 1 << 0, held_left_ctrl = 1 << 1, held_left_alt = 1 << 2,
                        held_right_shift = 1 << 6, held_right_ctrl = 1 << 7, held_right_alt = 1 << 8;
constexpr std::uint16_t held_shift = held_left_shift | held_right_shift;
constexpr std::uint16_t held_ctrl = held_left_ctrl | held_right_ctrl;
constexpr std::uint16_t held_alt = held_left_alt | held_right_alt;

// The character Shift gives with a key of the US layout (0: none or a letter).
int usShifted(int code) {
  constexpr std::string_view plain = "`1234567890-=[]\\;',./";
  constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
  static_assert(plain.size() == shifted.size());
  const auto at = code > 0 && code < 0x7F ? plain.find(static_cast<char>(code)) : std::string_view::npos;
  return at == std::string_view::npos ? 0 : shifted[at];
}

}  // namespace

// Precondition: "ESC [ key[:shifted[:base]] ; mods[:event] ; text u" has been
// read (kitty keyboard protocol).
void TerminalInputDecoder::kittyKey(const Sequence& s) {
  const int code = s.at(0);
  const int modifiers_parameter = s.at(1, 0, 1);
  const int event = s.at(1, 1, 1);
  const std::uint8_t locks_before = locks_;
  locksFrom(modifiers_parameter);
  if (code >= kitty_modifier_first && code <= kitty_modifier_last) {
    modifierKey(code, event, modifiers_parameter);
    return;
  }
  const Modifiers m = Modifiers::fromParameter(modifiers_parameter);
  // A modifier whose release was lost (focus changes) is not held any more.
  const std::uint16_t held_before = held_;
  if (!m.shift) held_ &= static_cast<std::uint16_t>(~held_shift);
  if (!m.ctrl) held_ &= static_cast<std::uint16_t>(~held_ctrl);
  if (!m.alt) held_ &= static_cast<std::uint16_t>(~held_alt);
  if (held_ != held_before || locks_ != locks_before) pushShift();
  if (event == 3) return;

  switch (code) {
    case 27: return named(NamedKey::escape, m);
    case 13: return named(NamedKey::enter, m);
    case 9: return named(NamedKey::tab, m);
    case 127: return named(NamedKey::backspace, m);
    case 57409: return (m.ctrl || m.alt) ? void() : key(static_cast<KeyWord>(keypad_point_scan << 8 | '.'));
    case 57410: return named(NamedKey::keypad_slash, m);
    case 57411: return named(NamedKey::keypad_star, m);
    case 57412: return named(NamedKey::keypad_minus, m);
    case 57413: return named(NamedKey::keypad_plus, m);
    case 57414: return named(NamedKey::keypad_enter, m);
    case 57415: return character('=', m);
    case 57416: return character(',', m);
    case 57417: return named(NamedKey::left, m);
    case 57418: return named(NamedKey::right, m);
    case 57419: return named(NamedKey::up, m);
    case 57420: return named(NamedKey::down, m);
    case 57421: return named(NamedKey::page_up, m);
    case 57422: return named(NamedKey::page_down, m);
    case 57423: return named(NamedKey::home, m);
    case 57424: return named(NamedKey::end, m);
    case 57425: return named(NamedKey::insert, m);
    case 57426: return named(NamedKey::del, m);
    case 57427: return named(NamedKey::keypad_5, m);
    case 57362: if (m.ctrl) keyEvent(0x0000); return;  // Ctrl-Pause is Ctrl-Break
    default: break;
  }
  if (code >= 57399 && code <= 57408) {
    if (!m.ctrl && !m.alt)
      key(static_cast<KeyWord>(keypad_digit_scan[code - 57399] << 8 | ('0' + code - 57399)));
    return;
  }
  if (code >= 57344 && code <= 63743) return;  // other functional keys (private use area)
  if (code <= 0 || code > 0x10FFFF) return;

  // A text key: `code` is the unshifted key, the base-layout key gives the
  // physical key on other layouts, the text field what it typed.
  const int base = s.at(0, 2, 0);
  std::uint8_t scan = 0;
  const int layout_key = base > 0 ? base : code;
  if (layout_key >= 0x20 && layout_key < 0x7F) {
    scan = us_scan_codes[layout_key - 0x20];
  }
  if (m.ctrl || m.alt) {
    const int unshifted = layout_key < 0x7F ? layout_key : code;
    return character(static_cast<char32_t>(unshifted), m, scan);
  }
  if (s.parameters.size() > 2 && s.parameters[2].front() > 0) {
    for (int cp : s.parameters[2])
      if (cp > 0) character(static_cast<char32_t>(cp), {}, scan);
    return;
  }
  int shifted = s.at(0, 1, 0);
  if (m.shift && shifted == 0) shifted = usShifted(code);  // a terminal that sent neither text nor the shifted key
  if (m.shift && shifted > 0) return character(static_cast<char32_t>(shifted), {}, scan);
  character(static_cast<char32_t>(code), m, scan);
}

void TerminalInputDecoder::modifierKey(int code, int event, int /*modifiers_parameter*/) {
  const auto bit = static_cast<std::uint16_t>(1u << (code - kitty_modifier_first));
  if (event == 3)
    held_ = static_cast<std::uint16_t>(held_ & ~bit);
  else if (event == 1)
    held_ = static_cast<std::uint16_t>(held_ | bit);
  pushShift();
}

void TerminalInputDecoder::locksFrom(int modifiers_parameter) {
  const int bits = modifiers_parameter > 0 ? modifiers_parameter - 1 : 0;
  locks_ = static_cast<std::uint8_t>((bits & 64 ? shift::caps_lock : 0) | (bits & 128 ? shift::num_lock : 0));
}

void TerminalInputDecoder::pushShift() {
  std::uint8_t state = locks_;
  if (held_ & held_left_shift) state |= shift::left_shift;
  if (held_ & held_right_shift) state |= shift::right_shift;
  if (held_ & held_ctrl) state |= shift::ctrl;
  if (held_ & held_alt) state |= shift::alt;
  devices_.pushShift(state);
}

}  // namespace dk

#include "dk/platform/host/terminal_input.h"

#include <algorithm>
#include <string_view>

#include "dk/platform/host/terminal_glyphs.h"
#include "dk/platform/host/terminal_keypad.h"

namespace dk {
namespace {

constexpr std::size_t longest_sequence = 64;
constexpr std::string_view paste_end = "\x1b[201~";

constexpr Modifiers alt_only{false, true, false};
constexpr Modifiers ctrl_only{false, false, true};
constexpr Modifiers shift_only{true, false, false};

// The keypad keys 0-9 with Num Lock off.
constexpr NamedKey keypad_cursor_keys[10] = {NamedKey::insert, NamedKey::end,     NamedKey::down, NamedKey::page_down,
                                             NamedKey::left,   NamedKey::keypad_5, NamedKey::right, NamedKey::home,
                                             NamedKey::up,     NamedKey::page_up};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int TerminalInputDecoder::Sequence::at(std::size_t i, std::size_t sub, int fallback) const {
  if (i >= parameters.size() || sub >= parameters[i].size()) return fallback;
  return parameters[i][sub];
}

void TerminalInputDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string_view in = pending_;
  std::size_t pos = 0;
  while (pos < in.size()) {
    const std::size_t used = pasting_ ? decodePaste(in.substr(pos)) : decodeOne(in.substr(pos));
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

void TerminalInputDecoder::timeOut() {
  if (pasting_) {
    pasting_ = false;
    pending_.clear();
    return;
  }
  if (pending_ == "\x1b")
    named(NamedKey::escape, {});
  else if (pending_ == "\x1b[")
    character('[', alt_only);
  else if (pending_ == "\x1bO")
    character('O', alt_only);
  pending_.clear();
}

void TerminalInputDecoder::key(KeyWord word) {
  if (word != 0) keyEvent(word);
}

// A key ends every hold (see InputDevices): the reports that follow start
// from no button held.
void TerminalInputDecoder::keyEvent(KeyWord word) {
  mouse_.releaseButtons();
  devices_.pushKey(word);
}

void TerminalInputDecoder::named(NamedKey k, Modifiers modifiers) { key(namedKeyWord(k, modifiers)); }

void TerminalInputDecoder::character(char32_t codepoint, Modifiers modifiers, std::uint8_t scan) {
  const auto byte = unicodeToCp437(codepoint);
  if (!byte) return;
  key(characterKeyWord(*byte, modifiers, scan));
}

Modifiers TerminalInputDecoder::consoleModifiers() const {
  if (flavour_ != Flavour::linux_console) return {};
  return {(console_shift_ & (shift::left_shift | shift::right_shift)) != 0, (console_shift_ & shift::alt) != 0,
          (console_shift_ & shift::ctrl) != 0};
}

std::size_t TerminalInputDecoder::decodeOne(std::string_view in) {
  const auto b = static_cast<std::uint8_t>(in[0]);
  if (b == 0x1B) return decodeEscape(in);
  if (b < 0x20 || b == 0x7F) {
    controlByte(b, consoleModifiers());
    return 1;
  }
  if (b < 0x80) {
    character(b, {});
    return 1;
  }
  return decodeUtf8(in, false);
}

// Precondition: `byte` is a C0 control or DEL, typed with `modifiers`
// (Alt when an ESC came first; on the Linux console also the held keys).
void TerminalInputDecoder::controlByte(std::uint8_t byte, Modifiers modifiers) {
  if (byte == erase_) return named(NamedKey::backspace, modifiers);
  switch (byte) {
    case 0x08:
    case 0x7F: return named(NamedKey::backspace, modifiers | ctrl_only);  // the other erase byte
    case 0x09:
      // The Linux console sends 09h for Tab and Ctrl-I alike; with Ctrl held
      // it is taken as Ctrl-I.
      if (modifiers.ctrl && !modifiers.alt) return key(0x1709);
      return named(NamedKey::tab, modifiers);
    case 0x0D: return named(NamedKey::enter, modifiers);
    case 0x1B: return named(NamedKey::escape, modifiers);
    case 0x00: return key(modifiers.alt ? 0x7900 : 0x0300);
    default: break;
  }
  if (byte >= 0x1C) {
    const KeyWord word = keyWordOfCharacter(byte);
    return key(modifiers.alt ? static_cast<KeyWord>(word & 0xFF00) : word);
  }
  // 01h-1Ah: Ctrl and a letter (0Ah is Ctrl-J, Enter being 0Dh in raw mode).
  const auto letter = static_cast<char32_t>(byte + 0x60);
  character(letter, modifiers.alt ? alt_only : ctrl_only);
}

// Precondition: in[0] is ESC.
std::size_t TerminalInputDecoder::decodeEscape(std::string_view in) {
  if (in.size() < 2) return 0;
  const auto c = static_cast<std::uint8_t>(in[1]);
  if (c == '[') return decodeCsi(in);
  if (c == 'O') return decodeSs3(in);
  if (c == 0x1B) {
    // Two Escs: the first is the Esc key, the second starts anew.
    named(NamedKey::escape, {});
    return 1;
  }
  if (c < 0x20 || c == 0x7F) {
    controlByte(c, alt_only);
    return 2;
  }
  if (c < 0x80) {
    character(c, alt_only);
    return 2;
  }
  const std::size_t used = decodeUtf8(in.substr(1), true);
  return used == 0 ? 0 : used + 1;
}

// Precondition: in[0] is a byte from 80h up. UTF-8; a broken sequence loses
// its first byte only.
std::size_t TerminalInputDecoder::decodeUtf8(std::string_view in, bool alt) {
  const auto lead = static_cast<std::uint8_t>(in[0]);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return 0;
    const auto b = static_cast<std::uint8_t>(in[i]);
    if ((b & 0xC0) != 0x80) return 1;
    cp = cp << 6 | (b & 0x3F);
  }
  character(cp, alt ? alt_only : Modifiers{});
  return length;
}

// Precondition: "ESC [" has been read. What follows: an optional prefix
// (< ? > =), parameters of digits, ';' and ':', then a final byte 40h-7Eh
// (rxvt also ends modified keys with '$'). The Linux console's F1-F5 are
// "ESC [ [ A".."E"; X10 mouse reports are "ESC [ M" and three raw bytes.
std::size_t TerminalInputDecoder::decodeCsi(std::string_view in) {
  if (in.size() < 3) return 0;
  if (in[2] == '[') {
    if (in.size() < 4) return 0;
    if (in[3] >= 'A' && in[3] <= 'E')
      named(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (in[3] - 'A')), consoleModifiers());
    return 4;
  }
  Sequence s;
  std::size_t i = 2;
  if (in[i] == '<' || in[i] == '?' || in[i] == '>' || in[i] == '=') s.prefix = in[i++];
  std::vector<int> field{0};
  bool any_parameter = false;
  for (;; ++i) {
    if (i > longest_sequence) {
      // Too long to be a real report: skip its parameter bytes and its
      // final byte.
      while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
      if (i < in.size() && in[i] >= 0x40 && in[i] <= 0x7E) ++i;
      return i;
    }
    if (i >= in.size()) return 0;
    const char c = in[i];
    if (isDigit(c)) {
      int& v = field.back();
      v = std::min(v * 10 + (c - '0'), 1'000'000);
      any_parameter = true;
    } else if (c == ':') {
      field.push_back(0);
    } else if (c == ';') {
      s.parameters.push_back(field);
      field.assign(1, 0);
      any_parameter = true;
    } else {
      break;
    }
  }
  if (any_parameter) s.parameters.push_back(field);
  // Intermediate bytes (none of the reports decoded here use them).
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F && !(in[i] == '$' && s.prefix == 0)) ++i;
  if (i >= in.size()) return 0;
  const auto final_byte = static_cast<unsigned char>(in[i]);
  if (final_byte == '$' && s.prefix == 0) {
    s.final_byte = '$';
  } else if (final_byte < 0x40 || final_byte > 0x7E) {
    return i;  // broken: drop what was read, the byte starts anew
  } else {
    s.final_byte = static_cast<char>(final_byte);
  }
  if (s.final_byte == 'M' && s.prefix == 0 && s.parameters.empty()) {
    if (in.size() < i + 4) return 0;
    if (mouse_.x10Report(static_cast<std::uint8_t>(in[i + 1]), static_cast<std::uint8_t>(in[i + 2]),
                         static_cast<std::uint8_t>(in[i + 3])))
      devices_.pushMouse(mouse_.state());
    return i + 4;
  }
  csiSequence(s);
  return i + 1;
}

void TerminalInputDecoder::csiSequence(const Sequence& s) {
  if (s.prefix == '<') {
    if ((s.final_byte == 'M' || s.final_byte == 'm') &&
        mouse_.sgrReport(s.at(0), s.at(1), s.at(2), s.final_byte == 'M'))
      devices_.pushMouse(mouse_.state());
    return;
  }
  if (s.prefix == '?') {
    if (s.final_byte == 'u') keyboard_flags_ = s.at(0);
    if (s.final_byte == 'c') primary_attributes_ = true;
    return;
  }
  if (s.prefix != 0) return;
  switch (s.final_byte) {
    case 'u': return kittyKey(s);
    case '~': return tildeKey(s);
    case '$':
    case '^':
    case '@': return tildeKey(s);
    case 'I': return;  // focus in
    case 'O':          // focus out: releases may never arrive
      held_ = 0;
      pushShift();
      mouse_.releaseButtons();
      devices_.releaseButtons();
      return;
    default: break;
  }
  if (s.at(1, 1, 1) == 3) return;  // kitty: a key released
  Modifiers m = Modifiers::fromParameter(s.at(1, 0, 1)) | consoleModifiers();
  switch (s.final_byte) {
    case 'A': return named(NamedKey::up, m);
    case 'B': return named(NamedKey::down, m);
    case 'C': return named(NamedKey::right, m);
    case 'D': return named(NamedKey::left, m);
    case 'H': return named(NamedKey::home, m);
    case 'F': return named(NamedKey::end, m);
    case 'E':
    case 'G': return named(NamedKey::keypad_5, m);
    case 'P':
      // The Linux console's Pause key sends "ESC [ P".
      if (flavour_ == Flavour::linux_console && s.parameters.empty()) return;
      return named(NamedKey::f1, m);
    case 'Q': return named(NamedKey::f2, m);
    case 'R': return named(NamedKey::f3, m);  // no cursor position report is ever asked for
    case 'S': return named(NamedKey::f4, m);
    case 'Z': return named(NamedKey::tab, m | shift_only);
    // rxvt: Shift and an arrow.
    case 'a': return named(NamedKey::up, m | shift_only);
    case 'b': return named(NamedKey::down, m | shift_only);
    case 'c': return named(NamedKey::right, m | shift_only);
    case 'd': return named(NamedKey::left, m | shift_only);
    default: return;
  }
}

// Precondition: "ESC [ n ; m ~" (or rxvt's "ESC [ n $|^|@") has been read.
void TerminalInputDecoder::tildeKey(const Sequence& s) {
  const int n = s.at(0);
  if (s.at(1, 1, 1) == 3) return;
  Modifiers m = Modifiers::fromParameter(s.at(1, 0, 1)) | consoleModifiers();
  if (s.final_byte == '$') m.shift = true;
  if (s.final_byte == '^') m.ctrl = true;
  if (s.final_byte == '@') m.ctrl = m.shift = true;
  switch (n) {
    case 27: {  // xterm modifyOtherKeys: ESC [ 27 ; m ; c ~
      const int c = s.at(2);
      const Modifiers mk = Modifiers::fromParameter(s.at(1, 0, 1));
      switch (c) {
        case 13: return named(NamedKey::enter, mk);
        case 9: return named(NamedKey::tab, mk);
        case 27: return named(NamedKey::escape, mk);
        case 127:
        case 8: return named(NamedKey::backspace, mk);
        default: return character(static_cast<char32_t>(c), mk);
      }
    }
    case 200: pasting_ = true; return;
    case 201: return;
    case 1:
    case 7: return named(NamedKey::home, m);
    case 2: return named(NamedKey::insert, m);
    case 3: return named(NamedKey::del, m);
    case 4:
    case 8: return named(NamedKey::end, m);
    case 5: return named(NamedKey::page_up, m);
    case 6: return named(NamedKey::page_down, m);
    case 11: case 12: case 13: case 14: case 15:
      return named(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + n - 11), m);
    case 17: case 18: case 19: case 20: case 21:
      return named(static_cast<NamedKey>(static_cast<int>(NamedKey::f6) + n - 17), m);
    case 23:
    case 24:
      // The Linux console and rxvt send F11/F12 for Shift-F1/F2 too; on the
      // console the held Shift tells them apart.
      if (flavour_ == Flavour::linux_console && m.shift)
        return named(n == 23 ? NamedKey::f1 : NamedKey::f2, m);
      return named(n == 23 ? NamedKey::f11 : NamedKey::f12, m);
    // F13-F20, which the Linux console and rxvt send for Shift-F3..Shift-F10.
    case 25: return named(NamedKey::f3, m | shift_only);
    case 26: return named(NamedKey::f4, m | shift_only);
    case 28: return named(NamedKey::f5, m | shift_only);
    case 29: return named(NamedKey::f6, m | shift_only);
    case 31: return named(NamedKey::f7, m | shift_only);
    case 32: return named(NamedKey::f8, m | shift_only);
    case 33: return named(NamedKey::f9, m | shift_only);
    case 34: return named(NamedKey::f10, m | shift_only);
    default: return;
  }
}

// Precondition: "ESC O" has been read. What follows: one key byte, or the
// old xterm modifier digit and then the key byte ("ESC O 2 P" = Shift-F1).
std::size_t TerminalInputDecoder::decodeSs3(std::string_view in) {
  if (in.size() < 3) return 0;
  std::size_t i = 2;
  Modifiers m = consoleModifiers();
  if (in[i] >= '2' && in[i] <= '8') {
    if (in.size() < 4) return 0;
    m = m | Modifiers::fromParameter(in[i] - '0');
    ++i;
  }
  const char k = in[i];
  const bool console = flavour_ == Flavour::linux_console;
  switch (k) {
    case 'A': named(NamedKey::up, m); break;
    case 'B': named(NamedKey::down, m); break;
    case 'C': named(NamedKey::right, m); break;
    case 'D': named(NamedKey::left, m); break;
    case 'H': named(NamedKey::home, m); break;
    case 'F': named(NamedKey::end, m); break;
    case 'E': named(NamedKey::keypad_5, m); break;
    // xterm's F1-F4; on the Linux console the application keypad's
    // NumLock, /, * and - keys.
    case 'P': if (!console) named(NamedKey::f1, m); break;
    case 'Q': named(console ? NamedKey::keypad_slash : NamedKey::f2, m); break;
    case 'R': named(console ? NamedKey::keypad_star : NamedKey::f3, m); break;
    case 'S': named(console ? NamedKey::keypad_minus : NamedKey::f4, m); break;
    // Application keypad (xterm, rxvt; "l" is + on the Linux console).
    case 'k': named(NamedKey::keypad_plus, m); break;
    case 'm': named(NamedKey::keypad_minus, m); break;
    case 'j': named(NamedKey::keypad_star, m); break;
    case 'o': named(NamedKey::keypad_slash, m); break;
    case 'M': named(NamedKey::keypad_enter, m); break;
    case 'l':
      if (console)
        named(NamedKey::keypad_plus, m);
      else
        character(',', m);
      break;
    case 'n':
      if (console && !(console_shift_ & shift::num_lock))
        named(NamedKey::del, m);
      else
        key(static_cast<KeyWord>(keypad_point_scan << 8 | '.'));
      break;
    // rxvt: Ctrl and an arrow.
    case 'a': named(NamedKey::up, m | ctrl_only); break;
    case 'b': named(NamedKey::down, m | ctrl_only); break;
    case 'c': named(NamedKey::right, m | ctrl_only); break;
    case 'd': named(NamedKey::left, m | ctrl_only); break;
    default:
      if (k < 'p' || k > 'y') break;
      // The Linux console's application keypad sends these whatever the Num
      // Lock light; without it they are the cursor and edit keys.
      if (console && !(console_shift_ & shift::num_lock))
        named(keypad_cursor_keys[k - 'p'], m);
      else
        key(static_cast<KeyWord>(keypad_digit_scan[k - 'p'] << 8 | ('0' + k - 'p')));
      break;
  }
  return i + 1;
}

// Precondition: a bracketed paste is open. The text is typed as characters;
// tabs become blanks and other control characters are dropped, so a paste
// never presses Enter or Esc. "ESC [ 201 ~" ends it.
std::size_t TerminalInputDecoder::decodePaste(std::string_view in) {
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<std::uint8_t>(in[i]);
    if (b == 0x1B) {
      const std::string_view rest = in.substr(i);
      if (rest.starts_with(paste_end)) {
        pasting_ = false;
        return i + paste_end.size();
      }
      if (paste_end.starts_with(rest)) return i;  // perhaps the end marker, unfinished
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      if (b == 0x09) character(' ', {});
      ++i;
      continue;
    }
    if (b < 0x80) {
      character(b, {});
      ++i;
      continue;
    }
    const std::size_t used = decodeUtf8(in.substr(i), false);
    if (used == 0) return i;
    i += used;
  }
  return i;
}

}  // namespace dk

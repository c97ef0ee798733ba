// Terminal input to BIOS key words: every key the panels, the dialogs and the
// line editor use, from xterm sequences and from kitty keyboard-protocol
// sequences; the Linux console's forms; shift state from kitty modifier
// events; SGR mouse reports; Esc alone, paste, garbage.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dk/data/key_tables.h"
#include "dk/data/panel_keys.h"
#include "dk/platform/host/terminal_input.h"
#include "dk/screen/dialog.h"

namespace dk {
namespace {

using Flavour = TerminalInputDecoder::Flavour;

std::vector<KeyWord> decode(std::string_view bytes, Flavour flavour = Flavour::xterm,
                            std::uint8_t console_shift = 0) {
  InputDevices devices;
  TerminalInputDecoder decoder(devices);
  decoder.setFlavour(flavour);
  decoder.setConsoleShift(console_shift);
  decoder.feed(bytes);
  decoder.timeOut();
  std::vector<KeyWord> keys;
  while (auto k = devices.takeKey()) keys.push_back(*k);
  return keys;
}

std::string hex(const std::vector<KeyWord>& keys) {
  std::string out;
  for (KeyWord k : keys) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X ", k);
    out += text;
  }
  return out;
}

struct KeyCase {
  std::string key;
  std::vector<std::string> xterm;  // xterm and its family; modifyOtherKeys level 2 forms too
  std::vector<std::string> kitty;  // kitty protocol with flags 31 (all keys as escape codes)
  KeyWord word;
};

std::string csi(std::string_view body) { return "\x1b[" + std::string(body); }
std::string number(int n) { return std::to_string(n); }

// Every key of the panel table, the dialog keys and the editing table, with
// the sequences that stand for it. Function keys, cursor keys, letters and
// digits come with every modifier the tables use.
std::vector<KeyCase> everyKey() {
  std::vector<KeyCase> cases = {
      {"Gray +", {"\x1bOk"}, {csi("57413;;43u"), csi("57413;129;43u")}, 0x4E2B},
      {"Gray -", {"\x1bOm"}, {csi("57412;;45u"), csi("57412;129;45u")}, 0x4A2D},
      {"Gray *", {"\x1bOj"}, {csi("57411;;42u"), csi("57411;129;42u")}, 0x372A},
      {"Tab", {"\t"}, {csi("9u"), csi("9;65u")}, 0x0F09},
      {"Shift-Tab", {csi("Z")}, {csi("9;2u")}, 0x0F00},
      {"Enter", {"\r"}, {csi("13u"), csi("13;129u")}, 0x1C0D},
      {"Ctrl-Enter", {csi("27;5;13~")}, {csi("13;5u")}, 0x1C0A},
      {"Esc", {"\x1b"}, {csi("27u")}, 0x011B},
      {"Ctrl-[", {csi("27;5;91~")}, {csi("91;5u")}, 0x1A1B},
      {"Ctrl-]", {"\x1d", csi("27;5;93~")}, {csi("93;5u")}, 0x1B1D},
      {"Ctrl-\\", {"\x1c", csi("27;5;92~")}, {csi("92;5u")}, 0x2B1C},
      {"Backspace", {"\x7f"}, {csi("127u")}, 0x0E08},
      {"Ctrl-Backspace", {"\x08"}, {csi("127;5u")}, 0x0E7F},
      {"Space", {" "}, {csi("32;;32u")}, 0x3920},
      {"Ctrl-Space", {csi("27;5;32~")}, {csi("32;5u")}, 0x3920},
  };

  // F1-F10 plain and with Shift, Ctrl and Alt (xterm: SS3 P..S for plain
  // F1-F4, CSI 1;m P..S modified; kitty: F3 is CSI 13~).
  const struct {
    std::string_view name;
    int modifier;  // xterm/kitty parameter
    KeyWord base;  // F1's word with this modifier
  } f_modifiers[] = {{"", 1, 0x3B00}, {"Shift-", 2, 0x5400}, {"Ctrl-", 5, 0x5E00}, {"Alt-", 3, 0x6800}};
  const int f_tilde[10] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  for (const auto& m : f_modifiers) {
    for (int f = 0; f < 10; ++f) {
      KeyCase c{std::string(m.name) + "F" + number(f + 1), {}, {}, static_cast<KeyWord>(m.base + (f << 8))};
      const std::string mod = m.modifier == 1 ? "" : ";" + number(m.modifier);
      if (f < 4) {
        const char final_byte = static_cast<char>('P' + f);
        c.xterm.push_back(m.modifier == 1 ? std::string("\x1bO") + final_byte : csi("1" + mod + final_byte));
        c.kitty.push_back(f == 2 ? csi("13" + mod + "~")
                                 : csi((m.modifier == 1 ? "" : "1" + mod) + final_byte));
      } else {
        c.xterm.push_back(csi(number(f_tilde[f]) + mod + "~"));
        c.kitty.push_back(c.xterm.back());
      }
      cases.push_back(std::move(c));
    }
  }

  // The cursor and edit keys, plain and with Ctrl (Shift leaves them as they are).
  const struct {
    std::string_view name;
    std::string_view csi_final;  // CSI 1;m X form, or empty
    int tilde;                   // CSI n;m ~ form, or 0
    KeyWord plain, ctrl;
  } cursor_keys[] = {
      {"Up", "A", 0, 0x4800, 0x8D00},        {"Down", "B", 0, 0x5000, 0x9100},
      {"Left", "D", 0, 0x4B00, 0x7300},      {"Right", "C", 0, 0x4D00, 0x7400},
      {"Home", "H", 0, 0x4700, 0x7700},      {"End", "F", 0, 0x4F00, 0x7500},
      {"PgUp", "", 5, 0x4900, 0x8400},       {"PgDn", "", 6, 0x5100, 0x7600},
      {"Ins", "", 2, 0x5200, 0x9200},        {"Del", "", 3, 0x5300, 0x9300},
  };
  for (const auto& k : cursor_keys) {
    for (int modifier : {1, 2, 5}) {
      const std::string name = (modifier == 5 ? "Ctrl-" : modifier == 2 ? "Shift-" : "") + std::string(k.name);
      const std::string mod = ";" + number(modifier);
      std::vector<std::string> forms;
      if (!k.csi_final.empty()) {
        forms.push_back(modifier == 1 ? csi(k.csi_final) : csi("1" + mod + std::string(k.csi_final)));
        if (modifier == 1) forms.push_back(std::string("\x1bO") + std::string(k.csi_final));
      } else {
        forms.push_back(csi(number(k.tilde) + (modifier == 1 ? "" : mod) + "~"));
      }
      // With Num Lock on, kitty adds its bit to every key.
      std::vector<std::string> kitty = {forms.front()};
      kitty.push_back(!k.csi_final.empty() ? csi("1;" + number(modifier + 128) + std::string(k.csi_final))
                                           : csi(number(k.tilde) + ";" + number(modifier + 128) + "~"));
      cases.push_back({name, forms, kitty, modifier == 5 ? k.ctrl : k.plain});
    }
  }

  // Letters: typed plain and shifted (letter keys choose dialog buttons),
  // with Ctrl (the panel table's and the editing table's Ctrl keys), with
  // Alt and Alt-Shift (the speed search). xterm sends Ctrl-H, -I, -J and -M
  // as other keys' bytes unless modifyOtherKeys tells them apart.
  for (int i = 0; i < 26; ++i) {
    const char lower = static_cast<char>('a' + i);
    const char upper = static_cast<char>('A' + i);
    const std::uint8_t scan = us_scan_codes[lower - 0x20];
    const auto s = static_cast<KeyWord>(scan << 8);
    const std::string code = number(lower);
    cases.push_back({std::string(1, lower), {std::string(1, lower)}, {csi(code + ";;" + code + "u")},
                     static_cast<KeyWord>(s | lower)});
    cases.push_back({std::string("Shift-") + upper,
                     {std::string(1, upper)},
                     {csi(code + ":" + number(upper) + ";2;" + number(upper) + "u"),
                      csi(code + ";65;" + number(upper) + "u")},  // Caps Lock
                     static_cast<KeyWord>(s | upper)});
    KeyCase ctrl{std::string("Ctrl-") + upper, {csi("27;5;" + code + "~")},
                 {csi(code + ";5u"), csi(code + ";69u")}, static_cast<KeyWord>(s | (i + 1))};
    if (std::string_view("him").find(lower) == std::string_view::npos)  // 08h 09h 0Dh: other keys
      ctrl.xterm.push_back(std::string(1, static_cast<char>(i + 1)));
    cases.push_back(std::move(ctrl));
  }

  // Alt and Alt-Shift with the 38 keys of the speed search (Alt beats Shift).
  for (const keys::AltKey& a : keys::alt_keys) {
    const std::string code = number(a.character);
    const auto word = static_cast<KeyWord>(a.scan << 8);
    cases.push_back({std::string("Alt-") + a.character,
                     {std::string("\x1b") + a.character, csi("27;3;" + code + "~")},
                     {csi(code + ";3u")},
                     word});
    cases.push_back({std::string("Alt-Shift-") + a.character, {csi("27;4;" + code + "~")}, {csi(code + ";4u")}, word});
  }
  return cases;
}

TEST(TerminalInput, EveryKeyOfThePanelDialogAndEditingTablesDecodes) {
  for (const KeyCase& c : everyKey()) {
    ASSERT_FALSE(c.kitty.empty()) << c.key;
    for (const std::string& bytes : c.xterm)
      EXPECT_EQ(hex(decode(bytes)), hex({c.word})) << c.key << " (xterm " << bytes.substr(1) << ")";
    for (const std::string& bytes : c.kitty)
      EXPECT_EQ(hex(decode(bytes)), hex({c.word})) << c.key << " (kitty " << bytes.substr(1) << ")";
  }
}

// The table above holds every key word the panel-mode table, the line
// editor's table, the dialog keys and the speed search look for; entries
// that match a character (scan byte 0) have at least two keys behind them
// (Enter and Ctrl-M, Tab and Ctrl-I, Esc and Ctrl-[, Ctrl-Enter and Ctrl-J).
TEST(TerminalInput, TheKeyTableCoversEveryKeyTheProgramLooksFor) {
  std::set<KeyWord> decoded;
  for (const KeyCase& c : everyKey()) decoded.insert(c.word);
  std::vector<KeyWord> wanted = {keys::tab,  keys::shift_tab, keys::enter, keys::esc,    keys::space,
                                 keys::backspace, keys::up,   keys::down,  keys::left,      keys::right,
                                 keys::home, keys::end,       keys::page_up, keys::page_down, keys::f1,
                                 keys::f10,  keys::alt_f10};
  for (const auto& entry : panelModeKeys()) wanted.push_back(entry.key);
  for (const auto& entry : lineEditorKeys()) wanted.push_back(entry.key);
  for (const keys::AltKey& a : keys::alt_keys) wanted.push_back(static_cast<KeyWord>(a.scan << 8));
  for (KeyWord w : wanted) {
    if (w == 0 || w == keys::alt_alone || w == keys::timer_deadline) continue;  // not keys
    if (scanByte(w) != 0) {
      EXPECT_TRUE(decoded.contains(w)) << hex({w});
      continue;
    }
    const auto with_character = std::count_if(decoded.begin(), decoded.end(),
                                              [&](KeyWord d) { return characterByte(d) == characterByte(w); });
    EXPECT_GE(with_character, 2) << "character " << int(characterByte(w));
  }
}

TEST(TerminalInput, OtherTerminalForms) {
  const struct {
    const char* what;
    std::string_view bytes;
    KeyWord word;
  } cases[] = {
      {"SS3 cursor keys (application mode)", "\x1bOA", 0x4800},
      {"SS3 Home", "\x1bOH", 0x4700},
      {"Home as CSI 1~", "\x1b[1~", 0x4700},
      {"End as CSI 4~", "\x1b[4~", 0x4F00},
      {"rxvt Home", "\x1b[7~", 0x4700},
      {"F1 as CSI 11~", "\x1b[11~", 0x3B00},
      {"F4 as CSI 14~", "\x1b[14~", 0x3E00},
      {"old xterm Shift-F1", "\x1bO2P", 0x5400},
      {"rxvt Ctrl-F5", "\x1b[15^", 0x6200},
      {"rxvt Shift-F3 (F13)", "\x1b[25~", 0x5600},
      {"rxvt Shift-F10 (F20)", "\x1b[34~", 0x5D00},
      {"rxvt Shift-Del", "\x1b[3$", 0x5300},
      {"rxvt Ctrl-Left", "\x1bOd", 0x7300},
      {"F11", "\x1b[23~", 0x8500},
      {"Shift-F12", "\x1b[24;2~", 0x8800},
      {"keypad Enter (application)", "\x1bOM", 0x1C0D},
      {"keypad / (application)", "\x1bOo", 0x352F},
      {"keypad 8 (application)", "\x1bOx", 0x4838},
      {"kitty keypad 7 with NumLock", "\x1b[57406;129;55u", 0x4737},
      {"kitty keypad Left", "\x1b[57417u", 0x4B00},
      {"kitty Shift-1 without text or shifted key", "\x1b[49;2u", 0x0221},
      {"kitty Shift-/ without text or shifted key", "\x1b[47;2u", 0x353F},
      {"kitty Shift-a without text or shifted key", "\x1b[97;2u", 0x1E41},
      {"kitty Shift-1 with its shifted key", "\x1b[49:33;2u", 0x0221},
      {"Alt-Enter", "\x1b\r", 0x1C00},
      {"Alt-Backspace", "\x1b\x7f", 0x0E00},
      {"Ctrl-@", std::string_view("\0", 1), 0x0300},
      {"kitty Ctrl-Pause is Ctrl-Break", "\x1b[57362;5u", 0x0000},
      {"UTF-8 e acute", "\xc3\xa9", 0x0082},
      {"UTF-8 box corner", "\xe2\x95\x94", 0x00C9},
      {"xterm Ctrl-Shift-A (modifyOtherKeys)", "\x1b[27;6;65~", 0x1E01},
      {"kitty Alt-F5 press then release", "\x1b[15;3~\x1b[15;3:3~", 0x6C00},
      {"kitty a press, repeat, release", "\x1b[97;;97u\x1b[97;1:3u", 0x1E61},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(decode(c.bytes)), hex({c.word})) << c.what;
}

TEST(TerminalInput, LinuxConsoleUsesItsShiftStateAndKeypad) {
  const struct {
    const char* what;
    std::string_view bytes;
    std::uint8_t shift_held;
    KeyWord word;
  } cases[] = {
      {"F1", "\x1b[[A", 0, 0x3B00},
      {"F5", "\x1b[[E", 0, 0x3F00},
      {"Ctrl-F1", "\x1b[[A", shift::ctrl, 0x5E00},
      {"Ctrl-Left", "\x1b[D", shift::ctrl, 0x7300},
      {"Ctrl-PgUp", "\x1b[5~", shift::ctrl, 0x8400},
      {"Shift-F1 (sent as F11)", "\x1b[23~", shift::left_shift, 0x5400},
      {"Shift-F2 (sent as F12)", "\x1b[24~", shift::left_shift, 0x5500},
      {"F11", "\x1b[23~", 0, 0x8500},
      {"Shift-F5 (sent as F15)", "\x1b[28~", shift::left_shift, 0x5800},
      {"Alt-F10 (Alt held)", "\x1b[21~", shift::alt, 0x7100},
      {"Ctrl-Enter", "\r", shift::ctrl, 0x1C0A},
      {"Ctrl-I", "\t", shift::ctrl, 0x1709},
      {"Gray +", "\x1bOl", 0, 0x4E2B},
      {"Gray -", "\x1bOS", 0, 0x4A2D},
      {"Gray *", "\x1bOR", 0, 0x372A},
      {"Home", "\x1b[1~", 0, 0x4700},
      {"Gray / (application keypad)", "\x1bOQ", 0, 0x352F},
      {"keypad Enter (application keypad)", "\x1bOM", 0, 0x1C0D},
      // The application keypad's digit keys: cursor keys with Num Lock off,
      // digits with it on.
      {"keypad 8, Num Lock off", "\x1bOx", 0, 0x4800},
      {"keypad 2, Num Lock off", "\x1bOr", 0, 0x5000},
      {"keypad 4, Num Lock off", "\x1bOt", 0, 0x4B00},
      {"keypad 6, Num Lock off", "\x1bOv", 0, 0x4D00},
      {"keypad 7, Num Lock off", "\x1bOw", 0, 0x4700},
      {"keypad 1, Num Lock off", "\x1bOq", 0, 0x4F00},
      {"keypad 9, Num Lock off", "\x1bOy", 0, 0x4900},
      {"keypad 3, Num Lock off", "\x1bOs", 0, 0x5100},
      {"keypad 0, Num Lock off", "\x1bOp", 0, 0x5200},
      {"keypad point, Num Lock off", "\x1bOn", 0, 0x5300},
      {"keypad 5, Num Lock off", "\x1bOu", 0, 0x4C00},
      {"Ctrl-keypad 4, Num Lock off", "\x1bOt", shift::ctrl, 0x7300},
      {"keypad 8, Num Lock on", "\x1bOx", shift::num_lock, 0x4838},
      {"keypad 0, Num Lock on", "\x1bOp", shift::num_lock, 0x5230},
      {"keypad point, Num Lock on", "\x1bOn", shift::num_lock, 0x532E},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(decode(c.bytes, Flavour::linux_console, c.shift_held)), hex({c.word})) << c.what;
  EXPECT_TRUE(decode("\x1b[P", Flavour::linux_console).empty()) << "Pause";
}

TEST(TerminalInput, KittyModifierEventsGiveTheShiftState) {
  InputDevices devices;
  TerminalInputDecoder decoder(devices);
  // Left Alt down and up alone: two states, one per idle step.
  decoder.feed("\x1b[57443;3u\x1b[57443;1:3u");
  EXPECT_FALSE(devices.peekKey());
  ASSERT_TRUE(devices.applyOne());
  EXPECT_EQ(devices.shiftState(), shift::alt);
  ASSERT_TRUE(devices.applyOne());
  EXPECT_EQ(devices.shiftState(), 0);
  // Left Shift and right Ctrl held, then a key, then both released.
  decoder.feed("\x1b[57441;2u\x1b[57448;6u\x1b[1;6D\x1b[57441;5:3u\x1b[57448;1:3u");
  EXPECT_EQ(devices.takeKey(), 0x7300);
  EXPECT_EQ(devices.shiftState(), shift::left_shift | shift::ctrl);
  while (devices.applyOne()) {
  }
  EXPECT_EQ(devices.shiftState(), 0);
  // Caps Lock and Num Lock from the modifier field.
  decoder.feed("\x1b[97;193;65u");
  EXPECT_EQ(devices.takeKey(), 0x1E41);
  EXPECT_EQ(devices.shiftState(), shift::caps_lock | shift::num_lock);
  // Focus lost while Ctrl was held: the release will not come.
  decoder.feed("\x1b[57442;197u\x1b[O");
  while (devices.applyOne()) {
  }
  EXPECT_EQ(devices.shiftState(), shift::caps_lock | shift::num_lock);
}

TEST(TerminalInput, KeyboardProtocolReplies) {
  InputDevices devices;
  TerminalInputDecoder decoder(devices);
  decoder.feed("\x1b[?0u\x1b[?62;22c");
  EXPECT_EQ(decoder.keyboardFlagsReply(), 0);
  EXPECT_TRUE(decoder.primaryAttributesReply());
  EXPECT_FALSE(devices.peekKey());
}

TEST(TerminalInput, SgrMouseReports) {
  InputDevices devices;
  devices.mouse().reset(25);
  TerminalInputDecoder decoder(devices);
  const struct {
    std::string_view report;
    std::uint8_t buttons;
    int x, y;
  } steps[] = {
      {"\x1b[<0;10;5M", mouse_button::left, 72, 32},
      {"\x1b[<32;11;5M", mouse_button::left, 80, 32},                          // drag
      {"\x1b[<2;11;6M", mouse_button::left | mouse_button::right, 80, 40},     // right too
      {"\x1b[<0;11;6m", mouse_button::right, 80, 40},                          // left released
      {"\x1b[<1;1;1M", mouse_button::right | mouse_button::middle, 0, 0},      // middle
      {"\x1b[<66;1;1M", mouse_button::right | mouse_button::middle, 0, 0},     // wheel: nothing
      {"\x1b[<128;9;9M", mouse_button::right | mouse_button::middle, 0, 0},    // button 8: nothing
      {"\x1b[<129;9;9m", mouse_button::right | mouse_button::middle, 0, 0},    // button 9 released
      {"\x1b[<1;80;25m", mouse_button::right, 632, 192},
      {"\x1b[<35;40;12M", 0, 312, 88},                                         // motion, none held
      {"\x1b[<16;200;90M", mouse_button::left, 639, 199},                      // Ctrl-click, clamped
  };
  for (const auto& s : steps) {
    decoder.feed(s.report);
    while (devices.applyOne()) {
    }
    const MouseState m = devices.mouse().state();
    EXPECT_EQ(m.buttons, s.buttons) << s.report.substr(1);
    EXPECT_EQ(m.x, s.x) << s.report.substr(1);
    EXPECT_EQ(m.y, s.y) << s.report.substr(1);
  }
  decoder.feed("\x1b[<0;1;1m");
  while (devices.applyOne()) {
  }
  // A quick click arriving in one read is still a press and then a release.
  decoder.feed("\x1b[<0;3;3M\x1b[<0;3;3m");
  EXPECT_EQ(devices.mouse().state().buttons, 0);
  ASSERT_TRUE(devices.applyOne());
  EXPECT_EQ(devices.mouse().state().buttons, mouse_button::left);
  ASSERT_TRUE(devices.applyOne());
  EXPECT_EQ(devices.mouse().state().buttons, 0);
}

TEST(TerminalInput, EscAloneWaitsAndSequencesSplitAcrossReads) {
  InputDevices devices;
  TerminalInputDecoder decoder(devices);
  decoder.feed("\x1b");
  EXPECT_TRUE(decoder.waitingForMore());
  EXPECT_FALSE(devices.peekKey());
  decoder.feed("[1;5");
  EXPECT_TRUE(decoder.waitingForMore());
  decoder.feed("D");
  EXPECT_FALSE(decoder.waitingForMore());
  EXPECT_EQ(devices.takeKey(), 0x7300);
  decoder.feed("\x1b");
  decoder.timeOut();
  EXPECT_EQ(devices.takeKey(), 0x011B);
  decoder.feed("\xe2\x95");  // half a UTF-8 character
  decoder.feed("\x90");
  EXPECT_EQ(devices.takeKey(), 0x00CD);
}

TEST(TerminalInput, PasteArrivesAsTypedCharactersWithoutControls) {
  EXPECT_EQ(hex(decode("\x1b[200~a B\tc\r\n\x1b[A\x1b[201~x")), hex({0x1E61, 0x3920, 0x3042, 0x3920, 0x2E63,
                                                                     0x1A5B, 0x1E41, 0x2D78}));
}

// A sequence cut short: after the wait for its end, nothing (or the Alt key
// or Esc it can only have been) comes out, and the next key is read right.
// A cut sequence directly followed by another loses only itself.
TEST(TerminalInput, TruncatedSequences) {
  const struct {
    const char* what;
    std::string_view bytes;
    std::vector<KeyWord> keys;
  } cases[] = {
      {"CSI with parameters", "\x1b[1;5", {}},
      {"SGR mouse report", "\x1b[<0;10;5", {}},
      {"modifyOtherKeys", "\x1b[27;5;1", {}},
      {"kitty key", "\x1b[97:65;2", {}},
      {"old xterm SS3 with modifier", "\x1bO2", {}},
      {"Linux console F-key", "\x1b[[", {}},
      {"X10 mouse report", "\x1b[M !", {}},
      {"half a UTF-8 character", "\xe2\x95", {}},
      {"Esc alone", "\x1b", {0x011B}},
      {"Alt-[", "\x1b[", {0x1A00}},
      {"Alt-Shift-O", "\x1bO", {0x1800}},
      {"paste without its end", "\x1b[200~ab\r", {0x1E61, 0x3062}},
      {"paste with half its end", "\x1b[200~a\x1b[20", {0x1E61}},
  };
  for (const auto& c : cases) {
    InputDevices devices;
    devices.mouse().reset(25);
    TerminalInputDecoder decoder(devices);
    decoder.feed(c.bytes);
    EXPECT_TRUE(decoder.waitingForMore() || decoder.pasting()) << c.what;
    decoder.timeOut();
    EXPECT_FALSE(decoder.waitingForMore() || decoder.pasting()) << c.what;
    std::vector<KeyWord> keys;
    while (auto k = devices.takeKey()) keys.push_back(*k);
    EXPECT_EQ(hex(keys), hex(c.keys)) << c.what;
    while (devices.applyOne()) {
    }
    EXPECT_EQ(devices.mouse().state().buttons, 0) << c.what;
    decoder.feed("\r\x1b[15~");
    EXPECT_EQ(hex({*devices.takeKey(), *devices.takeKey()}), hex({0x1C0D, 0x3F00})) << c.what;
  }
  const struct {
    const char* what;
    std::string_view bytes;
    KeyWord key;
  } followed[] = {
      {"CSI cut by a CSI", "\x1b[1;5\x1b[A", 0x4800},
      {"mouse report cut by a key", "\x1b[<0;10\x1b[B", 0x5000},
      {"kitty key cut by a kitty key", "\x1b[97;5\x1b[98;5u", 0x3002},
      {"UTF-8 cut by a letter", "\xe2\x95x", 0x2D78},
  };
  for (const auto& c : followed) EXPECT_EQ(hex(decode(c.bytes)), hex({c.key})) << c.what;
}

TEST(TerminalInput, GarbageNeverBreaksTheKeysAfterIt) {
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    InputDevices devices;
    TerminalInputDecoder decoder(devices);
    std::string garbage;
    const int length = static_cast<int>(random() % 80);
    for (int i = 0; i < length; ++i) {
      const auto r = static_cast<std::uint32_t>(random());
      garbage += r % 4 == 0 ? '\x1b' : r % 4 == 1 ? "[;:<?0123456789~uMmO"[r / 4 % 20] : static_cast<char>(r >> 8);
    }
    decoder.feed(garbage);
    decoder.timeOut();  // also ends a paste the garbage may have opened
    while (devices.takeKey()) {
    }
    while (devices.applyOne()) {
    }
    decoder.feed("\x1b[15~");
    EXPECT_EQ(devices.takeKey(), 0x3F00) << "round " << round;
  }
  // A parameter list without end is dropped once it is too long to be real.
  EXPECT_EQ(hex(decode(std::string("\x1b[") + std::string(100, '1') + "\x1b[A")), hex({0x4800}));
}

}  // namespace
}  // namespace dk

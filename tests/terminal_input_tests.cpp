// Terminal input to BIOS key words: every key the panels, the dialogs and the
// line editor use, from xterm sequences and from kitty keyboard-protocol
// sequences; the Linux console's forms; shift state from kitty modifier
// events; SGR mouse reports; Esc alone, paste, garbage.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dk/platform/host/terminal_input.h"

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
  const char* key;
  std::string_view xterm;  // empty: xterm has no sequence for it
  std::string_view kitty;  // kitty protocol with flags 31 (all keys as escape codes)
  KeyWord word;
};

// The keys of the panel table, the dialog keys and the editing table.
const KeyCase named_keys[] = {
    {"Up", "\x1b[A", "\x1b[A", 0x4800},
    {"Down", "\x1b[B", "\x1b[B", 0x5000},
    {"Left", "\x1b[D", "\x1b[D", 0x4B00},
    {"Right", "\x1b[C", "\x1b[C", 0x4D00},
    {"PgUp", "\x1b[5~", "\x1b[5~", 0x4900},
    {"PgDn", "\x1b[6~", "\x1b[6~", 0x5100},
    {"Home", "\x1b[H", "\x1b[H", 0x4700},
    {"End", "\x1b[F", "\x1b[F", 0x4F00},
    {"Ins", "\x1b[2~", "\x1b[2~", 0x5200},
    {"Del", "\x1b[3~", "\x1b[3~", 0x5300},
    {"Gray +", "\x1bOk", "\x1b[57413;;43u", 0x4E2B},
    {"Gray -", "\x1bOm", "\x1b[57412;;45u", 0x4A2D},
    {"Gray *", "\x1bOj", "\x1b[57411;;42u", 0x372A},
    {"Tab", "\t", "\x1b[9u", 0x0F09},
    {"Shift-Tab", "\x1b[Z", "\x1b[9;2u", 0x0F00},
    {"Enter", "\r", "\x1b[13u", 0x1C0D},
    {"Ctrl-Enter", "\x1b[27;5;13~", "\x1b[13;5u", 0x1C0A},
    {"Ctrl-J", "\n", "\x1b[106;5u", 0x240A},
    {"Esc", "\x1b", "\x1b[27u", 0x011B},
    {"Ctrl-M", "\x1b[27;5;109~", "\x1b[109;5u", 0x320D},
    {"Ctrl-I", "\x1b[27;5;105~", "\x1b[105;5u", 0x1709},
    {"Ctrl-[", "\x1b[27;5;91~", "\x1b[91;5u", 0x1A1B},
    {"Ctrl-]", "\x1d", "\x1b[93;5u", 0x1B1D},
    {"Ctrl-\\", "\x1c", "\x1b[92;5u", 0x2B1C},
    {"Ctrl-PgUp", "\x1b[5;5~", "\x1b[5;5~", 0x8400},
    {"Ctrl-PgDn", "\x1b[6;5~", "\x1b[6;5~", 0x7600},
    {"Ctrl-Left", "\x1b[1;5D", "\x1b[1;5D", 0x7300},
    {"Ctrl-Right", "\x1b[1;5C", "\x1b[1;5C", 0x7400},
    {"Ctrl-Home", "\x1b[1;5H", "\x1b[1;5H", 0x7700},
    {"Ctrl-End", "\x1b[1;5F", "\x1b[1;5F", 0x7500},
    {"Backspace", "\x7f", "\x1b[127u", 0x0E08},
    {"Ctrl-Backspace", "\x08", "\x1b[127;5u", 0x0E7F},
    {"Space", " ", "\x1b[32;;32u", 0x3920},
    {"Ctrl-Break", "", "\x1b[57362;5u", 0x0000},
    {"F1", "\x1bOP", "\x1b[P", 0x3B00},
    {"F2", "\x1bOQ", "\x1b[Q", 0x3C00},
    {"F3", "\x1bOR", "\x1b[13~", 0x3D00},
    {"F4", "\x1bOS", "\x1b[S", 0x3E00},
    {"F5", "\x1b[15~", "\x1b[15~", 0x3F00},
    {"F6", "\x1b[17~", "\x1b[17~", 0x4000},
    {"F7", "\x1b[18~", "\x1b[18~", 0x4100},
    {"F8", "\x1b[19~", "\x1b[19~", 0x4200},
    {"F9", "\x1b[20~", "\x1b[20~", 0x4300},
    {"F10", "\x1b[21~", "\x1b[21~", 0x4400},
    {"Shift-F2", "\x1b[1;2Q", "\x1b[1;2Q", 0x5500},
    {"Shift-F3", "\x1b[1;2R", "\x1b[13;2~", 0x5600},
    {"Shift-F4", "\x1b[1;2S", "\x1b[1;2S", 0x5700},
    {"Shift-F5", "\x1b[15;2~", "\x1b[15;2~", 0x5800},
    {"Shift-F6", "\x1b[17;2~", "\x1b[17;2~", 0x5900},
    {"Shift-F7", "\x1b[18;2~", "\x1b[18;2~", 0x5A00},
    {"Shift-F8", "\x1b[19;2~", "\x1b[19;2~", 0x5B00},
    {"Shift-F9", "\x1b[20;2~", "\x1b[20;2~", 0x5C00},
    {"Shift-F10", "\x1b[21;2~", "\x1b[21;2~", 0x5D00},
    {"Ctrl-F1", "\x1b[1;5P", "\x1b[1;5P", 0x5E00},
    {"Ctrl-F2", "\x1b[1;5Q", "\x1b[1;5Q", 0x5F00},
    {"Ctrl-F4", "\x1b[1;5S", "\x1b[1;5S", 0x6100},
    {"Ctrl-F5", "\x1b[15;5~", "\x1b[15;5~", 0x6200},
    {"Ctrl-F6", "\x1b[17;5~", "\x1b[17;5~", 0x6300},
    {"Ctrl-F8", "\x1b[19;5~", "\x1b[19;5~", 0x6500},
    {"Alt-F1", "\x1b[1;3P", "\x1b[1;3P", 0x6800},
    {"Alt-F2", "\x1b[1;3Q", "\x1b[1;3Q", 0x6900},
    {"Alt-F3", "\x1b[1;3R", "\x1b[13;3~", 0x6A00},
    {"Alt-F4", "\x1b[1;3S", "\x1b[1;3S", 0x6B00},
    {"Alt-F5", "\x1b[15;3~", "\x1b[15;3~", 0x6C00},
    {"Alt-F6", "\x1b[17;3~", "\x1b[17;3~", 0x6D00},
    {"Alt-F7", "\x1b[18;3~", "\x1b[18;3~", 0x6E00},
    {"Alt-F8", "\x1b[19;3~", "\x1b[19;3~", 0x6F00},
    {"Alt-F9", "\x1b[20;3~", "\x1b[20;3~", 0x7000},
    {"Alt-F10", "\x1b[21;3~", "\x1b[21;3~", 0x7100},
};

TEST(TerminalInput, EveryNamedKeyDecodesFromXtermAndKittySequences) {
  for (const KeyCase& c : named_keys) {
    if (!c.xterm.empty()) {
      EXPECT_EQ(hex(decode(c.xterm)), hex({c.word})) << c.key << " (xterm)";
    }
    EXPECT_EQ(hex(decode(c.kitty)), hex({c.word})) << c.key << " (kitty)";
  }
}

// Ctrl and every letter (the panel table's Ctrl-O, -P, -U, -B, -R, -L, -Z,
// -E, -X; the editor's Ctrl-S, -D, -A, -F, -G, -Y, -K, -W, -T, -Q; Ctrl-C),
// plain and shifted letters as typed text.
TEST(TerminalInput, LettersWithCtrlShiftAndNone) {
  const std::uint8_t scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    const char lower = static_cast<char>('a' + i);
    const char upper = static_cast<char>('A' + i);
    const auto s = static_cast<KeyWord>(scan[i] << 8);
    const std::string kitty_ctrl = "\x1b[" + std::to_string(97 + i) + ";5u";
    const std::string kitty_plain = "\x1b[" + std::to_string(97 + i) + ";;" + std::to_string(97 + i) + "u";
    const std::string kitty_shift =
        "\x1b[" + std::to_string(97 + i) + ":" + std::to_string(65 + i) + ";2;" + std::to_string(65 + i) + "u";
    const KeyWord ctrl = static_cast<KeyWord>(s | (i + 1));
    if (lower != 'h' && lower != 'i' && lower != 'j' && lower != 'm') {  // 08 09 0A 0D: other keys in xterm
      EXPECT_EQ(hex(decode(std::string(1, static_cast<char>(i + 1)))), hex({ctrl})) << "Ctrl-" << upper;
    }
    EXPECT_EQ(hex(decode(kitty_ctrl)), hex({ctrl})) << "Ctrl-" << upper << " (kitty)";
    EXPECT_EQ(hex(decode(std::string(1, lower))), hex({static_cast<KeyWord>(s | lower)})) << lower;
    EXPECT_EQ(hex(decode(std::string(1, upper))), hex({static_cast<KeyWord>(s | upper)})) << upper;
    EXPECT_EQ(hex(decode(kitty_plain)), hex({static_cast<KeyWord>(s | lower)})) << lower << " (kitty)";
    EXPECT_EQ(hex(decode(kitty_shift)), hex({static_cast<KeyWord>(s | upper)})) << upper << " (kitty)";
  }
}

// The 38 Alt keys that start the speed search: Alt-1 .. Alt-=, Alt-Q .. P,
// Alt-A .. L, Alt-Z .. M.
TEST(TerminalInput, AltLettersAndDigits) {
  const std::string keys = "1234567890-=qwertyuiopasdfghjklzxcvbnm";
  const std::uint8_t scan[] = {0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x10,
                               0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21,
                               0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  ASSERT_EQ(keys.size(), sizeof scan);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const KeyWord word = static_cast<KeyWord>(scan[i] << 8);
    const std::string xterm = std::string("\x1b") + keys[i];
    const std::string kitty = "\x1b[" + std::to_string(static_cast<int>(keys[i])) + ";3u";
    EXPECT_EQ(hex(decode(xterm)), hex({word})) << "Alt-" << keys[i];
    EXPECT_EQ(hex(decode(kitty)), hex({word})) << "Alt-" << keys[i] << " (kitty)";
    // Alt-Shift gives the same key word as Alt (Alt beats Shift).
    const std::string upper_kitty = "\x1b[" + std::to_string(static_cast<int>(keys[i])) + ";4u";
    EXPECT_EQ(hex(decode(upper_kitty)), hex({word})) << "Alt-Shift-" << keys[i] << " (kitty)";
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
      {"kitty keypad 7 with NumLock", "\x1b[57406;129;55u", 0x4737},
      {"kitty keypad Left", "\x1b[57417u", 0x4B00},
      {"Alt-Enter", "\x1b\r", 0x1C00},
      {"Alt-Backspace", "\x1b\x7f", 0x0E00},
      {"Ctrl-@", std::string_view("\0", 1), 0x0300},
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
    decoder.timeOut();
    decoder.feed("\x1b[201~");  // ends a paste the garbage may have opened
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

#pragma once
// The key words of DK, one name each: the 16-bit word the BIOS keyboard
// service returns (scan code in the high byte, character code in the low
// byte: Enter 1C0Dh, Esc 011Bh, F1 3B00h), and the words the key reader
// makes up (FCxxh, FD00h, FE00h).

#include <array>
#include <cstdint>
#include <optional>

namespace dk {

using KeyWord = std::uint16_t;

namespace keys {


inline constexpr KeyWord up = 0x4800;
inline constexpr KeyWord down = 0x5000;
inline constexpr KeyWord left = 0x4B00;
inline constexpr KeyWord right = 0x4D00;
inline constexpr KeyWord page_up = 0x4900;
inline constexpr KeyWord page_down = 0x5100;
inline constexpr KeyWord home = 0x4700;
inline constexpr KeyWord end = 0x4F00;
inline constexpr KeyWord insert = 0x5200;
inline constexpr KeyWord del = 0x5300;
inline constexpr KeyWord gray_plus = 0x4E2B;
inline constexpr KeyWord gray_minus = 0x4A2D;
inline constexpr KeyWord gray_star = 0x372A;
inline constexpr KeyWord tab = 0x0F09;
inline constexpr KeyWord enter = 0x1C0D;
inline constexpr KeyWord ctrl_enter = 0x1C0A;
inline constexpr KeyWord esc = 0x011B;
inline constexpr KeyWord backspace = 0x0E08;
inline constexpr KeyWord space = 0x3920;
inline constexpr KeyWord ctrl_o = 0x180F;
inline constexpr KeyWord ctrl_p = 0x1910;
inline constexpr KeyWord ctrl_u = 0x1615;
inline constexpr KeyWord ctrl_b = 0x3002;
inline constexpr KeyWord ctrl_r = 0x1312;
inline constexpr KeyWord ctrl_l = 0x260C;
inline constexpr KeyWord ctrl_z = 0x2C1A;
inline constexpr KeyWord ctrl_e = 0x1205;
inline constexpr KeyWord ctrl_x = 0x2D18;
inline constexpr KeyWord ctrl_backslash = 0x2B1C;
inline constexpr KeyWord ctrl_right_bracket = 0x1B1D;
inline constexpr KeyWord ctrl_page_up = 0x8400;
inline constexpr KeyWord ctrl_page_down = 0x7600;
inline constexpr KeyWord f2 = 0x3C00;
inline constexpr KeyWord f3 = 0x3D00;
inline constexpr KeyWord f4 = 0x3E00;
inline constexpr KeyWord f5 = 0x3F00;
inline constexpr KeyWord f6 = 0x4000;
inline constexpr KeyWord f7 = 0x4100;
inline constexpr KeyWord f8 = 0x4200;
inline constexpr KeyWord f9 = 0x4300;
inline constexpr KeyWord f10 = 0x4400;
inline constexpr KeyWord shift_f2 = 0x5500;
inline constexpr KeyWord shift_f3 = 0x5600;
inline constexpr KeyWord shift_f4 = 0x5700;
inline constexpr KeyWord shift_f5 = 0x5800;
inline constexpr KeyWord shift_f6 = 0x5900;
inline constexpr KeyWord shift_f7 = 0x5A00;
inline constexpr KeyWord shift_f8 = 0x5B00;
inline constexpr KeyWord shift_f9 = 0x5C00;
inline constexpr KeyWord shift_f10 = 0x5D00;
inline constexpr KeyWord ctrl_f1 = 0x5E00;
inline constexpr KeyWord ctrl_f2 = 0x5F00;
inline constexpr KeyWord ctrl_f4 = 0x6100;
inline constexpr KeyWord ctrl_f5 = 0x6200;
inline constexpr KeyWord ctrl_f6 = 0x6300;
inline constexpr KeyWord ctrl_f8 = 0x6500;
inline constexpr KeyWord alt_f1 = 0x6800;
inline constexpr KeyWord alt_f2 = 0x6900;
inline constexpr KeyWord alt_f3 = 0x6A00;
inline constexpr KeyWord alt_f4 = 0x6B00;
inline constexpr KeyWord alt_f5 = 0x6C00;
inline constexpr KeyWord alt_f6 = 0x6D00;
inline constexpr KeyWord alt_f7 = 0x6E00;
inline constexpr KeyWord alt_f8 = 0x6F00;
inline constexpr KeyWord alt_f9 = 0x7000;
inline constexpr KeyWord alt_f10 = 0x7100;
inline constexpr KeyWord shift_tab = 0x0F00;
inline constexpr KeyWord f1 = 0x3B00;
// Key words the key reader makes up.
inline constexpr KeyWord mouse_button = 0xFC00;    // low byte: the buttons held
inline constexpr KeyWord alt_alone = 0xFD00;       // Alt pressed and released alone
inline constexpr KeyWord timer_deadline = 0xFE00;  // the delayed tree action is due
inline constexpr std::uint8_t mouse_scan = 0xFC;   // FCxxh: a mouse button is down

// The speed-search keys: Alt-1 .. Alt-=, Alt-Q .. Alt-P, Alt-A .. Alt-L,
// Alt-Z .. Alt-M (character 0) and the characters they stand for.
struct AltKey {
  std::uint8_t scan;
  char character;
};
inline constexpr std::array<AltKey, 38> alt_keys{{
    {0x78, '1'}, {0x79, '2'}, {0x7A, '3'}, {0x7B, '4'}, {0x7C, '5'}, {0x7D, '6'}, {0x7E, '7'}, {0x7F, '8'},
    {0x80, '9'}, {0x81, '0'}, {0x82, '-'}, {0x83, '='},
    {0x10, 'q'}, {0x11, 'w'}, {0x12, 'e'}, {0x13, 'r'}, {0x14, 't'}, {0x15, 'y'}, {0x16, 'u'}, {0x17, 'i'},
    {0x18, 'o'}, {0x19, 'p'},
    {0x1E, 'a'}, {0x1F, 's'}, {0x20, 'd'}, {0x21, 'f'}, {0x22, 'g'}, {0x23, 'h'}, {0x24, 'j'}, {0x25, 'k'},
    {0x26, 'l'},
    {0x2C, 'z'}, {0x2D, 'x'}, {0x2E, 'c'}, {0x2F, 'v'}, {0x30, 'b'}, {0x31, 'n'}, {0x32, 'm'},
}};

// The character an Alt letter or digit stands for.
[[nodiscard]] constexpr std::optional<char> altKeyCharacter(KeyWord key) {
  if ((key & 0xFF) != 0) return std::nullopt;
  for (const AltKey& alt : alt_keys)
    if (alt.scan == (key >> 8)) return alt.character;
  return std::nullopt;
}

}  // namespace keys

}  // namespace dk

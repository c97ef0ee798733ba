#include "dk/platform/host/terminal_key_words.h"

#include <array>

#include "dk/screen/display_input.h"

namespace dk {
namespace {

struct NamedKeyWords {
  KeyWord plain, shift, ctrl, alt;
};

// Indexed by NamedKey.
constexpr std::array<NamedKeyWords, 33> named_key_words = {{
    //  plain   shift   ctrl    alt
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4C00, 0x4C00, 0x8F00, 0x0000},  // keypad 5 (NumLock off)
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // Gray +
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // Gray -
    {0x372A, 0x372A, 0x9600, 0x3700},  // Gray *
    {0x352F, 0x352F, 0x9500, 0xA400},  // Gray /
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // keypad Enter
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x3920, 0x3920, 0x3920, 0x3920},  // Space
}};

constexpr KeyWord word(int scan, int character) {
  return static_cast<KeyWord>(scan << 8 | character);
}

// Ctrl with the key of `scan`: letters give 01h-1Ah, a few symbol keys their
// control characters, everything else nothing.
constexpr KeyWord ctrlKeyWord(std::uint8_t scan) {
  switch (scan) {
    case 0x03: return word(0x03, 0x00);  // Ctrl-2, Ctrl-@
    case 0x07: return word(0x07, 0x1E);  // Ctrl-6
    case 0x0C: return word(0x0C, 0x1F);  // Ctrl-minus
    case 0x1A: return word(0x1A, 0x1B);  // Ctrl-[
    case 0x1B: return word(0x1B, 0x1D);  // Ctrl-]
    case 0x2B: return word(0x2B, 0x1C);  // Ctrl-backslash
    case 0x39: return word(0x39, 0x20);  // Ctrl-Space
    default: break;
  }
  for (std::uint8_t letter = 'a'; letter <= 'z'; ++letter)
    if (us_scan_codes[letter - 0x20] == scan) return word(scan, letter - 'a' + 1);
  return 0;
}

// Alt with the key of `scan`: character 0; the digit row has its own scan
// codes (Alt-1 7800h .. Alt-= 8300h).
constexpr KeyWord altKeyWord(std::uint8_t scan) {
  if (scan == 0) return 0;
  if (scan >= 0x02 && scan <= 0x0D) return word(scan + 0x76, 0);
  if (scan == 0x39) return word(0x39, 0x20);
  return word(scan, 0);
}

}  // namespace

KeyWord namedKeyWord(NamedKey key, Modifiers modifiers) {
  const NamedKeyWords& w = named_key_words[static_cast<std::size_t>(key)];
  if (modifiers.alt) return w.alt;
  if (modifiers.ctrl) return w.ctrl;
  if (modifiers.shift) return w.shift;
  return w.plain;
}

KeyWord characterKeyWord(std::uint8_t character, Modifiers modifiers, std::uint8_t scan) {
  if (character == ' ') return namedKeyWord(NamedKey::space, modifiers);
  if (scan == 0 && character >= 0x20 && character < 0x7F) scan = us_scan_codes[character - 0x20];
  if (modifiers.alt) return altKeyWord(scan);
  if (modifiers.ctrl) return ctrlKeyWord(scan);
  if (character >= 'a' && character <= 'z' && modifiers.shift) character = static_cast<std::uint8_t>(character - 32);
  if (character < 0x20 || character == 0x7F) return keyWordOfCharacter(character);
  return word(scan, character);
}

}  // namespace dk

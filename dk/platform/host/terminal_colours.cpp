/*
 * Builds the escape sequence for one attribute byte digit by digit, without any number formatting.
 */
#include "dk/platform/host/terminal_colours.h"

namespace dk {

void appendAttribute(std::string& out, std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4;
  // Attribute 1Eh has foreground 14, giving 90 + 3 = 93, and background 1, giving 40 + 4 = 44:
  // "ESC [ 93 ; 44 m".
  const int fg_code = (foreground & 8 ? 90 : 30) + ansi_of_pc_colour[foreground & 7];
  const int bg_code = (background & 8 ? 100 : 40) + ansi_of_pc_colour[background & 7];
  out += "\x1b[";
  out += static_cast<char>('0' + fg_code / 10);
  out += static_cast<char>('0' + fg_code % 10);
  out += ';';
  // Bright backgrounds are 100 to 107, the only codes with three digits.
  if (bg_code >= 100) out += '1';
  out += static_cast<char>('0' + bg_code / 10 % 10);
  out += static_cast<char>('0' + bg_code % 10);
  out += 'm';
}

}  // namespace dk

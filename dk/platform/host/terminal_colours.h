#pragma once
// The 16 PC text colours as the 16 ANSI colours. An attribute byte holds the
// foreground in bits 0-3 and the background in bits 4-7; bit 7 is shown as a
// bright background (the adapter's blink bit is never used for blinking).

#include <cstdint>
#include <string>

namespace dk {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey)
// to ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
inline constexpr std::uint8_t ansi_of_pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Appends the SGR sequence that selects both colours of `attribute`
// ("ESC [ 3x ; 4x m", 9x/10x for the bright halves); at most 10 bytes.
void appendAttribute(std::string& out, std::uint8_t attribute);

}  // namespace dk

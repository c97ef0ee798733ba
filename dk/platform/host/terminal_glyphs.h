#pragma once
// Code page 437 as Unicode: the glyph each of the 256 character bytes shows
// on a PC text screen (01h-1Fh and 7Fh are drawn as their PC symbols, 00h is
// a blank), and the way back for typed characters.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dk {

[[nodiscard]] char32_t cp437ToUnicode(std::uint8_t character);
// The glyph as UTF-8 (one to three bytes).
[[nodiscard]] std::string_view glyphUtf8(std::uint8_t character);
// The code page 437 byte of a typed character. Control characters (below 20h
// and 7Fh) are themselves; U+0000 and characters without a code page 437 form
// give nothing.
[[nodiscard]] std::optional<std::uint8_t> unicodeToCp437(char32_t codepoint);

}  // namespace dk

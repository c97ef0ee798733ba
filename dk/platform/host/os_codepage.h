#pragma once
// Host file names are UTF-8; DK works in code page 437. A name converts
// when every character has a code page 437 form (ASCII and the 128 upper
// characters).

#include <optional>
#include <string>
#include <string_view>

namespace dk {

// UTF-8 -> code page 437; nothing when a character has no code page 437 form
// or the bytes are not valid UTF-8. Control characters (below 20h and 7Fh)
// count as having no form: they never appear in a name.
std::optional<std::string> utf8ToCodePage437(std::string_view utf8);
// Code page 437 -> UTF-8 (bytes below 80h as they are).
std::string codePage437ToUtf8(std::string_view text);

}  // namespace dk

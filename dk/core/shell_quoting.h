#pragma once
// Names and paths that DK puts into commands are host names; the POSIX shell
// must see each of them as one word, whatever characters it holds.

#include <string>
#include <string_view>

namespace dk {

// True when `text` holds a character the shell treats specially (blank,
// tab, quotes, $, backquote, \, &, ;, |, <, >, (, ), *, ?, [, #, ~, !, {, },
// newline, other control characters), "=" (a first word holding it would be
// an assignment), or is empty.
[[nodiscard]] bool needsShellQuoting(std::string_view text);
// The last component of a host path ("/" separated) or of a DOS path.
[[nodiscard]] std::string_view lastPathComponent(std::string_view path);
// `text` as one shell word: unchanged when it needs no quoting, otherwise
// in single quotes, each single quote written as '\''.
[[nodiscard]] std::string shellQuoted(std::string_view text);

}  // namespace dk

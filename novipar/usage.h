#pragma once

#include <string_view>

#include "novipar/console.h"
#include "novipar/key_reader.h"

namespace novipar {

// The usage text, one line per line feed.
[[nodiscard]] std::string_view usageText();

// Writes the usage text 20 lines at a time, asking ">>> More?" between pages. Esc, N, n,
// Q or q at the prompt ends it early; without a terminal the text is written whole.
void showUsage(Console console, KeyReader& keys);

}  // namespace novipar

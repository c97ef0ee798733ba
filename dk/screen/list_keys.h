#pragma once
// The movement keys of a list in a box: Up, Down, PgUp, PgDn, Home, End.

#include <optional>

#include "dk/data/key_words.h"

namespace dk {

// How far `key` moves the cursor of a list of `count` lines, `page` lines a
// page; nothing for any other key.
[[nodiscard]] inline std::optional<long> listStep(KeyWord key, long page, long count) {
  switch (key) {
    case keys::up: return -1;
    case keys::down: return 1;
    case keys::page_up: return -page;
    case keys::page_down: return page;
    case keys::home: return -count;
    case keys::end: return count;
    default: return std::nullopt;
  }
}

}  // namespace dk

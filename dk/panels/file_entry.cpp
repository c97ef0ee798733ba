/*
 * Stores a name padded with zeros, cut to 12 characters so that a closing zero remains.
 */
#include "dk/panels/file_entry.h"

#include <algorithm>

namespace dk {

void FileEntry::setName(std::string_view text) {
  name.fill(0);
  std::copy_n(text.begin(), std::min(text.size(), name.size() - 1), name.begin());
}

}  // namespace dk

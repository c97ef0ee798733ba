/*
 * Finds the search string between the cursor and the end of the text, without wrapping round, and
 * moves the cursor there. The current line is stored first so that its edits are searched too,
 * then the text is scanned block by block. An interrupt key abandons the scan with no message and
 * leaves the cursor where it was.
 */
#include "dk/viewers/editor_internal.h"

#include <algorithm>
#include <optional>
#include <string>

#include "dk/data/editor_texts.h"
#include "dk/viewers/search_dialog.h"
#include "dk/viewers/search_pattern.h"

namespace dk::editing {

void Editor::search(bool askFirst) {
  if (askFirst && !askSearchString(services_, editor_texts::edit_title)) return;
  if (searchString(services_.state.carryOver()).empty()) return;
  storeLine();
  const std::string needle = beginSearch(services_, editor_texts::searching);
  const SearchPatterns& patterns = services_.search.patterns;
  const std::size_t text_length = patterns.text.size();
  const auto bytes = text_.bytes();
  std::size_t p = hex() ? hex_offset_ : text_.lineStart() + cursor_;
  std::optional<std::size_t> found;
  MatchKind kind = MatchKind::text;
  bool abandoned = false;
  for (;;) {
    if (services_.keys.pollInterruptKeys()) {
      abandoned = true;
      break;
    }
    if (p >= bytes.size()) break;
    const std::size_t count = std::min<std::size_t>(32768, bytes.size() - p);
    if (auto hit = findPattern(patterns, bytes.subspan(p, count))) {
      // The cursor goes to the end of the match, so repeating the search goes on behind it.
      found = p + hit->end;
      kind = hit->kind;
      break;
    }
    if (count < text_length || p + count >= bytes.size()) break;
    // Blocks overlap by one byte less than the string, so a match across the border is found: for
    // 5 bytes the next block starts 32,764 further on.
    p += count - text_length + 1;
  }
  if (found && services_.keys.pollInterruptKeys()) abandoned = true;
  endSearch(services_);
  if (found && !abandoned) {
    if (hex()) {
      hex_offset_ = *found;
      hex_column_ = kind == MatchKind::text;
      low_nibble_ = false;
    } else {
      const auto place = text_.lineHolding(*found);
      text_.loadLine(place.start);
      line_number_ = place.number;
      // A long line is loaded in part, so a match beyond that part puts the cursor at its end.
      cursor_ = std::min(*found - place.start, text_.lineLength());
    }
    return;
  }
  if (!abandoned) reportNotFound(services_, editor_texts::edit_title, needle);
  if (!hex()) text_.loadLine(text_.lineStart());
}

}  // namespace dk::editing

/*
 * Keeps the text as one block of bytes and edits one line of it at a time in a separate buffer.
 * loadLine() copies a line out, insertInLine() and eraseInLine() change the copy, and storeLine()
 * fits the result back between line_start_ and loaded_end_. There is no table of lines: their
 * starts are found by scanning for break pairs.
 */
#include "dk/viewers/editor_text.h"

#include <algorithm>
#include <cstring>

namespace dk {

namespace {

bool isBreakByte(std::uint8_t b) { return b == '\r' || b == '\n'; }

}  // namespace

void EditorText::assign(std::span<const std::uint8_t> bytes) {
  text_.assign(bytes.begin(), bytes.end());
  modified = false;
  loadLine(0);
}

// line_start_ and loaded_end_ are not moved here, so a line has to be loaded again before the next
// line edit.
bool EditorText::insertIntoText(std::size_t offset, std::span<const std::uint8_t> bytes) {
  if (text_.size() + bytes.size() > capacity_) return false;
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin(), bytes.end());
  modified = true;
  return true;
}

bool EditorText::appendByte(std::uint8_t value) {
  if (text_.size() >= capacity_) return false;
  text_.push_back(value);
  modified = true;
  return true;
}

void EditorText::removeLastByte() {
  if (text_.empty()) return;
  text_.pop_back();
  modified = true;
}

// Jumps from one CR or LF to the next and stops at the first that begins a pair; a lone one is
// part of the line. In ab CR c CR LF the CR at 2 is passed over and 4 is returned.
std::size_t EditorText::lineEnd(std::size_t start) const {
  const std::size_t n = text_.size();
  const std::uint8_t* t = text_.data();
  for (std::size_t i = start; i + 1 < n;) {
    const void* hit = std::memchr(t + i, '\r', n - i);
    const void* lf = std::memchr(t + i, '\n', n - i);
    if (hit == nullptr || (lf != nullptr && lf < hit)) hit = lf;
    if (hit == nullptr) return n;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - t);
    if (i + 1 < n && isLineBreakPair(t[i], t[i + 1])) return i;
    ++i;
  }
  return n;
}

std::optional<std::size_t> EditorText::nextLine(std::size_t start) const {
  const std::size_t end = lineEnd(start);
  if (end >= text_.size()) return std::nullopt;
  // Text that ends in a break has one more, empty line: for ab CR LF it starts at 4, the text's
  // length.
  return end + 2;
}

std::size_t EditorText::previousLine(std::size_t start) const {
  // The pair that ends the line before lies at start - 2. A byte that is
  // neither CR nor LF is never half of a pair, so pairs are found anew from
  // the first byte of a run of CR and LF bytes.
  const std::size_t limit = start - 2;
  std::size_t upto = limit;
  for (;;) {
    std::size_t k = upto;
    while (k > 0 && !isBreakByte(text_[k - 1])) --k;
    if (k == 0) return 0;
    std::size_t r = k - 1;
    while (r > 0 && isBreakByte(text_[r - 1])) --r;
    std::size_t run_end = k;
    while (run_end < limit && isBreakByte(text_[run_end])) ++run_end;
    std::optional<std::size_t> last;
    for (std::size_t i = r; i + 1 < run_end;) {
      if (isLineBreakPair(text_[i], text_[i + 1])) {
        last = i + 2;
        i += 2;
      } else {
        ++i;
      }
    }
    if (last) return *last;
    // This run held lone CR or LF bytes but no pair, so the search goes on before it.
    upto = r;
  }
}

EditorText::LinePlace EditorText::lineHolding(std::size_t offset) const {
  LinePlace place;
  for (;;) {
    auto next = nextLine(place.start);
    // An offset inside a break pair belongs to the line which that pair ends.
    if (!next || *next > offset) return place;
    place.start = *next;
    ++place.number;
  }
}

void EditorText::loadLine(std::size_t start) {
  line_start_ = std::min(start, text_.size());
  const std::size_t end = lineEnd(line_start_);
  line_length_ = std::min(end - line_start_, line_load_maximum);
  // Of a line of 5,000 bytes 3,900 are loaded and complete_ is false; loaded_end_ then lies inside
  // the line.
  complete_ = line_length_ == end - line_start_;
  std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(line_start_), line_length_, line_.begin());
  loaded_end_ = line_start_ + line_length_;
  // Edits that were not stored before this call are lost.
  changed_ = false;
}

bool EditorText::storeLine() {
  if (!changed_) return true;
  const std::size_t old_length = loaded_end_ - line_start_;
  bool fitted = true;
  auto at = text_.begin() + static_cast<std::ptrdiff_t>(line_start_);
  if (line_length_ < old_length) {
    text_.erase(at, at + static_cast<std::ptrdiff_t>(old_length - line_length_));
  } else if (line_length_ > old_length) {
    std::size_t grow = line_length_ - old_length;
    if (text_.size() + grow > capacity_) {
      fitted = false;
      // With 3 bytes free, a line grown from 10 to 14 bytes is cut to 13. The comparison keeps the
      // subtraction from wrapping, since assign() accepts text beyond the capacity.
      grow = capacity_ > text_.size() ? capacity_ - text_.size() : 0;
      line_length_ = old_length + grow;
    }
    text_.insert(at + static_cast<std::ptrdiff_t>(old_length), grow, 0);
  }
  // The insert may have moved the block, so the position is worked out again instead of using
  // `at`.
  std::copy_n(line_.begin(), line_length_, text_.begin() + static_cast<std::ptrdiff_t>(line_start_));
  loaded_end_ = line_start_ + line_length_;
  changed_ = false;
  modified = true;
  return fitted;
}

bool EditorText::insertInLine(std::size_t at, std::span<const std::uint8_t> bytes) {
  // The buffer holds 100 bytes more than loadLine() fills, which leaves room to type in a partly
  // loaded line.
  if (line_length_ + bytes.size() > line_buffer_size) return false;
  std::copy_backward(line_.begin() + static_cast<std::ptrdiff_t>(at), line_.begin() + static_cast<std::ptrdiff_t>(line_length_),
                     line_.begin() + static_cast<std::ptrdiff_t>(line_length_ + bytes.size()));
  std::copy(bytes.begin(), bytes.end(), line_.begin() + static_cast<std::ptrdiff_t>(at));
  line_length_ += bytes.size();
  changed_ = true;
  modified = true;
  return true;
}

void EditorText::eraseInLine(std::size_t at, std::size_t count) {
  // With 10 bytes in the line, erasing 5 at 8 removes 2; at or past the end nothing is removed and
  // no flag is set.
  count = std::min(count, line_length_ - std::min(at, line_length_));
  if (count == 0) return;
  std::copy(line_.begin() + static_cast<std::ptrdiff_t>(at + count), line_.begin() + static_cast<std::ptrdiff_t>(line_length_),
            line_.begin() + static_cast<std::ptrdiff_t>(at));
  line_length_ -= count;
  changed_ = true;
  modified = true;
}

}  // namespace dk

/*
 * Pages a file through one fixed block and answers where its lines begin. A load or shift fills
 * bytes through the reader; then scan() walks them, storing each line start as a 16-bit word and
 * trimming data_length_ as the table grows down. A shift changes bytes, offsets and table
 * together, so an offset taken before it is stale afterwards. The line queries search the table,
 * which exists only after a first loadAt() or loadTail().
 */
#include "dk/viewers/view_buffer.h"

#include <algorithm>
#include <cstring>

namespace dk {

ViewBuffer::ViewBuffer(std::span<std::uint8_t> storage, std::uint64_t fileSize, Reader reader)
    : size_(static_cast<std::uint32_t>(std::min<std::size_t>(storage.size(), view_buffer_maximum) & ~std::size_t{15})),
      file_size_(fileSize),
      reader_(std::move(reader)) {
  bytes_ = storage.first(size_);
  table_bottom_ = size_;
}

std::uint16_t ViewBuffer::word(std::uint32_t offset) const {
  return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

void ViewBuffer::setWord(std::uint32_t offset, std::uint16_t value) {
  bytes_[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t ViewBuffer::entry(std::uint32_t index) const { return word(slot(index)); }

// Entry 0 counts as a logical start even in mid-line, which is what ends the backward walks over
// the table.
bool ViewBuffer::isLogicalStart(std::uint32_t index) const {
  if (index == 0) return true;
  const std::uint32_t e = entry(index);
  return e >= 2 && isLineBreakPair(bytes_[e - 2], bytes_[e - 1]);
}

void ViewBuffer::fill(std::uint32_t from, std::uint32_t length, std::uint64_t filePosition) {
  std::fill_n(bytes_.begin() + from, length, std::uint8_t{0});
  const std::uint64_t left = filePosition < file_size_ ? file_size_ - filePosition : 0;
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, left));
  if (count != 0 && reader_) reader_(filePosition, bytes_.subspan(from, count));
}

void ViewBuffer::buildTable() { scan(0, size_, true); }

void ViewBuffer::buildFrom(std::uint32_t position) { scan(word(position), position, false); }

// Each pass claims the word below the table, then walks one row up to a line-break pair or 80
// columns, where a tab at column 3 jumps to 8. A pair at the data's end still starts an empty last
// line. An entry can land past the data: with position 1002 and p 1001 the new word sits at 1000
// and cuts the data to 1000.
void ViewBuffer::scan(std::uint32_t p, std::uint32_t position, bool store) {
  std::uint32_t end = data_length_;
  for (;;) {
    if (store) {
      if (p >= position) {
        end = position;
        break;
      }
      position -= 2;
      setWord(position, static_cast<std::uint16_t>(p));
      end = std::min(end, position);
    }
    store = true;
    int column = 0;
    bool next_line = false;
    while (p < end) {
      if (p + 1 < end && isLineBreakPair(bytes_[p], bytes_[p + 1])) {
        p += 2;
        next_line = true;
        break;
      }
      column = bytes_[p] == '\t' ? (column | 7) + 1 : column + 1;
      ++p;
      if (column < display_line_columns) continue;
      // A full row: a pair right behind it ends this line, else a new row begins.
      if (p + 1 < end && isLineBreakPair(bytes_[p], bytes_[p + 1])) continue;
      if (p < end) next_line = true;
      break;
    }
    if (!next_line) break;
  }
  data_length_ = end;
  table_bottom_ = position;
}

void ViewBuffer::loadAt(std::uint64_t position) {
  buffer_file_offset_ = std::min(position, file_size_);
  data_length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(size_, file_size_ - buffer_file_offset_));
  top_offset_ = 0;
  fill(0, size_, buffer_file_offset_);
  buildTable();
}

void ViewBuffer::loadTail() {
  // Less than half the buffer is loaded: each line before the last takes at least two bytes and
  // its entry two more, so the table cannot cut off the file's end. With a 65,504-byte buffer and
  // a 100,005-byte file, 32,736 + 5 = 32,741 bytes load from position 67,264.
  std::uint64_t length = size_ / 2 - 16 + file_size_ % 16;
  length = std::min(length, file_size_);
  buffer_file_offset_ = file_size_ - length;
  data_length_ = static_cast<std::uint32_t>(length);
  top_offset_ = 0;
  fill(0, data_length_, buffer_file_offset_);
  buildTable();
}

void ViewBuffer::forwardShift() {
  const std::uint32_t d = size_ / 2;
  buffer_file_offset_ += d;
  top_offset_ = top_offset_ >= d ? top_offset_ - d : 0;
  const std::uint32_t count = entryCount();
  std::uint32_t kept = 1;
  setWord(slot(0), 0);
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::uint16_t e = entry(i);
    // kept never passes i, so no entry is overwritten before it is read. An entry equal to d is
    // dropped because entry 0 already stands for it.
    if (e > d) setWord(slot(kept++), static_cast<std::uint16_t>(e - d));
  }
  table_bottom_ = slot(kept - 1);
  const std::uint32_t moved = data_length_ > d ? data_length_ - d : 0;
  std::memmove(bytes_.data(), bytes_.data() + d, moved);
  fill(moved, table_bottom_ - moved, buffer_file_offset_ + moved);
  const std::uint64_t left = buffer_file_offset_ < file_size_ ? file_size_ - buffer_file_offset_ : 0;
  data_length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(table_bottom_, left));
  // The last kept row may have been cut short by the old data end, so it is laid out again from
  // its start.
  buildFrom(table_bottom_);
}

void ViewBuffer::backwardShift() {
  const auto d = static_cast<std::uint32_t>(std::min<std::uint64_t>(size_ / 2, buffer_file_offset_));
  if (d == 0) return;
  // The new window can begin in mid-line and put its rows out of step with the old ones, so the
  // old second row's start serves as anchor: entry 1 at 80 and d 32,752 give 32,832. If the new
  // table misses it, the first entry above it is replaced and the rest rebuilt.
  const std::uint32_t anchor = (entryCount() > 1 ? entry(1) : 0) + d;
  buffer_file_offset_ -= d;
  top_offset_ += d;
  data_length_ = std::min(data_length_ + d, size_);
  std::memmove(bytes_.data() + d, bytes_.data(), size_ - d);
  fill(0, d, buffer_file_offset_);
  buildTable();
  const std::uint32_t count = entryCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint16_t e = entry(i);
    if (e == anchor) return;
    if (e > anchor) {
      setWord(slot(i), static_cast<std::uint16_t>(anchor));
      buildFrom(slot(i));
      return;
    }
  }
}

std::uint32_t ViewBuffer::entryAtOrBelow(std::uint32_t p) const {
  // Entries rise from index 0; find the last one not above p.
  std::uint32_t low = 0;
  std::uint32_t high = entryCount();
  // Entry 0 is 0, so low stays at or below p, while high is past the table or above p.
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (entry(middle) <= p)
      low = middle;
    else
      high = middle;
  }
  return low;
}

std::uint32_t ViewBuffer::logicalEntryAtOrBelow(std::uint32_t p) const {
  std::uint32_t i = entryAtOrBelow(p);
  while (!isLogicalStart(i)) --i;
  return i;
}

std::optional<std::uint32_t> ViewBuffer::nextLine(std::uint32_t p, LineMode mode) const {
  if (mode == LineMode::hex) {
    const std::uint32_t q = (p & ~15U) + 16;
    if (q < data_length_) return q;
    return std::nullopt;
  }
  const std::uint32_t count = entryCount();
  std::uint32_t i = entryAtOrBelow(p) + 1;
  if (mode == LineMode::unwrapped)
    while (i < count && !isLogicalStart(i)) ++i;
  if (i >= count) return std::nullopt;
  const std::uint32_t e = entry(i);
  // An entry equal to data_length_ is the empty line after a final pair; one beyond it remains
  // where the table cut the data.
  if (e > data_length_) return std::nullopt;
  return e;
}

std::optional<std::uint32_t> ViewBuffer::previousLine(std::uint32_t p, LineMode mode) const {
  if (mode == LineMode::hex) {
    const std::uint32_t t = p & ~15U;
    if (t == 0) return std::nullopt;
    return t - 16;
  }
  if (mode == LineMode::wrapped) {
    const std::uint32_t i = entryAtOrBelow(p);
    if (i == 0) return std::nullopt;
    return entry(i - 1);
  }
  const std::uint32_t i = logicalEntryAtOrBelow(p);
  if (i == 0) return std::nullopt;
  std::uint32_t j = i - 1;
  while (!isLogicalStart(j)) --j;
  return entry(j);
}

std::uint32_t ViewBuffer::lineStart(std::uint32_t p, LineMode mode) const {
  switch (mode) {
    case LineMode::hex: return p & ~15U;
    case LineMode::wrapped: return entry(entryAtOrBelow(p));
    case LineMode::unwrapped: return entry(logicalEntryAtOrBelow(p));
  }
  return 0;
}

std::uint32_t ViewBuffer::lastLine(LineMode mode) const {
  // Less one, so that 32 bytes of data give row 16 and not an empty row 32.
  if (mode == LineMode::hex) return data_length_ == 0 ? 0 : (data_length_ - 1) & ~15U;
  return lineStart(data_length_, mode);
}

}  // namespace dk

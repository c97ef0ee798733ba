#pragma once
// The view buffer: one block of at most 65,504 bytes holding a window of the
// file from its bottom up and the line-start table from its top down. The
// two never meet: building the table cuts the data back to the table's
// lowest word. The buffer slides over the file by half its size or is
// reloaded at a chosen place; file positions are 64-bit, so files larger
// than 4 GiB are paged to their real end.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace dk {

inline constexpr std::uint32_t view_buffer_maximum = 65504;
inline constexpr std::uint32_t view_buffer_minimum = 4096;
inline constexpr int display_line_columns = 80;

[[nodiscard]] constexpr bool isLineBreakPair(std::uint8_t a, std::uint8_t b) {
  return (a == '\r' && b == '\n') || (a == '\n' && b == '\r');
}

// How lines are counted: the table's wrapped display lines, its logical
// lines (unwrapped), or rows of 16 bytes.
enum class LineMode : std::uint8_t { wrapped, unwrapped, hex };

class ViewBuffer {
 public:
  // Fills `into` from file position `position`; the buffer is zero-filled
  // before, so what is not read stays zero.
  using Reader = std::function<void(std::uint64_t position, std::span<std::uint8_t> into)>;

  // `storage` is truncated to a multiple of 16 bytes and to 65,504 bytes.
  ViewBuffer(std::span<std::uint8_t> storage, std::uint64_t fileSize, Reader reader);

  [[nodiscard]] std::uint32_t size() const { return size_; }
  [[nodiscard]] std::uint64_t fileSize() const { return file_size_; }
  [[nodiscard]] std::uint64_t bufferFileOffset() const { return buffer_file_offset_; }
  [[nodiscard]] std::uint32_t dataLength() const { return data_length_; }
  [[nodiscard]] std::uint32_t tableBottom() const { return table_bottom_; }
  [[nodiscard]] std::uint32_t topOffset() const { return top_offset_; }
  void setTopOffset(std::uint32_t offset) { top_offset_ = offset; }
  [[nodiscard]] std::span<const std::uint8_t> data() const { return bytes_.first(data_length_); }
  [[nodiscard]] std::uint8_t byteAt(std::uint32_t offset) const { return bytes_[offset]; }
  // Whether the data reaches the end of the file.
  [[nodiscard]] bool containsEnd() const { return buffer_file_offset_ + data_length_ >= file_size_; }

  // The line-start table: entry 0 is the first line.
  [[nodiscard]] std::uint32_t entryCount() const { return (size_ - table_bottom_) / 2; }
  [[nodiscard]] std::uint16_t entry(std::uint32_t index) const;
  // Entry 0, or an entry whose two preceding bytes are a line-break pair.
  [[nodiscard]] bool isLogicalStart(std::uint32_t index) const;

  // Loads the buffer at file position `position` (top and table from 0).
  void loadAt(std::uint64_t position);
  // Loads the file's tail of S/2 - 16 + (size mod 16) bytes.
  void loadTail();
  void forwardShift();
  void backwardShift();

  // Line stepping: the start of the next / previous line, nothing when there
  // is none.
  [[nodiscard]] std::optional<std::uint32_t> nextLine(std::uint32_t p, LineMode mode) const;
  [[nodiscard]] std::optional<std::uint32_t> previousLine(std::uint32_t p, LineMode mode) const;
  // The start of the line holding `p`.
  [[nodiscard]] std::uint32_t lineStart(std::uint32_t p, LineMode mode) const;
  // The start of the last line of the data.
  [[nodiscard]] std::uint32_t lastLine(LineMode mode) const;

 private:
  [[nodiscard]] std::uint32_t slot(std::uint32_t index) const { return size_ - 2 - 2 * index; }
  void setWord(std::uint32_t offset, std::uint16_t value);
  [[nodiscard]] std::uint16_t word(std::uint32_t offset) const;
  // Index of the last entry at or below `p`.
  [[nodiscard]] std::uint32_t entryAtOrBelow(std::uint32_t p) const;
  [[nodiscard]] std::uint32_t logicalEntryAtOrBelow(std::uint32_t p) const;
  void buildTable();
  // Builds on from the entry stored in the word at `position`.
  void buildFrom(std::uint32_t position);
  // Lays out lines from line start `p`, storing it below `position` first
  // when `store` is set.
  void scan(std::uint32_t p, std::uint32_t position, bool store);
  void fill(std::uint32_t from, std::uint32_t length, std::uint64_t filePosition);

  std::span<std::uint8_t> bytes_;
  std::uint32_t size_ = 0;
  std::uint64_t file_size_ = 0;
  Reader reader_;
  std::uint64_t buffer_file_offset_ = 0;
  std::uint32_t data_length_ = 0;
  std::uint32_t table_bottom_ = 0;
  std::uint32_t top_offset_ = 0;
};

}  // namespace dk

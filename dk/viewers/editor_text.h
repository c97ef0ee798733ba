#pragma once
// The editor's text: the whole file in one block of at most W bytes, and
// the current line in a separate 4,000-byte line buffer that is written
// back into the text when the line is stored. A line longer than 3,900
// bytes is partial: only its first 3,900 bytes are loaded, and storing it
// replaces only those.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dk/viewers/view_buffer.h"

namespace dk {

inline constexpr std::size_t line_buffer_size = 4000;
inline constexpr std::size_t line_load_maximum = 3900;

class EditorText {
 public:
  explicit EditorText(std::size_t capacity) : capacity_(capacity) {}

  // --- The whole text ---------------------------------------------------
  void assign(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return text_; }
  [[nodiscard]] std::size_t length() const { return text_.size(); }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  // Inserts `bytes` at `offset` of the text (the line is stored first by
  // the caller); false when it does not fit.
  bool insertIntoText(std::size_t offset, std::span<const std::uint8_t> bytes);
  // Hex mode: replaces or appends one byte; false when appending does not fit.
  void putByte(std::size_t offset, std::uint8_t value) { text_.at(offset) = value; }
  bool appendByte(std::uint8_t value);
  void removeLastByte();

  // --- Lines ------------------------------------------------------------
  // Where the line starting at `start` ends (before its line-break pair).
  [[nodiscard]] std::size_t lineEnd(std::size_t start) const;
  // The start of the line after the one starting at `start`; none for the last line.
  [[nodiscard]] std::optional<std::size_t> nextLine(std::size_t start) const;
  // The start of the line before the one starting at `start` (> 0).
  [[nodiscard]] std::size_t previousLine(std::size_t start) const;
  // The start and number of the line holding `offset`, stepping from the start.
  struct LinePlace {
    std::size_t start = 0;
    std::size_t number = 0;
  };
  [[nodiscard]] LinePlace lineHolding(std::size_t offset) const;

  // --- The current line -------------------------------------------------
  void loadLine(std::size_t start);
  // Writes a changed line back; false when the text could not grow enough
  // (the end of the line that did not fit was dropped). Sets `modified`.
  bool storeLine();
  [[nodiscard]] std::size_t lineStart() const { return line_start_; }
  // Where the loaded part of the line ends in the text.
  [[nodiscard]] std::size_t loadedEnd() const { return loaded_end_; }
  [[nodiscard]] std::span<const std::uint8_t> line() const { return {line_.data(), line_length_}; }
  [[nodiscard]] std::size_t lineLength() const { return line_length_; }
  [[nodiscard]] bool lineComplete() const { return complete_; }
  [[nodiscard]] bool lineChanged() const { return changed_; }
  // The line buffer's edits; false when the line buffer is full.
  bool insertInLine(std::size_t at, std::span<const std::uint8_t> bytes);
  void eraseInLine(std::size_t at, std::size_t count);
  // Free space as the status line shows it.
  [[nodiscard]] std::int64_t freeSpace() const {
    return static_cast<std::int64_t>(capacity_) - static_cast<std::int64_t>(text_.size()) +
           static_cast<std::int64_t>(loaded_end_ - line_start_) - static_cast<std::int64_t>(line_length_);
  }

  bool modified = false;

 private:
  std::size_t capacity_;
  std::vector<std::uint8_t> text_;
  std::array<std::uint8_t, line_buffer_size> line_{};
  std::size_t line_length_ = 0;
  std::size_t line_start_ = 0;
  std::size_t loaded_end_ = 0;
  bool changed_ = false;
  bool complete_ = true;
};

}  // namespace dk

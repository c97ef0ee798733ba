#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "novipar/console.h"

namespace novipar {

enum class RecordKind : std::uint8_t { none = 0, vendor = 1, returnString = 2, device = 3 };

enum class RecordStatus : std::uint8_t {
  record,       // one record was read
  endOfFile,    // end of the file, or the file could not be opened
  syntaxError,  // the message is written; the run ends with exit code 253
};

// Reads map-file records one at a time. One tokenizer serves every map file of a run in
// turn: it opens the named file on the first call, keeps its current line, and closes
// the file at its end.
class MapTokenizer {
 public:
  static constexpr std::size_t lineBufferSize = 512;

  explicit MapTokenizer(Console console) : console_(console) {}

  // kind: on the way in the kind of the previous record of this file (none at the start),
  // which decides whether a bare ID is a device record; on the way out the record read
  // (none at the end of the file). text is empty when the record has no string; it
  // points into the line buffer and stays valid until the next call.
  [[nodiscard]] RecordStatus nextMapRecord(const std::string& fileName, RecordKind& kind,
                                           std::uint16_t& id, std::string_view& text);

  // Line number of the current line, counted from 1 for the first line read of the file.
  [[nodiscard]] unsigned lineNumber() const { return lineNumber_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  [[nodiscard]] bool readLine();
  void skipBlanks();
  [[nodiscard]] bool atEndOfLine() const { return !position_ || *position_ >= length_; }
  [[nodiscard]] std::string_view restOfLine() const;
  [[nodiscard]] std::optional<std::size_t> find(char wanted, std::size_t from) const;
  [[nodiscard]] std::uint16_t readHexId();

  [[nodiscard]] RecordStatus readVendor(const std::string& fileName, std::uint16_t& id,
                                        std::string_view& text);
  [[nodiscard]] RecordStatus readReturn(const std::string& fileName, std::string_view& text);
  [[nodiscard]] RecordStatus readDeviceValue(const std::string& fileName, std::uint16_t& id,
                                             std::string_view& text);
  [[nodiscard]] bool moveBehindEquals();
  // The string between the double quote at the position and the next one;
  // a missing closing quote is reported with the rest of the line between
  // `left` and `right`.
  [[nodiscard]] RecordStatus readQuoted(const std::string& fileName, std::string_view& text, char left,
                                        char right);
  [[nodiscard]] RecordStatus fail(const std::string& message);

  Console console_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::array<char, lineBufferSize> line_{};
  std::size_t length_ = 0;
  std::optional<std::size_t> position_;
  unsigned lineNumber_ = 0;
};

}  // namespace novipar

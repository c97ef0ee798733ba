#include "novipar/map_tokenizer.h"

#include <sys/stat.h>

#include "novipar/text_format.h"

namespace novipar {
namespace {

// The blanks of the C locale's isspace.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<std::uint8_t> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

bool isInvalidId(std::uint16_t id) { return id == 0 || id == 0xFFFF; }

// Linux opens a directory for reading, which DOS refuses; it is no map file either.
bool isDirectory(std::FILE* file) {
  struct stat status {};
  return ::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

RecordStatus MapTokenizer::nextMapRecord(const std::string& fileName, RecordKind& kind,
                                         std::uint16_t& id, std::string_view& text) {
  text = {};
  if (!file_) {
    file_.reset(std::fopen(fileName.c_str(), "r"));
    if (file_ && isDirectory(file_.get())) file_.reset();
    if (!file_) {
      console_.err << formatText("Error opening \"%s\" in read mode\n", fileName.c_str());
      return RecordStatus::endOfFile;
    }
    lineNumber_ = 0;
    position_.reset();
  }
  for (;;) {
    while (atEndOfLine()) {
      if (!readLine()) {
        file_.reset();
        position_.reset();
        kind = RecordKind::none;
        return RecordStatus::endOfFile;
      }
    }
    skipBlanks();
    if (!atEndOfLine()) break;
  }

  const std::string_view rest = restOfLine();
  if (rest.starts_with("ven")) {
    kind = RecordKind::vendor;
    return readVendor(fileName, id, text);
  }
  if (rest.starts_with("ret")) {
    kind = RecordKind::returnString;
    return readReturn(fileName, text);
  }
  if (rest.starts_with("dev")) {
    if (!moveBehindEquals()) {
      return fail(formatText("file %s, line %u expected '=' after 'dev'\n", fileName.c_str(),
                             lineNumber_));
    }
    kind = RecordKind::device;
    return readDeviceValue(fileName, id, text);
  }
  if (kind == RecordKind::device) return readDeviceValue(fileName, id, text);
  return fail(formatText("file %s, line %u syntax error at '%s'\n", fileName.c_str(), lineNumber_,
                         std::string(rest).c_str()));
}

// Reads the next line of at most 511 characters, as fgets does with the 512-byte buffer:
// a longer line arrives in several pieces, each counted as a line. The line ends at its
// line feed; a NUL byte ends the text early, as it ends a C string.
bool MapTokenizer::readLine() {
  std::size_t count = 0;
  bool sawNul = false;
  length_ = 0;
  while (count < lineBufferSize - 1) {
    const int c = std::getc(file_.get());
    if (c == EOF) break;
    const char character = static_cast<char>(c);
    line_[count++] = character;
    if (character == '\n') break;
    if (character == '\0') sawNul = true;
    if (!sawNul) length_ = count;
  }
  if (count == 0) return false;
  ++lineNumber_;
  position_ = 0;
  skipBlanks();
  if (atEndOfLine() || line_[*position_] == ';') {
    position_.reset();
  } else {
    position_ = 0;
  }
  return true;
}

void MapTokenizer::skipBlanks() {
  while (position_ && *position_ < length_ && isBlank(line_[*position_])) ++*position_;
}

std::string_view MapTokenizer::restOfLine() const {
  if (atEndOfLine()) return {};
  return {line_.data() + *position_, length_ - *position_};
}

std::optional<std::size_t> MapTokenizer::find(char wanted, std::size_t from) const {
  for (std::size_t i = from; i < length_; ++i) {
    if (line_[i] == wanted) return i;
  }
  return std::nullopt;
}

// The value of a record begins behind the first "=" on the rest of the line; whatever
// stands between the keyword and it is skipped, and so are blanks after it.
bool MapTokenizer::moveBehindEquals() {
  const auto equals = find('=', *position_ + 3);
  if (!equals) return false;
  position_ = *equals + 1;
  skipBlanks();
  return true;
}

// The longest run of hex digits, accumulated in 16 bits: extra leading digits wrap away.
std::uint16_t MapTokenizer::readHexId() {
  std::uint16_t value = 0;
  while (*position_ < length_) {
    const auto digit = hexDigitValue(line_[*position_]);
    if (!digit) break;
    value = static_cast<std::uint16_t>((value << 4) | *digit);
    ++*position_;
  }
  return value;
}

RecordStatus MapTokenizer::readVendor(const std::string& fileName, std::uint16_t& id,
                                      std::string_view& text) {
  if (!moveBehindEquals()) {
    return fail(formatText("file %s, line %u expected '=' after 'ven'\n", fileName.c_str(),
                           lineNumber_));
  }
  id = readHexId();
  if (isInvalidId(id)) {
    return fail(formatText("file %s, line %u invalid ID %Xh\n", fileName.c_str(), lineNumber_,
                           unsigned{id}));
  }
  skipBlanks();
  if (*position_ < length_ && line_[*position_] == '"') {
    const auto closing = find('"', *position_ + 1);
    if (!closing) {
      return fail(
          formatText("file %s, line %u unterminated string\n", fileName.c_str(), lineNumber_));
    }
    text = {line_.data() + *position_ + 1, *closing - *position_ - 1};
    position_ = *closing + 1;
  }
  return RecordStatus::record;
}

RecordStatus MapTokenizer::readReturn(const std::string& fileName, std::string_view& text) {
  if (!moveBehindEquals()) {
    return fail(formatText("file %s, line %u expected '=' after 'ret'\n", fileName.c_str(),
                           lineNumber_));
  }
  if (*position_ >= length_ || line_[*position_] != '"') {
    return fail(formatText("file %s, line %u expected start of string, not '%s'\n",
                           fileName.c_str(), lineNumber_, std::string(restOfLine()).c_str()));
  }
  return readQuoted(fileName, text, '{', '}');
}

// The ID and optional string of a device record, after "dev ... =" or as a bare ID
// directly after another device record.
RecordStatus MapTokenizer::readDeviceValue(const std::string& fileName, std::uint16_t& id,
                                           std::string_view& text) {
  id = readHexId();
  if (isInvalidId(id)) {
    return fail(formatText("file %s, line %u invalid ID %Xh\n", fileName.c_str(), lineNumber_,
                           unsigned{id}));
  }
  skipBlanks();
  if (*position_ < length_ && line_[*position_] == '"') return readQuoted(fileName, text, '\'', '\'');
  return RecordStatus::record;
}

RecordStatus MapTokenizer::readQuoted(const std::string& fileName, std::string_view& text, char left,
                                      char right) {
  const std::size_t opening = *position_;
  const auto closing = find('"', opening + 1);
  if (!closing) {
    const std::string after(line_.data() + opening + 1, length_ - opening - 1);
    return fail(formatText("file %s, line %u unterminated string %c%s%c\n", fileName.c_str(), lineNumber_,
                           left, after.c_str(), right));
  }
  text = {line_.data() + opening + 1, *closing - opening - 1};
  position_ = *closing + 1;
  return RecordStatus::record;
}

RecordStatus MapTokenizer::fail(const std::string& message) {
  console_.err << message;
  return RecordStatus::syntaxError;
}

}  // namespace novipar

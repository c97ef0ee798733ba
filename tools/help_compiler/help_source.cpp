/*
 * Turns help source text into the bytes of a help file in two steps. parse goes through the text
 * line by line, collects topics by number and gathers problems instead of stopping at the first,
 * with displayWidth checking markup and measuring width. build then makes one block of
 * zero-terminated strings per topic, works out where each page will start, and writes the head,
 * the index page and the topic pages in that order. It does not check numbers or markup again, so
 * it should get the source of a parse without problems.
 */
#include "tools/help_compiler/help_source.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cstring>
#include <map>

#include "dk/viewers/help_file_format.h"

namespace dk::help_source {
namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes a decimal number and the blanks around it off the front of `rest`: " 3 Internal viewer"
// gives 3 and leaves "Internal viewer". Without a number, or with one too large for an int, the
// result is empty, and `rest` may already have lost some characters.
std::optional<int> number(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc{} || end == rest.data()) return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  // The number must end at a blank or at the end of the text, so "3rd" is refused and not read as
  // 3.
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return value;
}

// Low byte first whatever the host's byte order: 0x0198 becomes 98 01.
void append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  append16(out, static_cast<std::uint16_t>(v));
  append16(out, static_cast<std::uint16_t>(v >> 16));
}

std::vector<std::uint8_t> pageHeader(std::uint16_t kind, std::size_t length, std::size_t count, std::uint16_t entry,
                                     std::uint32_t indexOffset) {
  std::vector<std::uint8_t> h;
  append16(h, kind);
  append16(h, static_cast<std::uint16_t>(length));
  append16(h, static_cast<std::uint16_t>(count));
  append16(h, 0);
  append16(h, entry);
  append32(h, indexOffset);
  // The fields above take 14 bytes; the rest of the header is filled with zeros. A struct smaller
  // than that would cut off the index offset.
  h.resize(sizeof(HelpPageHeader), 0);
  return h;
}

void appendString(std::vector<std::uint8_t>& block, std::string_view s) {
  block.insert(block.end(), s.begin(), s.end());
  block.push_back(0);
}

void appendScrambled(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) out.push_back(b ^ help_scramble_byte);
}

}  // namespace

// Counts cells, not characters, and returns -1 at the first fault, with the reason in `problem`
// unless that is null. For example "^bA^^" is 2 wide: ^b takes no cell, A takes one and ^^ shows
// one caret.
int displayWidth(std::string_view text, std::string* problem) {
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7E) {
      if (problem) *problem = c == '\t' ? "a tab character (use blanks)" : "a character outside printable ASCII (write it as ^Ahh)";
      return -1;
    }
    if (c != '^') {
      ++width;
      continue;
    }
    if (i + 1 >= text.size()) {
      if (problem) *problem = "a lone ^ at the end of the line (write ^^ for a caret)";
      return -1;
    }
    // Setting bit 20h lets markup letters come in either case. It also turns a caret into a tilde,
    // which is why the next test looks at the unchanged character.
    const char m = static_cast<char>(text[++i] | 0x20);
    if (text[i] == '^') {
      ++width;
    } else if (m == 'a' || m == 'c') {
      // `i` stands on the markup letter here, so both digits must lie within the text before they
      // are read.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
        if (problem) *problem = std::string("^") + text[i] + " needs two hexadecimal digits";
        return -1;
      }
      // Skips the digits so that they are not counted as text. ^A with its digits takes one cell,
      // ^C with its digits none.
      i += 2;
      if (m == 'a') ++width;
    } else if (m == 'v' || m == 'w' || m == 'i') {
      // The argument insertions insert nothing in help texts.
    } else if (m != 'n' && m != 'r' && m != 'b' && m != 'u') {
      if (problem) *problem = std::string("unknown markup ^") + text[i];
      return -1;
    }
  }
  return width;
}

Parsed parse(std::string_view text) {
  Parsed parsed;
  auto problem = [&](int line, std::string message) { parsed.problems.push_back({line, std::move(message)}); };
  // The map puts topics in number order, whatever their order in the source.
  std::map<int, Topic> topics;
  std::map<int, int> topicLine;
  // Points to the topic that receives text lines; null before the first topic and after a refused
  // "@topic" line.
  Topic* current = nullptr;
  int declared = -1;
  int lineNumber = 0;
  auto checkText = [&](int line, std::string_view s, std::string_view what) {
    std::string why;
    const int width = displayWidth(s, &why);
    if (width < 0) problem(line, std::string(what) + ": " + why);
    else if (width > text_width)
      problem(line, std::string(what) + " is " + std::to_string(width) + " cells wide, more than " +
                        std::to_string(text_width));
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Trimming also removes the CR of a CR LF line end and makes a line of blanks count as empty.
    // A last line without a newline is still read, as substr then takes all that is left.
    std::string_view line = trimRight(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.starts_with("#")) continue;
    // Must be tested before "@topic", which is a prefix of it and would match these lines too.
    if (line.starts_with("@topics")) {
      std::string_view rest = line.substr(7);
      auto n = number(rest);
      if (!n || !rest.empty() || *n < 1 || *n > 254) problem(lineNumber, "\"@topics\" needs a count from 1 to 254");
      else if (declared >= 0) problem(lineNumber, "\"@topics\" given twice");
      else declared = *n;
      continue;
    }
    if (line.starts_with("@topic")) {
      std::string_view rest = line.substr(6);
      auto n = number(rest);
      // Cleared before the checks, so that text after a refused topic is not added to the topic
      // before it.
      current = nullptr;
      if (!n || *n < 1 || *n > 254) {
        problem(lineNumber, "\"@topic\" needs a topic number from 1 to 254 and a title");
        continue;
      }
      if (rest.empty()) {
        problem(lineNumber, "topic " + std::to_string(*n) + " has no title");
        continue;
      }
      if (topics.contains(*n)) {
        problem(lineNumber, "topic " + std::to_string(*n) + " is given twice (first on line " +
                                std::to_string(topicLine[*n]) + ")");
        continue;
      }
      checkText(lineNumber, rest, "the title");
      // The entry is created only after the number and title have been accepted, so a refused line
      // leaves no empty topic behind. A title that is too wide is reported but still kept.
      current = &topics[*n];
      current->number = *n;
      current->title = std::string(rest);
      topicLine[*n] = lineNumber;
      continue;
    }
    if (line.starts_with("@")) {
      problem(lineNumber, "unknown directive \"" + std::string(line.substr(0, line.find(' '))) + "\"");
      continue;
    }
    if (current == nullptr) {
      if (!line.empty()) problem(lineNumber, "text outside a topic");
      continue;
    }
    checkText(lineNumber, line, "the line");
    current->lines.emplace_back(line);
  }
  if (declared < 0) problem(0, "no \"@topics\" count");
  for (auto& [n, topic] : topics) {
    while (!topic.lines.empty() && topic.lines.back().empty()) topic.lines.pop_back();
    if (declared >= 0 && n > declared)
      problem(topicLine[n], "topic " + std::to_string(n) + " is beyond the " + std::to_string(declared) + " topics declared");
  }
  // Without a declared count `declared` is still -1, and the loop reports nothing as missing.
  for (int n = 1; n <= declared; ++n)
    if (!topics.contains(n)) problem(0, "topic " + std::to_string(n) + " is missing");
  for (auto& [n, topic] : topics) parsed.source.topics.push_back(std::move(topic));
  return parsed;
}

std::vector<std::uint8_t> build(const Source& source, std::vector<Problem>& problems) {
  // The text blocks first, so that every offset is known.
  std::vector<std::vector<std::uint8_t>> blocks;
  for (const Topic& topic : source.topics) {
    std::vector<std::uint8_t> block;
    appendString(block, topic.title);
    for (const std::string& line : topic.lines) appendString(block, line);
    if (block.size() >= help_text_limit)
      problems.push_back({0, "topic " + std::to_string(topic.number) + " \"" + topic.title + "\" takes " +
                                 std::to_string(block.size()) + " bytes, the limit is " +
                                 std::to_string(help_text_limit - 1)});
    // The title is stored as the first string of the block, hence one more than the lines; the sum
    // must fit the 16-bit count in the page header.
    if (topic.lines.size() + 1 > 0xFFFF) problems.push_back({0, "topic " + std::to_string(topic.number) + " has too many lines"});
    blocks.push_back(std::move(block));
  }
  const std::size_t count = source.topics.size();
  // Must equal the size of the index built further down, since the page offsets are worked out
  // from it: the fixed entries, then each title with its closing zero.
  std::size_t indexLength = count * help_index_entry_size;
  for (const Topic& topic : source.topics) indexLength += topic.title.size() + 1;
  if (indexLength >= help_text_limit)
    problems.push_back({0, "the index takes " + std::to_string(indexLength) + " bytes, the limit is " +
                               std::to_string(help_text_limit - 1)});
  // Problems already in the list when build is called also stop it here, with an empty result.
  if (!problems.empty()) return {};

  const std::uint32_t indexOffset = help_head_size;
  std::vector<std::uint32_t> offsets;
  // The first topic page follows the index page; each later one starts a header and a block after
  // the one before.
  std::uint32_t at = indexOffset + static_cast<std::uint32_t>(sizeof(HelpPageHeader) + indexLength);
  for (const auto& block : blocks) {
    offsets.push_back(at);
    at += static_cast<std::uint32_t>(sizeof(HelpPageHeader) + block.size());
  }

  // The head itself is not scrambled: the signature is copied as it is, and only the index pointer
  // is XORed.
  std::vector<std::uint8_t> out(help_head_size, 0);
  std::memcpy(out.data() + help_signature_offset, help_signature.data(), help_signature.size());
  std::vector<std::uint8_t> pointer;
  append32(pointer, indexOffset);
  for (std::size_t i = 0; i < pointer.size(); ++i) out[help_index_pointer_offset + i] = pointer[i] ^ help_scramble_byte;

  std::vector<std::uint8_t> index;
  // A number and an offset make 6 bytes; help_index_entry_size has to agree, or the offsets would
  // miss their pages.
  for (std::size_t i = 0; i < count; ++i) {
    append16(index, static_cast<std::uint16_t>(source.topics[i].number));
    append32(index, offsets[i]);
  }
  for (const Topic& topic : source.topics) appendString(index, topic.title);
  appendScrambled(out, pageHeader(0, index.size(), count, 0, help_no_index));
  appendScrambled(out, index);
  // Pages must go out in the order used for the offsets. The header's entry field counts from 0,
  // so the first topic gets 0.
  for (std::size_t i = 0; i < count; ++i) {
    appendScrambled(out, pageHeader(1, blocks[i].size(), source.topics[i].lines.size() + 1,
                                    static_cast<std::uint16_t>(i), indexOffset));
    appendScrambled(out, blocks[i]);
  }
  return out;
}

}  // namespace dk::help_source

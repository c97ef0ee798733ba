#include "dk/viewers/search_pattern.h"

#include <algorithm>
#include <cstring>

namespace dk {

std::string_view searchString(const CarryOverBlock& carryOver) { return carryOver.search_string.text(); }

void storeSearchString(CarryOverBlock& carryOver, std::string_view text) {
  auto& bytes = carryOver.search_string.bytes;
  bytes.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parseHexList(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  while (i < text.size()) {
    int high = hexDigit(text[i]);
    if (high < 0) return std::nullopt;
    ++i;
    int value = high;
    if (i < text.size() && hexDigit(text[i]) >= 0) value = high * 16 + hexDigit(text[i++]);
    bytes.push_back(static_cast<std::uint8_t>(value));
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      skipBlanks();
    }
  }
  return bytes;
}

SearchPatterns compileSearchPattern(std::string_view searchString, bool hexMode, const CaseTable& upper) {
  SearchPatterns patterns;
  for (int c = 0; c < 256; ++c)
    patterns.upper[static_cast<std::size_t>(c)] = upperCase(static_cast<std::uint8_t>(c), upper);
  patterns.text.reserve(searchString.size());
  for (char c : searchString) patterns.text.push_back(patterns.upper[static_cast<std::uint8_t>(c)]);
  if (hexMode)
    if (auto bytes = parseHexList(searchString)) patterns.hex = std::move(*bytes);
  return patterns;
}

void compileSearchPattern(SearchMemory& memory, std::string_view searchString, const CaseTable& upper) {
  memory.patterns = compileSearchPattern(searchString, memory.hex_mode, upper);
}

namespace {

// Finds the next position whose byte may start a match: memchr over the few
// possible first bytes, each remembering where it occurs next.
class Candidates {
 public:
  Candidates(const SearchPatterns& patterns, std::span<const std::uint8_t> range, std::size_t limit)
      : range_(range), limit_(limit) {
    std::array<bool, 256> starts{};
    if (!patterns.text.empty())
      for (int c = 0; c < 256; ++c)
        if (patterns.upper[static_cast<std::size_t>(c)] == patterns.text[0]) starts[static_cast<std::size_t>(c)] = true;
    if (!patterns.hex.empty()) starts[patterns.hex[0]] = true;
    for (int c = 0; c < 256; ++c)
      if (starts[static_cast<std::size_t>(c)]) bytes_.push_back(static_cast<std::uint8_t>(c));
    table_ = starts;
    next_.assign(bytes_.size(), 0);
    seen_.assign(bytes_.size(), false);
  }

  [[nodiscard]] std::size_t from(std::size_t i) {
    if (bytes_.size() > 4) {
      while (i < limit_ && !table_[range_[i]]) ++i;
      return i;
    }
    std::size_t best = limit_;
    for (std::size_t k = 0; k < bytes_.size(); ++k) {
      if (!seen_[k] || (next_[k] < i && next_[k] != limit_)) {
        const void* hit = i < limit_ ? std::memchr(range_.data() + i, bytes_[k], limit_ - i) : nullptr;
        next_[k] = hit == nullptr ? limit_ : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - range_.data());
        seen_[k] = true;
      }
      best = std::min(best, next_[k]);
    }
    return best;
  }

 private:
  std::span<const std::uint8_t> range_;
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
  std::array<bool, 256> table_{};
  std::vector<std::size_t> next_;
  std::vector<bool> seen_;
};

}  // namespace

std::optional<PatternMatch> findPattern(const SearchPatterns& patterns, std::span<const std::uint8_t> range) {
  const std::size_t n = range.size();
  const std::size_t text_length = patterns.text.size();
  const std::size_t hex_length = patterns.hex.size();
  const std::size_t text_limit = text_length != 0 && text_length <= n ? n - text_length + 1 : 0;
  const std::size_t hex_limit = hex_length != 0 && hex_length <= n ? n - hex_length + 1 : 0;
  const std::size_t limit = std::max(text_limit, hex_limit);
  if (limit == 0) return std::nullopt;
  Candidates candidates(patterns, range, limit);
  for (std::size_t i = candidates.from(0); i < limit; i = candidates.from(i + 1)) {
    if (i < text_limit) {
      std::size_t k = 0;
      while (k < text_length && patterns.upper[range[i + k]] == patterns.text[k]) ++k;
      if (k == text_length) return PatternMatch{i + text_length, MatchKind::text};
    }
    if (i < hex_limit && std::memcmp(range.data() + i, patterns.hex.data(), hex_length) == 0)
      return PatternMatch{i + hex_length, MatchKind::hex};
  }
  return std::nullopt;
}

}  // namespace dk

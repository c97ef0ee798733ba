/*
 * Finds the first place in a range of bytes where a text, compared through the case table, or a
 * list of hex bytes matches. compileSearchPattern prepares both patterns from one search string,
 * and findPattern looks for them in a single pass, so the earlier match wins. With SSE2 it filters
 * 16 positions at a time; otherwise, or when a byte has too many cases, Candidates proposes the
 * positions. On each path matchAt makes the final comparison.
 */
#include "dk/viewers/search_pattern.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dk {

std::string_view searchString(const CarryOverBlock& carryOver) { return carryOver.search_string.text(); }

void storeSearchString(CarryOverBlock& carryOver, std::string_view text) {
  // Cleared first so that a shorter string leaves nothing of a longer one before it; text beyond
  // the array's size is cut off.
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

// Takes one or two digits per byte, with blanks or a single comma allowed between bytes: "4D,5a 7"
// gives 4D 5A 07, and "ABC" gives AB 0C. A comma at the end is accepted, one at the start or two
// in a row give nullopt, and an empty text gives an empty list.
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

// The text is folded through the same table that matchAt applies to the data, so both sides
// compare alike. The hex pattern stays empty outside hex mode and when the string is not a valid
// list; the search then runs on the text alone.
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
  // The text adds every byte that folds to its first one, the hex pattern just its own first byte.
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

  // Calls must pass rising positions, because a remembered hit is renewed only once i has gone
  // past it. For the bytes A and a over "xaXA", from(0) finds 3 and 1 and returns 1; from(2) keeps
  // the 3, finds no further a and returns 3. A result of limit_ means none is left.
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

namespace {

struct Limits {
  std::size_t text = 0;  // positions below these can hold a whole match
  std::size_t hex = 0;
};

// The match at position i, text first.
std::optional<PatternMatch> matchAt(const SearchPatterns& patterns, std::span<const std::uint8_t> range, std::size_t i,
                                    const Limits& limits) {
  // Comparisons stay inside the range because i is below the pattern's limit; a pattern that is
  // empty or too long has limit 0. The result holds the position just after the match.
  const std::size_t text_length = patterns.text.size();
  if (i < limits.text) {
    std::size_t k = 0;
    while (k < text_length && patterns.upper[range[i + k]] == patterns.text[k]) ++k;
    if (k == text_length) return PatternMatch{i + text_length, MatchKind::text};
  }
  const std::size_t hex_length = patterns.hex.size();
  if (i < limits.hex && std::memcmp(range.data() + i, patterns.hex.data(), hex_length) == 0)
    return PatternMatch{i + hex_length, MatchKind::hex};
  return std::nullopt;
}

std::optional<PatternMatch> findByFirstByte(const SearchPatterns& patterns, std::span<const std::uint8_t> range,
                                            std::size_t from, const Limits& limits) {
  const std::size_t limit = std::max(limits.text, limits.hex);
  Candidates candidates(patterns, range, limit);
  for (std::size_t i = candidates.from(from); i < limit; i = candidates.from(i + 1))
    if (auto found = matchAt(patterns, range, i, limits)) return found;
  return std::nullopt;
}

#if defined(__SSE2__)

// The bytes that can stand at one place of a match: the text pattern's byte
// in every case the country mapping gives it, or the hex pattern's byte.
struct ByteSet {
  static constexpr int maximum = 4;
  std::array<std::uint8_t, maximum> bytes{};
  __m128i vectors[maximum]{};
  int count = 0;
  // False means a fifth different byte was offered: the set is then incomplete and would miss
  // matches as a filter.
  bool add(std::uint8_t c) {
    for (int k = 0; k < count; ++k)
      if (bytes[static_cast<std::size_t>(k)] == c) return true;
    if (count == maximum) return false;
    bytes[static_cast<std::size_t>(count)] = c;
    vectors[count++] = _mm_set1_epi8(static_cast<char>(c));
    return true;
  }
  // Needs at least one byte in the set, as the first vector is used without a look at count.
  [[nodiscard]] __m128i equal(__m128i block) const {
    __m128i any = _mm_cmpeq_epi8(block, vectors[0]);
    for (int k = 1; k < count; ++k) any = _mm_or_si128(any, _mm_cmpeq_epi8(block, vectors[k]));
    return any;
  }
};

// One pattern's filter: its first and last bytes, `last` bytes apart.
struct Probe {
  ByteSet first;
  ByteSet last;
  std::size_t distance = 0;
};

// False sends findPattern to the search by first byte. A one-byte text has distance 0 and the same
// bytes in both sets.
bool textProbe(const SearchPatterns& patterns, Probe& probe) {
  probe.distance = patterns.text.size() - 1;
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t u = patterns.upper[static_cast<std::size_t>(c)];
    if (u == patterns.text.front() && !probe.first.add(static_cast<std::uint8_t>(c))) return false;
    if (u == patterns.text.back() && !probe.last.add(static_cast<std::uint8_t>(c))) return false;
  }
  return probe.first.count > 0 && probe.last.count > 0;
}

#endif

}  // namespace

// Candidates are filtered 16 positions at a time on the first and the last
// byte of each pattern together; each one left is compared in full. Where
// the country mapping gives a byte more than four cases, the first byte
// alone picks the candidates.
std::optional<PatternMatch> findPattern(const SearchPatterns& patterns, std::span<const std::uint8_t> range) {
  const std::size_t n = range.size();
  const std::size_t text_length = patterns.text.size();
  const std::size_t hex_length = patterns.hex.size();
  Limits limits;
  // For 100 bytes and a text of 5, positions 0 to 95 can hold a whole match, so the limit is 96.
  limits.text = text_length != 0 && text_length <= n ? n - text_length + 1 : 0;
  limits.hex = hex_length != 0 && hex_length <= n ? n - hex_length + 1 : 0;
  const std::size_t limit = std::max(limits.text, limits.hex);
  if (limit == 0) return std::nullopt;
#if defined(__SSE2__)
  std::array<Probe, 2> probes{};
  std::size_t probe_count = 0;
  bool vectors = true;
  if (limits.text != 0) vectors = textProbe(patterns, probes[probe_count++]);
  if (vectors && limits.hex != 0) {
    Probe& hex = probes[probe_count++];
    hex.distance = hex_length - 1;
    (void)hex.first.add(patterns.hex.front());
    (void)hex.last.add(patterns.hex.back());
  }
  if (!vectors) return findByFirstByte(patterns, range, 0, limits);
  // Every probe's 16 positions lie wholly inside the range below `end`.
  std::size_t longest = 0;
  for (std::size_t k = 0; k < probe_count; ++k) longest = std::max(longest, probes[k].distance);
  // For 100 bytes and a longest distance of 4 this is 81: the last block starts at 80, and its
  // second load reads bytes 84 to 99. The test keeps the unsigned subtraction from wrapping on
  // short ranges.
  const std::size_t end = n >= longest + 16 ? n - longest - 15 : 0;
  const std::uint8_t* data = range.data();
  std::size_t i = 0;
  for (; i < end; i += 16) {
    unsigned mask = 0;
    for (std::size_t k = 0; k < probe_count; ++k) {
      const Probe& probe = probes[k];
      const __m128i at_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i at_last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probe.distance));
      // The bits of both patterns are merged, and matchAt finds out which one fits.
      mask |= static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(probe.first.equal(at_first), probe.last.equal(at_last))));
    }
    while (mask != 0) {
      // The lowest bit is the earliest position, so candidates are tried in order. For the binary
      // mask 1010 these are i + 1 and then i + 3.
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (auto found = matchAt(patterns, range, at, limits)) return found;
      mask &= mask - 1;
    }
  }
  // Compares one by one the positions the blocks did not cover; a range too short for a block is
  // searched wholly here.
  for (; i < limit; ++i)
    if (auto found = matchAt(patterns, range, i, limits)) return found;
  return std::nullopt;
#else
  return findByFirstByte(patterns, range, 0, limits);
#endif
}

}  // namespace dk

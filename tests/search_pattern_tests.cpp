// The search matcher shared by the viewer, the editor and find file.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "dk/viewers/search_pattern.h"

namespace dk {
namespace {

// A view, not a copy: the string must outlive the span. The unsigned type keeps bytes from 0x80 up
// positive, as the table lookups need.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Spaces and commas end a byte, and digits without a separator are taken in pairs, so "1 2 3" is
// three bytes but "123" is 0x12 and a left-over 3. One wrong digit or an empty place between
// commas refuses the whole text rather than giving the bytes read so far.
TEST(SearchPatternHex, ByteListsAndWhatSpoilsThem) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::uint8_t>> expected;
  };
  const std::vector<Case> cases = {
      {"41 42", std::vector<std::uint8_t>{0x41, 0x42}},
      {"41,42", std::vector<std::uint8_t>{0x41, 0x42}},
      {"4142", std::vector<std::uint8_t>{0x41, 0x42}},
      {"1 2 3", std::vector<std::uint8_t>{1, 2, 3}},
      {"  ff , 0a ", std::vector<std::uint8_t>{0xFF, 0x0A}},
      {"123", std::vector<std::uint8_t>{0x12, 0x03}},  // an odd number of digits
      {"4G", std::nullopt},
      {"41,,42", std::nullopt},
      {"hello", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHexList(c.text), c.expected) << c.text;
}

TEST(SearchPatternHex, TheHexPatternIsMadeOnlyInHexMode) {
  EXPECT_TRUE(compileSearchPattern("41 42", false, identityCaseTable()).hex.empty());
  EXPECT_EQ(compileSearchPattern("41 42", true, identityCaseTable()).hex.size(), 2U);
  EXPECT_TRUE(compileSearchPattern("4G", true, identityCaseTable()).hex.empty());
  SearchMemory memory;
  memory.hex_mode = true;  // left in hex mode by the viewer
  // This overload takes the mode from the memory, so a flag left on by one user of the search also
  // applies to the next.
  compileSearchPattern(memory, "0d0a", identityCaseTable());
  EXPECT_EQ(memory.patterns.hex, (std::vector<std::uint8_t>{0x0D, 0x0A}));
}

TEST(SearchPatternFind, TextIgnoresCaseWithTheCountryMapping) {
  CaseTable upper = identityCaseTable();
  // The table covers only bytes 128 to 255, hence the index less 128.
  upper[0x84 - 128] = 0x8E;  // a umlaut -> A umlaut
  const auto patterns = compileSearchPattern("b\x84r", false, upper);
  const std::string text = "xxB\x8ERyy";
  auto found = findPattern(patterns, bytes(text));
  ASSERT_TRUE(found);
  // The end is the index just behind the match: it starts at 2 and is three bytes long, so 5.
  EXPECT_EQ(found->end, 5U);
  EXPECT_EQ(found->kind, MatchKind::text);
  EXPECT_FALSE(findPattern(compileSearchPattern("b\x84r", false, identityCaseTable()), bytes(text)));
}

TEST(SearchPatternFind, AtOnePositionTextWinsElseTheFirstPositionWins) {
  // In hex mode both patterns are live: the five characters "41 42" as text and the two bytes 0x41
  // 0x42, which are "AB".
  const auto patterns = compileSearchPattern("41 42", true, identityCaseTable());
  const std::string both = "..41 42..AB";
  auto first = findPattern(patterns, bytes(both));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, MatchKind::text);
  EXPECT_EQ(first->end, 7U);
  const std::string bytes_first = "..AB..41 42";
  auto hex = findPattern(patterns, bytes(bytes_first));
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->kind, MatchKind::hex);
  EXPECT_EQ(hex->end, 4U);
  // Where only the shorter hex pattern still fits.
  const std::string tail = "......AB";
  // Eight bytes leave the five-byte text no place after index 3, but the hex pattern fits at 6.
  // The search must therefore go on to the last place for the shorter pattern.
  auto end = findPattern(patterns, bytes(tail));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->end, 8U);
}

TEST(SearchPatternFind, SixtyFourCharactersAndNoMatch) {
  const std::string needle(64, 'k');
  const auto patterns = compileSearchPattern(needle, false, identityCaseTable());
  // The run of 63 is one short and must not match; the full 64 end exactly at the end of the
  // range.
  const std::string hay = std::string(1000, 'x') + std::string(63, 'K') + "x" + std::string(64, 'K');
  auto found = findPattern(patterns, bytes(hay));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->end, hay.size());
  // With the last byte cut off only 63 remain, so reading past the range would show up as a match.
  EXPECT_FALSE(findPattern(patterns, bytes(hay).first(hay.size() - 1)));
  // An empty pattern matches nowhere, not at every position.
  EXPECT_FALSE(findPattern(compileSearchPattern("", false, identityCaseTable()), bytes(hay)));
}

TEST(SearchPatternFind, ManyPossibleFirstBytes) {
  CaseTable upper = identityCaseTable();
  // With 'q' and 'Q' this makes 130 bytes that can begin a match. In the text below, 0x90 at index
  // 3 is a false start because 'y' follows; 0xA0 at 5 is the real one, ending at 7.
  for (int c = 128; c < 256; ++c) upper[c - 128] = 'Q';  // every high byte is a Q
  const auto patterns = compileSearchPattern("qz", false, upper);
  const std::string hay = "aaa\x90y\xA0zbb";
  auto found = findPattern(patterns, bytes(hay));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->end, 7U);
}

// The first match as a plain loop finds it: at each position the text
// pattern, then the hex pattern.
std::optional<PatternMatch> plainFind(const SearchPatterns& patterns, std::span<const std::uint8_t> range) {
  // Text is compared after mapping the range through the case table, so the text pattern must
  // already be in mapped form; hex bytes are compared as they are. The size test comes first and
  // keeps i + k inside the range.
  const auto matches = [&](std::size_t i, const std::vector<std::uint8_t>& pattern, bool upper) {
    if (pattern.empty() || i + pattern.size() > range.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k)
      if ((upper ? patterns.upper[range[i + k]] : range[i + k]) != pattern[k]) return false;
    return true;
  };
  for (std::size_t i = 0; i < range.size(); ++i) {
    if (matches(i, patterns.text, true)) return PatternMatch{i + patterns.text.size(), MatchKind::text};
    if (matches(i, patterns.hex, false)) return PatternMatch{i + patterns.hex.size(), MatchKind::hex};
  }
  return std::nullopt;
}

TEST(SearchPatternFind, FindsWhatAPlainLoopFinds) {
  // The fixed seed makes each failure repeatable by its round number.
  std::mt19937 random(17);
  // Gives 0 to n - 1, so n must not be 0; that is why an empty text is handled apart when the
  // start is picked.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  CaseTable folding = identityCaseTable();  // a few high bytes fold onto letters
  folding[0x84 - 128] = 'A';
  folding[0x8E - 128] = 'A';
  folding[0x81 - 128] = 'B';
  CaseTable crowded = identityCaseTable();  // more cases of one letter than the filter holds
  for (int c = 0x80; c < 0x88; ++c) crowded[c - 128] = 'A';
  const std::array<const CaseTable*, 3> tables{&identityCaseTable(), &folding, &crowded};
  const std::string alphabet = "aAbB\x84\x8E\x81\x82 \r\n";
  for (int round = 0; round < 4000; ++round) {
    // Tables change every three rounds and hex mode comes every fourth, so twelve rounds bring
    // each table together with both modes.
    const CaseTable& upper = *tables[static_cast<std::size_t>(round % 3)];
    std::string hay(static_cast<std::size_t>(pick(200)), ' ');
    for (char& c : hay) c = alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
    std::string needle;
    const bool hex = round % 4 == 1;
    const int length = round % 97 == 0 ? 64 : 1 + pick(6);
    if (hex) {
      static constexpr std::array<std::string_view, 4> bytes_of{"61", "41", "62", "0D"};
      for (int k = 0; k < length; ++k) needle += std::string(bytes_of[static_cast<std::size_t>(pick(4))]) + " ";
    } else {
      // Only the first five characters of the small alphabet are used, so that matches and near
      // misses are frequent.
      for (int k = 0; k < length; ++k) needle += alphabet[static_cast<std::size_t>(pick(5))];
    }
    const auto patterns = compileSearchPattern(needle, hex, upper);
    const std::size_t from = hay.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(hay.size())));
    const auto range = bytes(hay).subspan(from);
    const auto expected = plainFind(patterns, range);
    const auto found = findPattern(patterns, range);
    // Stops here on a difference, since the lines below read both results.
    ASSERT_EQ(found.has_value(), expected.has_value()) << round;
    if (found) {
      EXPECT_EQ(found->end, expected->end) << round;
      EXPECT_EQ(found->kind, expected->kind) << round;
    }
  }
}

// A full field has no zero byte, so reading must stop at 64. The shorter string stored next must
// not show the old characters behind it, and 70 characters are cut to 64.
TEST(SearchString, SixtyFourCharactersFillTheFieldWithoutATerminator) {
  CarryOverBlock carry;
  storeSearchString(carry, std::string(64, 's'));
  EXPECT_EQ(searchString(carry), std::string(64, 's'));
  storeSearchString(carry, "abc");
  EXPECT_EQ(searchString(carry), "abc");
  storeSearchString(carry, std::string(70, 't'));
  EXPECT_EQ(searchString(carry).size(), 64U);
}

}  // namespace
}  // namespace dk

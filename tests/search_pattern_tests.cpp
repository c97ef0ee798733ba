// The search matcher shared by the viewer, the editor and find file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/viewers/search_pattern.h"

namespace dk {
namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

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
  compileSearchPattern(memory, "0d0a", identityCaseTable());
  EXPECT_EQ(memory.patterns.hex, (std::vector<std::uint8_t>{0x0D, 0x0A}));
}

TEST(SearchPatternFind, TextIgnoresCaseWithTheCountryMapping) {
  CaseTable upper = identityCaseTable();
  upper[0x84 - 128] = 0x8E;  // a umlaut -> A umlaut
  const auto patterns = compileSearchPattern("b\x84r", false, upper);
  const std::string text = "xxB\x8ERyy";
  auto found = findPattern(patterns, bytes(text));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->end, 5U);
  EXPECT_EQ(found->kind, MatchKind::text);
  EXPECT_FALSE(findPattern(compileSearchPattern("b\x84r", false, identityCaseTable()), bytes(text)));
}

TEST(SearchPatternFind, AtOnePositionTextWinsElseTheFirstPositionWins) {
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
  auto end = findPattern(patterns, bytes(tail));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->end, 8U);
}

TEST(SearchPatternFind, SixtyFourCharactersAndNoMatch) {
  const std::string needle(64, 'k');
  const auto patterns = compileSearchPattern(needle, false, identityCaseTable());
  const std::string hay = std::string(1000, 'x') + std::string(63, 'K') + "x" + std::string(64, 'K');
  auto found = findPattern(patterns, bytes(hay));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->end, hay.size());
  EXPECT_FALSE(findPattern(patterns, bytes(hay).first(hay.size() - 1)));
  EXPECT_FALSE(findPattern(compileSearchPattern("", false, identityCaseTable()), bytes(hay)));
}

TEST(SearchPatternFind, ManyPossibleFirstBytes) {
  CaseTable upper = identityCaseTable();
  for (int c = 128; c < 256; ++c) upper[c - 128] = 'Q';  // every high byte is a Q
  const auto patterns = compileSearchPattern("qz", false, upper);
  const std::string hay = "aaa\x90y\xA0zbb";
  auto found = findPattern(patterns, bytes(hay));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->end, 7U);
}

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

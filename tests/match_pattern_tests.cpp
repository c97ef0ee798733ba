/*
 * Checks that a file mask becomes a fixed pattern of eight name and three extension characters,
 * and that names are compared with it position by position. Case is folded on both sides, with a
 * country table for characters from 128.
 */
#include "dk/panels/match_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace dk {
namespace {

std::string form(std::string_view mask) {
  MatchPattern p = buildMatchPattern(mask);
  return {p.begin(), p.end()};
}

TEST(MatchPatternTest, BuildsTheElevenCharacterForm) {
  struct Case {
    const char* mask;
    // A star fills the rest of its part with question marks, so "cd" in "ab*cd.x*" is lost. The
    // first dot splits the mask; later ones are ordinary characters.
    const char* pattern;
  } cases[] = {
      {"*.*", "???????????"},     {"a*", "A???????   "},        {"*.c", "????????C  "},
      {"a?.t", "A?      T  "},    {"readme.txt", "README  TXT"}, {"toolongname.text", "TOOLONGNTEX"},
      {"ab*cd.x*", "AB??????X??"}, {"a.b.c", "A       B.C"},     {"", "           "},
      {".x", "        X  "},
  };
  for (const Case& c : cases) EXPECT_EQ(form(c.mask), c.pattern) << c.mask;
}

TEST(MatchPatternTest, MatchesNamesPositionByPosition) {
  struct Case {
    const char* mask;
    const char* name;
    bool matched;
  } cases[] = {
      {"*.*", "readme.txt", true}, {"*.*", "README", true},    {"a*", "abc", true},
      {"a*", "abc.txt", false},    {"*.c", "main.c", true},    {"*.c", "main.cpp", false},
      {"a?.t", "a.t", true},       {"a?.t", "ab.t", true},     {"a?.t", "abc.t", false},
      {"*.", "makefile", true},    {"*.", "make.txt", false},  {"READ*.TXT", "readme.txt", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matches(c.name, buildMatchPattern(c.mask)), c.matched) << c.mask << " " << c.name;
}

TEST(MatchPatternTest, UsesTheCountryMappingFromCharacter128) {
  CaseTable upper = identityCaseTable();
  upper[0x84 - 128] = 0x8E;  // a umlaut to A umlaut
  EXPECT_TRUE(matches("\x84x", buildMatchPattern("\x8E*", upper), upper));
  EXPECT_FALSE(matches("\x84x", buildMatchPattern("\x8E*")));
}

}  // namespace
}  // namespace dk

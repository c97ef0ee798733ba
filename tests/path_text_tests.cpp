// The text helpers for DOS paths and names.
#include <gtest/gtest.h>

#include <string_view>

#include "dk/core/path_text.h"

namespace dk {
namespace {

TEST(PathText, TheLastComponentFollowsTheLastBackslashOrColon) {
  const struct {
    std::string_view path, last;
  } cases[] = {
      {"C:\\DOCS\\A.TXT", "A.TXT"}, {"C:A.TXT", "A.TXT"}, {"A.TXT", "A.TXT"},   {"C:\\", ""},
      {"C:", ""},                   {"", ""},             {"\\DIR\\", ""},      {"D:\\X:Y", "Y"},
  };
  for (const auto& c : cases) EXPECT_EQ(lastDosComponent(c.path), c.last) << c.path;
}

TEST(PathText, UpperCasingChangesAsciiLettersOnly) {
  EXPECT_EQ(upperCased("c:\\dk\\dk.ext"), "C:\\DK\\DK.EXT");
  EXPECT_EQ(upperCased("a-z{}@[`~09"), "A-Z{}@[`~09");
  EXPECT_EQ(upperCased("\x84\xe1"), "\x84\xe1");  // code page 437 letters are the country's business
  EXPECT_EQ(upperCased(""), "");
}

}  // namespace
}  // namespace dk

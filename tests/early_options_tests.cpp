// dk --version and dk --help against every other command line, which is the command tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/core/early_options.h"
#include "dk/data/option_texts.h"

namespace {

struct Case {
  std::vector<const char*> arguments;
  const char* expected;  // "version", "usage" or "" for a command tail
};

TEST(EarlyOptions, OnlyAnOptionAloneIsAnOption) {
  const std::vector<Case> cases = {
      {{"--version"}, "version"},
      {{"--help"}, "usage"},
      {{}, ""},
      {{"--version", "x"}, ""},
      {{"ls", "--help"}, ""},
      {{"--Version"}, ""},
      {{"-v"}, ""},
      {{"--help "}, ""},
      {{"dir"}, ""},
  };
  for (const auto& c : cases) {
    const auto text = dk::earlyOptionText(c.arguments);
    const std::string expected = c.expected;
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    if (expected.empty()) {
      EXPECT_FALSE(text.has_value());
    } else {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, expected == "version" ? dk::option_text::version : dk::option_text::usage);
    }
  }
}

TEST(EarlyOptions, VersionIsOneLine) {
  const std::string_view version = dk::option_text::version;
  EXPECT_EQ(version.find('\n'), version.size() - 1);
}

}  // namespace

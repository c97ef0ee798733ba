// A resolved DOS path's canonical form and its length, counted without
// building it (the host counts how deep a walk may go that way).
#include <gtest/gtest.h>

#include "dk/core/dos_names.h"

namespace dk {
namespace {

TEST(ResolvedPathTest, TheCanonicalLengthIsThatOfTheCanonicalFormOfEachDepth) {
  const std::vector<std::vector<std::string>> paths = {
      {}, {"A"}, {"USR", "SHARE"}, {"USR", "SHARE", "DOC", "README.TXT"}, {"LONGNAME.EXT", "X"}};
  for (const auto& components : paths) {
    ResolvedPath path;
    path.drive = 2;
    path.components = components;
    EXPECT_EQ(path.canonicalLength(), path.canonical().size()) << path.canonical();
    for (std::size_t depth = 0; depth <= components.size(); ++depth) {
      ResolvedPath shorter = path;
      shorter.components.resize(depth);
      EXPECT_EQ(path.canonicalLength(depth), shorter.canonical().size()) << shorter.canonical();
    }
  }
}

}  // namespace
}  // namespace dk

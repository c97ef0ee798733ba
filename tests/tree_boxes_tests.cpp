// The scan's boxes on the program's screen: " Tree " with the drive and the
// live count from the fifth directory, the save box, the screen put back
// afterwards, and an Esc typed during the scan stopping it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "dk/tools/tree_boxes.h"
#include "tree_support.h"

namespace dk {
namespace {

using Lines = std::vector<std::string>;

std::string rowText(const CellBuffer& buffer, int row) {
  std::string text;
  for (int c = 0; c < screen_columns; ++c) text += testing::glyph(buffer.at(c, row).character);
  return text;
}

bool shows(const CellBuffer& buffer, std::string_view text) {
  for (int r = 0; r < 25; ++r)
    if (rowText(buffer, r).find(text) != std::string::npos) return true;
  return false;
}

class TreeBoxesTest : public ::testing::Test {
 protected:
  TreeBoxesTest() {
    for (const char* d : {"C:\\A", "C:\\B", "C:\\C", "C:\\D", "C:\\E", "C:\\F"}) f.os.addDirectory(d);
  }
  testing::DialogFixture f;
  TreeBoxes boxes{f.boxes, f.keys};
  std::uint8_t happened = 0;
  bool suppressed = false;
  DiskCall disk{f.os, happened};
};

TEST_F(TreeBoxesTest, ProgressBoxShowsTheDriveAndTheLiveCountThenTheSaveBox) {
  const CellBuffer before = f.state->transient.screen_buffer;
  std::vector<CellBuffer> seen;
  // The guard runs before each directory is searched: the screen as the user sees it then.
  const WalkGuard picture = [&](std::string_view) {
    seen.push_back(f.state->transient.screen_buffer);
    return true;
  };
  TreeLoadContext context{TreeFileAccess{disk, suppressed, [&] { boxes.beep(); }, {}}, boxes, false, picture, {}};
  TreeBuffer tree;
  EXPECT_EQ(loadTree(context, 'C', tree), TreeSource::scanned);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_FALSE(shows(seen[0], "Scanning"));  // the root is searched before anything was found
  const CellBuffer& during = seen[1];
  EXPECT_TRUE(shows(during, " Tree "));
  EXPECT_TRUE(shows(during, "Scanning the directory"));
  EXPECT_TRUE(shows(during, "structure on drive C:"));
  EXPECT_TRUE(shows(during, " 7 "));  // the root and six directories
  EXPECT_EQ(f.state->transient.screen_buffer.cells().size(), before.cells().size());
  EXPECT_TRUE(std::equal(before.cells().begin(), before.cells().end(),
                         f.state->transient.screen_buffer.cells().begin()));
  EXPECT_TRUE(f.os.exists("C:\\TREEINFO.NCD"));
}

TEST_F(TreeBoxesTest, EscTypedDuringTheScanStopsIt) {
  f.sim.key(0x011B);
  TreeLoadContext context{TreeFileAccess{disk, suppressed, [&] { boxes.beep(); }, {}}, boxes, false, {}, {}};
  TreeBuffer tree;
  loadTree(context, 'C', tree);
  EXPECT_EQ(tree.status, TreeStatus::interrupted);
  EXPECT_EQ(tree.count, 1);
  EXPECT_FALSE(f.os.exists("C:\\TREEINFO.NCD"));
}

}  // namespace
}  // namespace dk

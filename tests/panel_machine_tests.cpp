// Reading file-list panels on both DOS machines: the simulated one and the
// host on a temporary directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/panels/directory_reader.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using Names = std::vector<std::string>;

template <class Machine>
class PanelMachineTest : public testing::DosMachineTest<Machine> {
 protected:
  int beeps = 0;
  PanelRecord panel;
  std::uint8_t happened = 0;
  DiskCall disk{this->machine.dos(), happened};

  PanelServices services() {
    PanelServices s{disk};
    s.beep = [this] { ++beeps; };
    return s;
  }
  ReadResult read(const std::string& path, bool same = false) {
    panel.setPath(path);
    panel.settings().sort = panel_sort::name;
    panel.settings().show_hidden = 1;
    PanelServices s = services();
    return readDirectory(panel, same, s);
  }
  Names names() const {
    Names out;
    for (const FileEntry& e : panel.shownEntries()) out.emplace_back(e.nameView());
    return out;
  }
  // The test area's path without the trailing backslash (a root keeps it).
  std::string area() { return this->machine.path(); }
};

TYPED_TEST_SUITE(PanelMachineTest, testing::Machines);

TYPED_TEST(PanelMachineTest, RootSubdirectoryAndNameCase) {
  this->machine.addFile("README.TXT", "hello");
  this->machine.addDirectory("DOCS");
  this->machine.addFile("DOCS\\A.TXT", "a");
  ASSERT_EQ(this->read(this->area()), ReadResult::read);
  EXPECT_EQ(this->names(), (Names{"DOCS", "readme.txt"}));
  EXPECT_EQ(std::uint32_t{this->panel.entries[1].size}, 5u);
  ASSERT_EQ(this->read(this->area() + "DOCS"), ReadResult::read);
  EXPECT_EQ(this->names(), (Names{"..", "a.txt"}));
  EXPECT_EQ(this->panel.entries[0].order, 0);
  EXPECT_EQ(this->panel.entries[1].order, 1);
  EXPECT_TRUE(this->panel.entries[0].isDirectory());
}

TYPED_TEST(PanelMachineTest, CapacityBeepsOnceAndShowsExactlyTheCapacity) {
  this->machine.addDirectory("BIG");
  for (int i = 0; i < 2705; ++i) this->machine.addFile("BIG\\F" + std::to_string(i), "");
  ASSERT_EQ(this->read(this->area() + "BIG"), ReadResult::read);
  EXPECT_EQ(this->beeps, 1);
  EXPECT_EQ(this->panel.shownCount(), max_panel_entries);
}

TYPED_TEST(PanelMachineTest, AVanishedDirectoryFallsBackToTheDrivesCurrentDirectory) {
  this->machine.addDirectory("HOME");
  this->machine.addFile("HOME\\X.TXT", "");
  ASSERT_EQ(this->machine.dos().changeDirectory(this->area() + "HOME"), dos_error::none);
  ASSERT_EQ(this->read(this->area() + "GONE", true), ReadResult::read);
  EXPECT_EQ(this->panel.path(), this->area() + "HOME");
  EXPECT_EQ(this->names(), (Names{"..", "x.txt"}));
}

TYPED_TEST(PanelMachineTest, NamesAtTheLengthLimits) {
  this->machine.addFile("ABCDEFGH.XYZ", "");
  this->machine.addFile("A", "");
  this->machine.addDirectory("DIRNAME8.EXT");
  ASSERT_EQ(this->read(this->area()), ReadResult::read);
  EXPECT_EQ(this->names(), (Names{"DIRNAME8.EXT", "a", "abcdefgh.xyz"}));
}

}  // namespace
}  // namespace dk

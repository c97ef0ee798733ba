// Reading file-list panels on both DOS machines: the simulated one and the
// host on a temporary directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <type_traits>
#include <vector>

#include "dk/panels/directory_reader.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using Names = std::vector<std::string>;

// The base class depends on the template parameter, so inherited members need this-> in here and
// in the tests. The panel lives as long as the fixture: a second read in one test starts from the
// entries and cursor the first one left.
template <class Machine>
class PanelMachineTest : public testing::DosMachineTest<Machine> {
 protected:
  int beeps = 0;
  PanelRecord panel;
  std::uint8_t happened = 0;
  DiskCall disk{this->machine.dos(), happened};

  PanelServices services() {
    PanelServices s{disk};
    // The services are rebuilt for every read, but the callback counts in the fixture, so beeps
    // adds up over all reads of a test.
    s.beep = [this] { ++beeps; };
    return s;
  }
  ReadResult read(const std::string& path, bool same = false) {
    panel.setPath(path);
    // Sorting by name makes the expected lists independent of the order in which a machine returns
    // its files.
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
  // The numbering goes on after "..", so the first real entry gets 1 here, while in a root it gets
  // 0.
  EXPECT_EQ(this->panel.entries[1].order, 1);
  EXPECT_TRUE(this->panel.entries[0].isDirectory());
}

TYPED_TEST(PanelMachineTest, CapacityBeepsOnceAndShowsExactlyTheCapacity) {
  this->machine.addDirectory("BIG");
  // There must be more files than max_panel_entries, otherwise nothing is cut off and no beep
  // comes.
  for (int i = 0; i < 2705; ++i) this->machine.addFile("BIG\\F" + std::to_string(i), "");
  ASSERT_EQ(this->read(this->area() + "BIG"), ReadResult::read);
  EXPECT_EQ(this->beeps, 1);
  EXPECT_EQ(this->panel.shownCount(), max_panel_entries);
}

TYPED_TEST(PanelMachineTest, AVanishedDirectoryFallsBackToTheDrivesCurrentDirectory) {
  this->machine.addDirectory("HOME");
  this->machine.addFile("HOME\\X.TXT", "");
  // This sets the directory the fallback must find; GONE is not created at all.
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
  // By letters alone "a" would come first. The directory leads because directories sort before
  // files, and it keeps its capitals while file names turn to lower case.
  EXPECT_EQ(this->names(), (Names{"DIRNAME8.EXT", "a", "abcdefgh.xyz"}));
}

// A directory's ".." shows the date and time of the directory itself, not
// those of its parent.
TYPED_TEST(PanelMachineTest, TheParentEntryShowsTheDateOfTheDirectoryItself) {
  constexpr std::uint16_t date = (46 << 9) | (3 << 5) | 14;  // 2026-03-14
  const std::uint16_t parent_time = (7 << 11) | (40 << 5);    // 07:40
  const std::uint16_t own_time = (7 << 11) | (37 << 5);       // 07:37
  // The simulated machine takes the stamps as arguments, while on the host they must be set on
  // real directories afterwards. With if constexpr the branch not taken is not instantiated, so
  // each may use members the other machine lacks.
  if constexpr (std::is_same_v<TypeParam, testing::HostMachine>) {
    this->machine.addDirectory("FX");
    this->machine.addDirectory("FX\\A");
    auto stamp = [&](const std::string& host, int minute) {
      std::tm local{};
      local.tm_year = 2026 - 1900;
      // Months count from 0 in std::tm, so 2 is March. The -1 in tm_isdst lets mktime work out
      // daylight saving itself, which keeps the local hour at 7.
      local.tm_mon = 2;
      local.tm_mday = 14;
      local.tm_hour = 7;
      local.tm_min = minute;
      local.tm_isdst = -1;
      const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    };
    stamp(this->machine.dir / "fx/a", 37);  // the parent's time last: making A changed it
    stamp(this->machine.dir / "fx", 40);
  } else {
    this->machine.os.addDirectory(this->area() + "FX", 0, {parent_time, date});
    this->machine.os.addDirectory(this->area() + "FX\\A", 0, {own_time, date});
  }
  ASSERT_EQ(this->read(this->area() + "FX"), ReadResult::read);
  ASSERT_EQ(this->names(), (Names{"..", "A"}));
  EXPECT_EQ(std::uint16_t{this->panel.entries[1].time}, own_time);
  ASSERT_EQ(this->read(this->area() + "FX\\A"), ReadResult::read);
  ASSERT_EQ(this->names(), (Names{".."}));
  // Seen from inside A, ".." must carry the 07:37 that FX listed for A. The 07:40 of FX would mean
  // that the parent's stamp had been taken.
  EXPECT_EQ(std::uint16_t{this->panel.entries[0].time}, own_time);
  EXPECT_EQ(std::uint16_t{this->panel.entries[0].date}, date);
}

}  // namespace
}  // namespace dk

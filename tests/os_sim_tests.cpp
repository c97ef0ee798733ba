// The simulated DOS machine: drives, media, faults, diskette sharing,
// version, country, environment.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findNames;
using testing::readFile;
using testing::writeFile;

class SimOsTest : public testing::SimMachineTest {};

TEST_F(SimOsTest, ListsEntriesInDirectoryOrderWithDotsOutsideTheRoot) {
  os.addFile("C:\\DOCS\\B.TXT", "bb");
  os.addFile("C:\\DOCS\\A.TXT", "a");
  os.addDirectory("C:\\DOCS\\SUB");
  os.addFile("C:\\DOCS\\SECRET.DAT", "", attribute::hidden);
  EXPECT_EQ(findNames(os, "C:\\DOCS\\*.*"), (std::vector<std::string>{".", "..", "B.TXT", "A.TXT", "SUB", "SECRET.DAT"}));
  EXPECT_EQ(findNames(os, "C:\\DOCS\\*.*", 0), (std::vector<std::string>{"B.TXT", "A.TXT"}));
  EXPECT_EQ(findNames(os, "C:\\*.*"), (std::vector<std::string>{"DOCS"}));
  EXPECT_EQ(findNames(os, "C:\\*.*", attribute::volume_label), (std::vector<std::string>{"SIMDISK"}));
}

TEST_F(SimOsTest, EmptyDisketteDriveRaisesNotReadyAndRetryContinues) {
  os.addDrive('A', SimOs::diskette());
  os.addFile("A:\\X.TXT", "x");
  os.ejectMedium('A');
  critical.answers = {CriticalAnswer::retry};
  critical.onCall = [&](const CriticalError&) { os.insertMedium('A'); };
  EXPECT_EQ(readFile(os, "A:\\X.TXT").value, "x");
  ASSERT_EQ(critical.seen.size(), 1u);
  EXPECT_EQ(critical.seen[0].drive, 0);
  EXPECT_EQ(critical.seen[0].error_code, critical_code::not_ready);
  EXPECT_FALSE(critical.seen[0].writing);
}

}  // namespace
}  // namespace dk

// The disk-call wrapper: the critical-error flag cleared before each call,
// 83 when the handler failed the call, the sharing-mode fallback of open.
#include <gtest/gtest.h>

#include "dk/core/disk_call.h"
#include "sim_fixture.h"

namespace dk {
namespace {

class DiskCallTest : public testing::SimMachineTest {
 protected:
  DiskCallTest() {
    os.addDrive('A', SimOs::diskette());
    os.addFile("A:\\X.TXT", "x");
    // What the handler of the program does on a fail answer.
    critical.onCall = [this](const CriticalError&) {
      if (critical.seen.size() > critical.answers.size()) happened = 1;
    };
  }
  std::uint8_t happened = 0;
  DiskCall disk{os, happened};
};

TEST_F(DiskCallTest, AFailedCriticalErrorComesBackAs83) {
  os.ejectMedium('A');
  auto file = disk.open("A:\\X.TXT", OpenAccess::read_only);
  EXPECT_EQ(file.error, dos_error::critical_error_failed);
  EXPECT_EQ(happened, 1);
  // Whatever the call itself answers: the flag decides.
  EXPECT_EQ(disk([&](OsServices&) -> DosError {
              happened = 1;
              return dos_error::file_not_found;
            }),
            dos_error::critical_error_failed);
}

TEST_F(DiskCallTest, TheFlagIsClearedBeforeEachCallAndRetryLetsTheCallSucceed) {
  happened = 1;
  EXPECT_EQ(disk([](OsServices& dos) { return dos.getAttributes("A:\\X.TXT"); }).value, attribute::archive);
  EXPECT_EQ(happened, 0);
  os.ejectMedium('A');
  critical.answers = {CriticalAnswer::retry};
  critical.onCall = [&](const CriticalError&) { os.insertMedium('A'); };
  auto content = disk([](OsServices& dos) { return testing::readFile(dos, "A:\\X.TXT"); });
  EXPECT_EQ(content.value, "x");
  EXPECT_EQ(happened, 0);
  EXPECT_EQ(disk([](OsServices& dos) { return dos.deleteFile("A:\\NONE.TXT"); }), dos_error::file_not_found);
}

TEST_F(DiskCallTest, OpenRetriesInCompatibilityModeAfterASharingViolation) {
  os.setSharingViolation("A:\\X.TXT", true);
  EXPECT_EQ(os.open("A:\\X.TXT", OpenAccess::read_only_deny_none).error, dos_error::sharing_violation);
  auto file = disk.open("A:\\X.TXT", OpenAccess::read_only_deny_none);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(os.close(file.value), 0);
}

}  // namespace
}  // namespace dk

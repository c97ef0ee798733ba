// The simulated DOS machine: drives, media, faults, diskette sharing,
// version, country, environment.
#include <gtest/gtest.h>

#include <functional>

#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findNames;
using testing::readFile;
using testing::writeFile;

// Gives the tests a simulated machine as `os` and a scripted critical-error handler as `critical`.
// The handler records what it is told in `seen`, runs `onCall`, and replies from `answers`. Drive
// numbers in these tests count from 0, so 0 is A: and 3 is D:.
class SimOsTest : public testing::SimMachineTest {};

TEST_F(SimOsTest, ListsEntriesInDirectoryOrderWithDotsOutsideTheRoot) {
  os.addFile("C:\\DOCS\\B.TXT", "bb");
  os.addFile("C:\\DOCS\\A.TXT", "a");
  os.addDirectory("C:\\DOCS\\SUB");
  os.addFile("C:\\DOCS\\SECRET.DAT", "", attribute::hidden);
  // B.TXT comes before A.TXT because entries keep the order they were added in, not the alphabet.
  // DOCS itself was never added explicitly: adding a file creates its parent directory.
  EXPECT_EQ(findNames(os, "C:\\DOCS\\*.*"), (std::vector<std::string>{".", "..", "B.TXT", "A.TXT", "SUB", "SECRET.DAT"}));
  // With attribute mask 0 the search drops directories, the dot entries and the hidden file. The
  // default mask above lets them through.
  EXPECT_EQ(findNames(os, "C:\\DOCS\\*.*", 0), (std::vector<std::string>{"B.TXT", "A.TXT"}));
  EXPECT_EQ(findNames(os, "C:\\*.*"), (std::vector<std::string>{"DOCS"}));
  // Asking for the label alone returns just the label, although DOCS also lies in the root.
  EXPECT_EQ(findNames(os, "C:\\*.*", attribute::volume_label), (std::vector<std::string>{"SIMDISK"}));
}

TEST_F(SimOsTest, EmptyDisketteDriveRaisesNotReadyAndRetryContinues) {
  os.addDrive('A', SimOs::diskette());
  os.addFile("A:\\X.TXT", "x");
  os.ejectMedium('A');
  critical.answers = {CriticalAnswer::retry};
  // The medium goes back in while the handler is still running, so the access that the retry
  // answer repeats finds it there. Without this step the retry would meet an empty drive again.
  critical.onCall = [&](const CriticalError&) { os.insertMedium('A'); };
  EXPECT_EQ(readFile(os, "A:\\X.TXT").value, "x");
  ASSERT_EQ(critical.seen.size(), 1u);
  EXPECT_EQ(critical.seen[0].drive, 0);
  EXPECT_EQ(critical.seen[0].error_code, critical_code::not_ready);
  EXPECT_FALSE(critical.seen[0].writing);
}

// Each case runs twice: first the handler removes the fault and answers retry, then the fault
// stays and the handler fails the access.
TEST_F(SimOsTest, ScriptedFaultsOnRemovableMediaReachTheHandlerAndRetryRepeatsTheAccess) {
  struct Case {
    const char* what;
    std::function<void()> fault;  // on A:, holding X.TXT
    bool writing;
    std::uint8_t code;
  };
  std::vector<Case> cases = {
      {"write-protected", [&] { os.setWriteProtected('A', true); }, true, critical_code::write_protected},
      {"medium taken out, read", [&] { os.ejectMedium('A'); }, false, critical_code::not_ready},
      {"medium taken out, write", [&] { os.ejectMedium('A'); }, true, critical_code::not_ready},
      {"read fault", [&] { os.failReads('A'); }, false, critical_code::read_fault},
      {"data error on read", [&] { os.failReads('A', critical_code::data_error); }, false, critical_code::data_error},
      {"write fault", [&] { os.failWrites('A'); }, true, critical_code::write_fault},
      {"sector not found on write", [&] { os.failWrites('A', critical_code::sector_not_found); }, true,
       critical_code::sector_not_found},
  };
  os.addDrive('A', SimOs::diskette());
  // Gives reads and writes one result type, the DOS error, so that one loop can check both kinds.
  auto access = [&](bool writing) {
    return writing ? writeFile(os, "A:\\X.TXT", "new") : readFile(os, "A:\\X.TXT").error;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second half of the previous case leaves its fault in place, so it has to go before the
    // file is reset to "old". Clearing also undoes write protection and an ejected medium, which
    // the first half relies on for its retry to succeed.
    os.clearFaults('A');
    os.addFile("A:\\X.TXT", "old");
    c.fault();
    critical.seen.clear();
    critical.answers = {CriticalAnswer::retry};
    critical.onCall = [&](const CriticalError&) { os.clearFaults('A'); };  // the user puts it right
    // The machine's own log of critical errors keeps growing from case to case, so the check
    // compares it with the count taken here.
    std::size_t raised = os.criticalErrors().size();
    EXPECT_EQ(access(c.writing), dos_error::none);
    ASSERT_EQ(critical.seen.size(), 1u);
    EXPECT_FALSE(critical.seen[0].character_device);
    EXPECT_EQ(critical.seen[0].drive, 0);
    EXPECT_EQ(critical.seen[0].writing, c.writing);
    EXPECT_EQ(critical.seen[0].error_code, c.code);
    EXPECT_EQ(os.fileContent("A:\\X.TXT"), c.writing ? "new" : "old");
    EXPECT_EQ(os.criticalErrors().size(), raised + 1);

    c.fault();
    critical.seen.clear();
    critical.answers.clear();  // fails every one
    // Nothing may repair the fault this time, or the failing answer would not be what ends the
    // access.
    critical.onCall = nullptr;
    EXPECT_EQ(access(c.writing), dos_error::critical_error_failed);
    EXPECT_EQ(critical.seen.size(), 1u);
  }
}

TEST_F(SimOsTest, AFaultScriptedForSomeAccessesEndsByItself) {
  os.addDrive('A', SimOs::diskette());
  os.addFile("A:\\X.TXT", "x");
  // The fault covers two accesses. The first read raises it twice, is retried each time and
  // succeeds on the third attempt; the later read meets no fault, so the count stays at 2.
  os.failReads('A', critical_code::read_fault, 2);
  critical.otherwise = CriticalAnswer::retry;
  EXPECT_EQ(readFile(os, "A:\\X.TXT").value, "x");
  EXPECT_EQ(critical.seen.size(), 2u);
  EXPECT_EQ(readFile(os, "A:\\X.TXT").value, "x");
  EXPECT_EQ(critical.seen.size(), 2u);
  EXPECT_EQ(readFile(os, "C:\\NONE.TXT").error, dos_error::file_not_found);  // other drives unaffected
}

TEST_F(SimOsTest, AFullDiskIsAShortWriteAndFreeSpaceFollowsTheFiles) {
  SimDriveSpec small;
  // 4,096 bytes in clusters of one 512-byte sector make 8 clusters.
  small.capacity = 8 * 512;
  small.sectors_per_cluster = 1;
  os.addDrive('D', small);
  EXPECT_EQ(os.freeSpace(3).value.free_clusters, 8u);
  EXPECT_EQ(os.freeSpace(3).value.total_clusters, 8u);
  os.addDirectory("D:\\SUB");  // a directory takes a cluster
  auto handle = os.create("D:\\BIG.DAT", 0);
  ASSERT_TRUE(handle.ok());
  std::vector<std::uint8_t> chunk(3000, 0x55);
  auto first = os.write(handle.value, chunk);
  EXPECT_EQ(first.error, dos_error::none);
  EXPECT_EQ(first.value, 3000u);
  auto second = os.write(handle.value, chunk);
  EXPECT_EQ(second.error, dos_error::none);
  // SUB holds one of the 8 clusters, which leaves 7 * 512 = 3,584 bytes for the file. After the
  // first 3,000 only 584 fit. The error stays `none`, so a caller learns of the full disk only by
  // comparing the count written with the count asked for.
  EXPECT_EQ(second.value, 7u * 512 - 3000);  // up to the last free byte
  auto third = os.write(handle.value, chunk);
  EXPECT_EQ(third.error, dos_error::none);
  EXPECT_EQ(third.value, 0u);
  EXPECT_EQ(os.close(handle.value), dos_error::none);
  EXPECT_EQ(os.freeSpace(3).value.free_clusters, 0u);
  EXPECT_TRUE(critical.seen.empty());
  ASSERT_EQ(os.deleteFile("D:\\BIG.DAT"), dos_error::none);
  // Deleting the file returns its 7 clusters; the eighth still belongs to SUB.
  EXPECT_EQ(os.freeSpace(3).value.free_clusters, 7u);
}

TEST_F(SimOsTest, OneDisketteDriveAnswersToTwoLettersThroughTheDriveMap) {
  os.addSharedDiskette('A', 'B');
  os.addFile("A:\\X.TXT", "x");
  // The argument counts from 0 but the result counts from 1: 1 means A:, 2 means B:, and 0 means
  // that no letters share the drive.
  EXPECT_EQ(os.getLogicalDriveMap(0).value, 1);  // answering to A:
  EXPECT_EQ(os.getLogicalDriveMap(1).value, 1);
  EXPECT_EQ(os.getLogicalDriveMap(2).value, 0);  // C: shares its drive with no letter
  EXPECT_EQ(readFile(os, "A:\\X.TXT").value, "x");
  EXPECT_EQ(os.dosDiskettePrompts(), 0);
  EXPECT_EQ(readFile(os, "B:\\X.TXT").value, "x");  // the same medium, DOS asks for it
  EXPECT_EQ(os.dosDiskettePrompts(), 1);
  // The read through B: moved the map, so the drive now answers to B: until it is switched back.
  EXPECT_EQ(os.getLogicalDriveMap(0).value, 2);
  ASSERT_EQ(os.setLogicalDriveMap(0), dos_error::none);  // DK switches it itself: no prompt
  EXPECT_EQ(readFile(os, "A:\\X.TXT").value, "x");
  EXPECT_EQ(os.dosDiskettePrompts(), 1);
  EXPECT_EQ(os.driveKind(1).value, OsServices::DriveKind::removable);
  EXPECT_EQ(os.getLogicalDriveMap(7).error, dos_error::invalid_drive);
}

TEST_F(SimOsTest, VersionCountryEnvironmentAndClockAreSettings) {
  EXPECT_EQ(os.version().major, 6);
  EXPECT_EQ(os.version().minor, 22);
  // The first version is the one reported to programs, the second is the true one; the two can
  // differ.
  os.setVersion({5, 0, 0}, {6, 22, 0});
  EXPECT_EQ(os.version().major, 5);
  EXPECT_EQ(os.trueVersion().minor, 22);

  CountryInfo german;
  german.date_format = 1;
  german.date_separator = {'.', 0};
  os.setCountry(german);
  EXPECT_EQ(os.countryInfo().date_format, 1);
  EXPECT_EQ(os.countryInfo().date_separator[0], '.');

  os.setEnvironment({"COMSPEC=C:\\DOS\\COMMAND.COM", "TEMP=C:\\TMP"}, "C:\\TOOLS\\DK.EXE");
  auto block = os.environmentBlock();
  std::string text(block.begin(), block.end());
  // The NULs are appended one by one because a literal converted to std::string would end at the
  // first of them. The second NUL at the end closes the list of strings.
  std::string strings = std::string("COMSPEC=C:\\DOS\\COMMAND.COM") + '\0' + "TEMP=C:\\TMP" + '\0' + '\0';
  ASSERT_EQ(text.substr(0, strings.size()), strings);
  // The count takes two bytes, low byte first, so the path starts at `strings.size() + 2`.
  EXPECT_EQ(block[strings.size()], 1);  // the count, then the program's path
  EXPECT_EQ(text.substr(strings.size() + 2, 15), "C:\\TOOLS\\DK.EXE");

  EXPECT_EQ(os.timeOfDay().hours, 12);
  os.setTime({23, 59, 59, 99});
  EXPECT_EQ(os.timeOfDay().hundredths, 99);
  // A time source takes over from the fixed time set above; the date keeps its starting value.
  os.setTimeSource([] { return TimeOfDay{7, 30, 0, 50}; });
  EXPECT_EQ(os.timeOfDay().minutes, 30);
  EXPECT_EQ(os.dateOfDay().year, 1995);
}

}  // namespace
}  // namespace dk

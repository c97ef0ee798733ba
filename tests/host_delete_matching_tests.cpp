// Deleting the matching files of a host directory in one call: links,
// FIFOs and a directory large enough to be deleted on several threads, the
// changes another program made since DK listed the directory, and the
// critical errors of the deletions with Retry and Abort.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findNames;

constexpr std::uint8_t hidden_and_system = attribute::hidden | attribute::system;

class HostDeleteMatching : public testing::DosMachineTest<testing::HostMachine> {
 protected:
  testing::TempDirectory& dir() { return machine.dir; }
  // `count` files "f000.bak" ... in `relative`.
  void makeFiles(std::string_view relative, int count) {
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/f%03d.bak", i);
      dir().write(std::string(relative) + name, "x");
    }
  }
  // DOS names in `directory` ("D:\\BIG"), sorted, without "." and "..".
  std::vector<std::string> dosNames(OsServices& dos, const std::string& directory) {
    auto names = findNames(dos, directory + "\\*.*", 0x37);
    std::erase_if(names, [](const std::string& n) { return n[0] == '.'; });
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(HostDeleteMatching, FilesLinksToFilesAndFifosGoLinksToDirectoriesAndWhatLinksPointToStay) {
  makeFiles("big", 200);
  dir().write("outside.txt", "kept");
  dir().write("target/inside.txt", "kept");
  ASSERT_EQ(::symlink("../target", (dir() / "big/todir.bak").c_str()), 0);
  ASSERT_EQ(::symlink("../outside.txt", (dir() / "big/tofile.bak").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir() / "big/dangle.bak").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir() / "big/pipe.bak").c_str(), 0600), 0);
  dir().makeDirectory("big/sub.bak");
  dir().write("big/locked.bak", "x");
  ASSERT_EQ(::chmod((dir() / "big/locked.bak").c_str(), 0444), 0);
  ASSERT_EQ(dosNames(machine.os, "D:\\BIG").size(), 206u);  // listed before, as the panel has it

  auto deleted = machine.os.deleteMatchingFiles("D:\\BIG\\*.*", hidden_and_system);
  ASSERT_EQ(deleted.error, dos_error::none);
  EXPECT_EQ(deleted.value, 203u);
  EXPECT_EQ(dir().names("big"), (std::vector<std::string>{"locked.bak", "sub.bak", "todir.bak"}));
  EXPECT_EQ(dir().read("outside.txt"), "kept");
  EXPECT_EQ(dir().read("target/inside.txt"), "kept");
  // The listing DK kept equals the one a fresh machine reads.
  HostOs fresh(testing::HostMachine::settings(dir(), machine.config));
  EXPECT_EQ(dosNames(machine.os, "D:\\BIG"), dosNames(fresh, "D:\\BIG"));
  EXPECT_EQ(dosNames(machine.os, "D:\\BIG").size(), 3u);
  EXPECT_TRUE(critical.seen.empty());
}

TEST_F(HostDeleteMatching, ChangesAnotherProgramMadeSinceTheListingAreSeen) {
  for (int count : {5, 200}) {  // on the calling thread, and on several
    SCOPED_TRACE(count);
    makeFiles("d", count);
    dir().write("d/gone.bak", "x");
    ASSERT_EQ(dosNames(machine.os, "D:\\D").size(), static_cast<std::size_t>(count) + 1);
    dir().write("d/late.bak", "x");                                 // made
    ASSERT_EQ(::chmod((dir() / "d/f001.bak").c_str(), 0444), 0);    // made read-only
    ASSERT_EQ(::unlink((dir() / "d/gone.bak").c_str()), 0);          // deleted
    auto deleted = machine.os.deleteMatchingFiles("D:\\D\\*.BAK", hidden_and_system);
    ASSERT_EQ(deleted.error, dos_error::none);
    EXPECT_EQ(deleted.value, static_cast<std::size_t>(count));  // all but f001, and late
    EXPECT_EQ(dir().names("d"), std::vector<std::string>{"f001.bak"});
    EXPECT_EQ(dosNames(machine.os, "D:\\D"), std::vector<std::string>{"F001.BAK"});
    ASSERT_EQ(::chmod((dir() / "d/f001.bak").c_str(), 0644), 0);
    std::filesystem::remove_all(dir() / "d");
  }
}

TEST_F(HostDeleteMatching, AFailingDeletionIsACriticalErrorThatRetryRepeatsAndAbortEnds) {
  for (CriticalAnswer answer : {CriticalAnswer::retry, CriticalAnswer::fail}) {
    SCOPED_TRACE(answer == CriticalAnswer::retry ? "retry" : "abort");
    makeFiles("d", 200);
    int writes = 0;
    HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
    settings.fault = [&](DriveNumber, bool writing) { return writing && ++writes == 50 ? EIO : 0; };
    HostOs host(settings);
    testing::CriticalErrorRecorder recorder;
    recorder.answers = {answer};
    host.setCriticalErrorHandler(recorder.handler());
    auto deleted = host.deleteMatchingFiles("D:\\D\\*.*", hidden_and_system);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].error_code, critical_code::write_fault);
    EXPECT_TRUE(recorder.seen[0].writing);
    EXPECT_EQ(recorder.seen[0].drive, 3);
    if (answer == CriticalAnswer::retry) {
      ASSERT_EQ(deleted.error, dos_error::none);
      EXPECT_EQ(deleted.value, 200u);
      EXPECT_TRUE(dir().names("d").empty());
    } else {
      EXPECT_EQ(deleted.error, dos_error::critical_error_failed);
      // Nothing after the failing file was deleted once it failed.
      EXPECT_EQ(dir().names("d").size(), 151u);
      EXPECT_EQ(dosNames(host, "D:\\D").size(), 151u);
    }
    std::filesystem::remove_all(dir() / "d");
  }
}

}  // namespace
}  // namespace dk

// Saving in place of a host file: the old file survives every failure, and
// a successful save keeps what the old file had (permissions, extended
// attributes, links). Each test checks the bytes on the disk afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "dk/core/safe_save.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// Reads the file directly from the host and not through HostOs, so the checks see what is really
// on the disk. A file that cannot be opened gives an empty string.
std::string hostContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view of the text without a copy, so the text must live until the save has returned.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs real saves in a temporary directory that DOS paths reach as drive D:. A test chooses which
// writing call fails and with what error, and lists the answers the user would give to the
// critical error.
class SafeSaveHost : public ::testing::Test {
 protected:
  SafeSaveHost() {
    HostSettings settings = testing::HostMachine::settings(dir, config);
    settings.fault = [this](DriveNumber, bool writing) {
      if (!writing) return 0;
      ++writing_calls;
      // Calls are counted from 1, and a fail_from of 0 means no fault. With 2, the first call
      // works and the rest fail; with `once` also set, only the second fails. Reading calls are
      // not counted.
      if (fail_from != 0 && writing_calls >= fail_from && (!once || writing_calls == fail_from)) return fault;
      return 0;
    };
    os.emplace(settings);
    os->setCriticalErrorHandler([this](const CriticalError& error) {
      seen.push_back(error);
      // Answers are used up in order, and when none is left the answer is to fail, so a retry
      // cannot go on forever.
      const CriticalAnswer answer = answers.empty() ? CriticalAnswer::fail : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (answer == CriticalAnswer::retry) fail_from = 0;  // the user mends the disk
      if (answer == CriticalAnswer::fail) happened = 1;
      return answer;
    });
  }
  SafeSave save(std::string_view dosPath, std::string_view content) {
    DiskCall disk(*os, happened);
    return saveFileSafely(disk, dosPath, bytesOf(content), std::nullopt);
  }
  // Only the file the test made: no temporary file left behind.
  std::vector<std::string> entries() const {
    // The order of a directory listing is not specified, so the names are sorted before they are
    // compared. Files inside subdirectories are not listed.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempDirectory dir;
  testing::TempDirectory config;
  // Built in the constructor's body, once the settings hold the fault function. It stands after
  // the two directories so that it is destroyed before they are.
  std::optional<HostOs> os;
  std::uint8_t happened = 0;
  int writing_calls = 0;
  int fail_from = 0;
  int fault = 0;
  bool once = false;  // a passing fault: later calls work again
  std::vector<CriticalAnswer> answers;
  std::vector<CriticalError> seen;
};

TEST_F(SafeSaveHost, PermissionBitsAndExtendedAttributesAreKept) {
  dir.write("keep.txt", "old");
  const std::string path = dir / "keep.txt";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Not every file system takes user attributes. Where this fails, the attribute checks are
  // skipped and the permissions are still tested.
  const bool xattrs = ::setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0;
  const std::string dos_attribute = "0x22";  // hidden and archive
  if (xattrs) {
    ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", dos_attribute.data(), dos_attribute.size(), 0), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  ASSERT_TRUE(save("D:\\KEEP.TXT", "new content\r\n").saved);
  EXPECT_EQ(hostContent(path), "new content\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (xattrs) {
    // Zeroed because the attribute is stored as four bytes without a terminator, which the string
    // comparison below needs.
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    auto attributes = os->getAttributes("D:\\KEEP.TXT");
    ASSERT_TRUE(attributes.ok());
    EXPECT_EQ(attributes.value & attribute::hidden, attribute::hidden);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"keep.txt"});
}

TEST_F(SafeSaveHost, ALinkIsFollowedAndStays) {
  dir.makeDirectory("real");
  dir.write("real/target.txt", "old");
  ASSERT_EQ(::symlink("real/target.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_TRUE(save("D:\\LINK.TXT", "through the link").saved);
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and report a regular file even with the
  // link intact.
  ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(hostContent(dir / "real/target.txt"), "through the link");
  // A link whose file is gone: the file is made where it points.
  ASSERT_EQ(::symlink("real/later.txt", (dir / "dangling").c_str()), 0);
  ASSERT_TRUE(save("D:\\DANGLING", "made").saved);
  EXPECT_EQ(hostContent(dir / "real/later.txt"), "made");
  ASSERT_EQ(::lstat((dir / "dangling").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Replacing a.txt by a new file would leave b.txt with the old text, as the two names would no
// longer share one file. Such a file has to be rewritten where it is.
TEST_F(SafeSaveHost, AHardLinkedFileIsWrittenInPlace) {
  dir.write("a.txt", "one two three");
  ASSERT_EQ(::link((dir / "a.txt").c_str(), (dir / "b.txt").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat((dir / "a.txt").c_str(), &before), 0);
  // The second text is shorter than the first, so the test also fails if the file is not cut to
  // its new length: 5 bytes written over 31 would leave 26 old ones.
  for (const std::string content : {"longer than the old content was", "short"}) {
    ASSERT_TRUE(save("D:\\A.TXT", content).saved);
    EXPECT_EQ(hostContent(dir / "a.txt"), content);
    EXPECT_EQ(hostContent(dir / "b.txt"), content);
  }
  struct stat after {};
  ASSERT_EQ(::stat((dir / "b.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(SafeSaveHost, AFullDiskLeavesTheOldFile) {
  dir.write("full.txt", "the old text");
  fail_from = 2;  // the temporary file is made, nothing fits into it
  fault = ENOSPC;
  once = true;    // removing the temporary file works on a full disk
  const SafeSave result = save("D:\\FULL.TXT", "a new text that does not fit");
  // The error stays `none` here although nothing was saved, so a caller has to test `saved` and
  // not the error alone.
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.error, dos_error::none);  // a short write: the disk is full
  EXPECT_EQ(hostContent(dir / "full.txt"), "the old text");
  EXPECT_EQ(entries(), std::vector<std::string>{"full.txt"});
}

TEST_F(SafeSaveHost, AFileSizeLimitMidWayLeavesTheOldFile) {
  dir.write("limit.txt", "small old file");
  struct sigaction ignore {};
  // Writing past the size limit raises SIGXFSZ, which by default ends the process. When it is
  // ignored, the write reports an error instead.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // one again.
  rlimit small = old_limit;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(300000, 'x');
  // The result is kept and checked after the limit and the signal action are put back: both hold
  // for the whole process and would affect later tests.
  const SafeSave result = save("D:\\LIMIT.TXT", big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(hostContent(dir / "limit.txt"), "small old file");
  EXPECT_EQ(entries(), std::vector<std::string>{"limit.txt"});
}

TEST_F(SafeSaveHost, AReadOnlyFileSystemAbortedLeavesTheFileRetriedSaves) {
  dir.write("ro.txt", "unchanged");
  fail_from = 1;
  fault = EROFS;
  answers = {CriticalAnswer::fail};
  SafeSave result = save("D:\\RO.TXT", "changed");
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.error, dos_error::critical_error_failed);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().error_code, critical_code::write_protected);
  EXPECT_EQ(hostContent(dir / "ro.txt"), "unchanged");

  // Starts the count again, so that fail_from = 1 means the first writing call of this second
  // save.
  writing_calls = 0;
  fail_from = 1;
  // On retry the handler clears the fault, so the repeated call works and the same save goes on to
  // its end.
  answers = {CriticalAnswer::retry};
  result = save("D:\\RO.TXT", "changed");
  EXPECT_TRUE(result.saved);
  EXPECT_EQ(hostContent(dir / "ro.txt"), "changed");
  EXPECT_EQ(entries(), std::vector<std::string>{"ro.txt"});
}

TEST_F(SafeSaveHost, AWriteFaultInTheMiddleAbortedLeavesTheOldFile) {
  dir.write("mid.txt", "first version");
  // The temporary file is made and its first piece written; the second fails.
  fail_from = 3;
  fault = EIO;
  once = true;
  answers = {CriticalAnswer::fail};
  // Long enough to need more than one write, so the failure comes when part of the new text is
  // already in the temporary file.
  const std::string content(200000, 'm');
  const SafeSave result = save("D:\\MID.TXT", content);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.error, dos_error::critical_error_failed);
  EXPECT_EQ(hostContent(dir / "mid.txt"), "first version");
  EXPECT_EQ(entries(), std::vector<std::string>{"mid.txt"});
}

TEST_F(SafeSaveHost, ANewFileAndADirectoryInTheWay) {
  ASSERT_TRUE(save("D:\\FRESH.TXT", "fresh").saved);
  EXPECT_EQ(hostContent(dir / "fresh.txt"), "fresh");
  dir.makeDirectory("sub");
  // A directory has the wanted name. The save must be refused with the directory untouched and no
  // temporary file left beside it.
  const SafeSave result = save("D:\\SUB", "not here");
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.error, dos_error::access_denied);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"fresh.txt", "sub"}));
}

}  // namespace
}  // namespace dk

// Copying many files of a host directory to new names in one call: only
// targets that are not there are made, each complete with the source's
// time and permission bits; a file not copied leaves nothing behind; a
// move's sources go only for the files copied, and the listings follow.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findNames;

class HostCopyNewFiles : public testing::DosMachineTest<testing::HostMachine> {
 protected:
  testing::TempDirectory& dir() { return machine.dir; }
  static std::string name(int i) {
    char out[16];
    std::snprintf(out, sizeof out, "F%03d.DAT", i);
    return out;
  }
  static std::string hostName(int i) { return testing::HostMachine::hostForm(name(i)); }
  // `count` files in "src", each its own content, and the empty "out".
  void makeFiles(int count) {
    for (int i = 0; i < count; ++i) dir().write("src/" + hostName(i), std::string(static_cast<std::size_t>(100 + i * 53), static_cast<char>('a' + i % 26)));
    dir().makeDirectory("out");
  }
  std::vector<OsServices::NewFileCopy> orders(int count) {
    std::vector<OsServices::NewFileCopy> out;
    for (int i = 0; i < count; ++i) out.push_back({"D:\\SRC\\" + name(i), "D:\\OUT\\" + name(i)});
    return out;
  }
  std::vector<std::string> dosNames(const std::string& directory) {
    auto names = findNames(machine.os, directory + "\\*.*", 0x37);
    std::erase_if(names, [](const std::string& n) { return n[0] == '.'; });
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(HostCopyNewFiles, OnlyNewTargetsAreMadeEachCompleteWithTheSourcesTimeAndPermissionBits) {
  constexpr int count = 60;  // enough for several threads
  makeFiles(count);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::chmod((dir() / ("src/" + hostName(7))).c_str(), 0750), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir() / ("src/" + hostName(7))).c_str(), times, 0), 0);
  dir().write("out/" + hostName(5), "there before");
  ASSERT_EQ(dosNames("D:\\OUT").size(), 1u);  // listed before, as a panel has it

  std::vector<OsServices::NewFileCopy> files = orders(count);
  files.push_back({"D:\\SRC\\MISSING.DAT", "D:\\OUT\\MISSING.DAT"});
  files.push_back({"D:\\SRC\\" + name(1), "D:\\OUT\\NUL"});
  std::vector<OsServices::NewFileCopied> done(files.size());
  ASSERT_TRUE(machine.os.copiesNewFiles(3, 3));
  machine.os.copyNewFiles(files, false, done);

  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(name(i));
    EXPECT_EQ(done[static_cast<std::size_t>(i)].copied, i != 5);
    EXPECT_FALSE(done[static_cast<std::size_t>(i)].source_deleted);
    EXPECT_EQ(dir().read("src/" + hostName(i)).size(), 100u + static_cast<std::size_t>(i) * 53);
    if (i != 5) {
      EXPECT_EQ(dir().read("out/" + hostName(i)), dir().read("src/" + hostName(i)));
    }
  }
  EXPECT_EQ(dir().read("out/" + hostName(5)), "there before");
  EXPECT_FALSE(done[count].copied);
  EXPECT_FALSE(done[count + 1].copied);
  struct stat copied {};
  ASSERT_EQ(::stat((dir() / ("out/" + hostName(7))).c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mode & 07777, 0750u & ~mask);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 987654321);
  // Nothing else was made, and the listing holds every new name at once.
  EXPECT_EQ(dir().names("out").size(), static_cast<std::size_t>(count));
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) expected.push_back(name(i));
  EXPECT_EQ(dosNames("D:\\OUT"), expected);
  // Another program's change after it is seen at the next call.
  std::filesystem::remove(dir() / ("out/" + hostName(10)));
  expected.erase(expected.begin() + 10);
  EXPECT_EQ(dosNames("D:\\OUT"), expected);
  auto attributes = machine.os.getAttributes("D:\\OUT\\" + name(9));
  ASSERT_TRUE(attributes.ok());
  EXPECT_EQ(attributes.value, attribute::archive);
}

TEST_F(HostCopyNewFiles, AMoveDeletesTheSourcesOfTheFilesCopiedAndNoOther) {
  constexpr int count = 30;
  makeFiles(count);
  dir().write("out/" + hostName(3), "there before");
  ASSERT_EQ(::chmod((dir() / ("src/" + hostName(4))).c_str(), 0444), 0);  // read-only: copied, kept
  ASSERT_EQ(dosNames("D:\\SRC").size(), static_cast<std::size_t>(count));

  std::vector<OsServices::NewFileCopy> files = orders(count);
  std::vector<OsServices::NewFileCopied> done(files.size());
  machine.os.copyNewFiles(files, true, done);

  std::vector<std::string> left;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(name(i));
    const bool copied = i != 3;
    EXPECT_EQ(done[static_cast<std::size_t>(i)].copied, copied);
    EXPECT_EQ(done[static_cast<std::size_t>(i)].source_deleted, copied && i != 4);
    EXPECT_EQ(dir().exists("src/" + hostName(i)), !copied || i == 4);
    if (!copied || i == 4) left.push_back(name(i));
  }
  EXPECT_EQ(dir().read("out/" + hostName(3)), "there before");
  EXPECT_EQ(dir().read("out/" + hostName(4)), std::string(100 + 4 * 53, 'e'));
  EXPECT_EQ(dosNames("D:\\SRC"), left);
}

}  // namespace
}  // namespace dk

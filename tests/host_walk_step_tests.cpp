// A walk's step into a directory looks for changes once: the walk guard's
// look at the directory serves the search of it that follows at once. Any
// other call in between (to the drives, to a file, another search, the walk
// going elsewhere), or a search of anything else, looks again: what another
// program changed before such a call is seen by the search.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dk/platform/host/os_alias_cache.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using Search = OsServices::WalkSearch;

// The names a walk's search of `mask` gives.
std::vector<std::string> walkNames(OsServices& dos, const std::string& mask, Search kind = Search::sizes) {
  std::vector<std::string> out;
  FindRecord record;
  for (DosError e = dos.findFirstInWalk(mask, 0x37, kind, record); e == dos_error::none; e = dos.findNext(record))
    out.emplace_back(record.name.data());
  return out;
}

bool lists(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A file made by another program in `directory` (host form), the
// directory's time put back, so that only its watch tells of it.
void madeOutside(const testing::TempDirectory& t, const std::string& directory, const std::string& name) {
  struct stat info {};
  ::stat((t / directory).c_str(), &info);
  t.write(directory + "/" + name, "x");
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = info.st_mtim;
  ::utimensat(AT_FDCWD, (t / directory).c_str(), times, 0);
}

struct Tree {
  testing::HostMachine machine;
  FileHandle held = 0;  // D:\B\TWO.TXT, open for reading and writing
  Tree() {
    const testing::TempDirectory& t = machine.dir;
    t.write("A/one.txt", "1");
    t.write("A/SUB/three.txt", "333");
    t.write("B/two.txt", "22");
    // Every listing kept and watched, as after a walk over the tree.
    for (const char* mask : {"D:\\*.*", "D:\\A\\*.*", "D:\\A\\SUB\\*.*", "D:\\B\\*.*"}) (void)walkNames(machine.os, mask);
    auto opened = machine.os.open("D:\\B\\TWO.TXT", OpenAccess::read_write);
    if (opened.ok()) held = opened.value;
  }
};

TEST(HostWalkStepTest, AChangeMadeAfterAnotherCallThatFollowedTheGuardsLookIsSeenByTheSearch) {
  if (!AliasCache::changesReported(testing::TempDirectory().path()))
    GTEST_SKIP() << "the test directory's file system does not report changes (or no inotify here)";
  struct Case {
    const char* what;
    std::function<void(HostOs&, FileHandle)> between;
  };
  const std::vector<Case> cases = {
      {"the status of a file", [](HostOs& os, FileHandle) { (void)os.getAttributes("D:\\B\\TWO.TXT"); }},
      {"a search of another directory", [](HostOs& os, FileHandle) { (void)walkNames(os, "D:\\B\\*.*"); }},
      {"a find first of another directory",
       [](HostOs& os, FileHandle) {
         FindRecord record;
         (void)os.findFirst("D:\\B\\*.*", 0x37, record);
       }},
      {"a walk search that ended before reaching the drive (a device name)",
       [](HostOs& os, FileHandle) { (void)walkNames(os, "D:\\A\\NUL"); }},
      {"the walk going into another directory", [](HostOs& os, FileHandle) { (void)os.walkInto("D:\\B"); }},
      {"a read from an open file",
       [](HostOs& os, FileHandle held) {
         std::uint8_t byte = 0;
         (void)os.read(held, std::span(&byte, 1));
       }},
      {"a write to an open file",
       [](HostOs& os, FileHandle held) {
         const std::uint8_t byte = 'w';
         (void)os.write(held, std::span(&byte, 1));
       }},
      {"the host path of a file", [](HostOs& os, FileHandle) { (void)os.hostPathOf("D:\\B\\TWO.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    HostOs& os = tree.machine.os;
    ASSERT_NE(tree.held, 0);
    ASSERT_TRUE(os.walkInto("D:\\A").ok());
    c.between(os, tree.held);
    madeOutside(tree.machine.dir, "A", "outside.txt");
    EXPECT_TRUE(lists(walkNames(os, "D:\\A\\*.*"), "OUTSIDE.TXT"));
    (void)os.close(tree.held);
  }
}

TEST(HostWalkStepTest, OnlyTheWalkSearchOfTheDirectoryWalkedIntoGoesWithoutALookOfItsOwn) {
  if (!AliasCache::changesReported(testing::TempDirectory().path()))
    GTEST_SKIP() << "the test directory's file system does not report changes (or no inotify here)";
  struct Case {
    const char* what;
    const char* changed;  // host directory
    std::function<std::vector<std::string>(HostOs&)> search;
  };
  const std::vector<Case> cases = {
      {"a walk search of another directory", "B", [](HostOs& os) { return walkNames(os, "D:\\B\\*.*"); }},
      {"a walk search of a subdirectory", "A/SUB", [](HostOs& os) { return walkNames(os, "D:\\A\\SUB\\*.*"); }},
      {"a find first of the directory walked into", "A",
       [](HostOs& os) {
         std::vector<std::string> out;
         FindRecord record;
         for (DosError e = os.findFirst("D:\\A\\*.*", 0x37, record); e == dos_error::none; e = os.findNext(record))
           out.emplace_back(record.name.data());
         return out;
       }},
      {"the directory walked into, searched again", "A",
       [](HostOs& os) {
         (void)walkNames(os, "D:\\A\\*.*", Search::directories);
         return walkNames(os, "D:\\A\\*.*");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    HostOs& os = tree.machine.os;
    ASSERT_TRUE(os.walkInto("D:\\A").ok());
    madeOutside(tree.machine.dir, c.changed, "outside.txt");
    EXPECT_TRUE(lists(c.search(os), "OUTSIDE.TXT"));
  }
}

// The look skipped is one that had nothing new to take: the walk finds every
// change made before the guard looked, also in a tree read ahead.
TEST(HostWalkStepTest, ASizesWalkSeesWhatAnotherProgramChangedBeforeItStarted) {
  if (!AliasCache::changesReported(testing::TempDirectory().path()))
    GTEST_SKIP() << "the test directory's file system does not report changes (or no inotify here)";
  Tree tree;
  HostOs& os = tree.machine.os;
  madeOutside(tree.machine.dir, "A/SUB", "outside.txt");
  ::unlink((tree.machine.dir / "A/one.txt").c_str());
  ASSERT_TRUE(os.walkInto("D:\\A").ok());
  const auto a = walkNames(os, "D:\\A\\*.*");
  EXPECT_FALSE(lists(a, "ONE.TXT"));
  ASSERT_TRUE(os.walkInto("D:\\A\\SUB").ok());
  EXPECT_TRUE(lists(walkNames(os, "D:\\A\\SUB\\*.*"), "OUTSIDE.TXT"));
  (void)os.close(tree.held);
}

}  // namespace
}  // namespace dk

// The directory tree on the host: real directories on a temporary drive,
// links into directories and pseudo file systems left unwalked, a tree
// file kept beside them, a read-only drive and an unreadable directory, a
// directory hidden or shown by another program between two scans.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dk/platform/host/os_attributes.h"
#include "dk/tools/host/host_tree_file.h"
#include "dk/tools/host/host_walk_guard.h"
#include "dk/tools/tree_file.h"
#include "sim_fixture.h"
#include "tree_support.h"

namespace dk {
namespace {

using testing::treeLines;
using Lines = std::vector<std::string>;

// Each test gets a temporary directory as drive D, a HostOs over it and a rig that loads and scans
// trees. Write errors on D can be switched on while a test runs.
class TreeHostTest : public ::testing::Test {
 protected:
  TreeHostTest() {
    os.setCriticalErrorHandler(critical.handler());
    rig.guard = hostWalkGuard(os);
  }
  static HostSettings settings(const testing::TempDirectory& area, const testing::TempDirectory& config,
                               const int* fault) {
    HostSettings s = testing::HostMachine::settings(area, config);
    // The pointer is captured, not the number, so a test can set write_fault after the HostOs has
    // been built. Drive 3 is D; reads and other drives get 0, no fault.
    s.fault = [fault](DriveNumber drive, bool writing) { return drive == 3 && writing ? *fault : 0; };
    return s;
  }

  // The order of these members matters: the settings for os use both directories and the address
  // of write_fault, and rig needs os, so each must be declared before its user.
  testing::TempDirectory dir;
  testing::TempDirectory config;
  int write_fault = 0;
  HostOs os{settings(dir, config, &write_fault)};
  testing::CriticalErrorRecorder critical;
  testing::TreeRig rig{os};
};

TEST_F(TreeHostTest, RealDirectoriesAreScannedSavedAndReadBack) {
  // The four paths make six directories, docs and src among them. With the root that is 7 entries;
  // the file written next is not counted.
  for (const char* d : {"docs/letters", "docs/old", "src/lib", "src/tools"}) dir.makeDirectory(d);
  dir.write("docs/readme.txt", "x");
  EXPECT_EQ(rig.load('D'), TreeSource::scanned);
  EXPECT_EQ(rig.tree.count, 7);
  EXPECT_NE(rig.tree.find('D', "D:\\DOCS\\LETTERS"), rig.tree.count);
  EXPECT_NE(rig.tree.find('D', "D:\\SRC\\TOOLS"), rig.tree.count);
  const std::string bytes = dir.read("treeinfo.ncd");  // names DK creates are lower case on the host
  const auto encoded = encodeTreeFile(rig.tree);
  EXPECT_EQ(bytes, std::string(encoded.begin(), encoded.end()));

  // A second rig starts with a tree of its own, so what it holds can only come from the saved
  // file.
  testing::TreeRig again(os);
  EXPECT_EQ(again.load('D'), TreeSource::file);
  EXPECT_EQ(treeLines(again.tree), treeLines(rig.tree));

  // Invalidating clears the first byte of the magic and keeps the length. The decoder refuses such
  // a file. The path may name a directory below the root; the file is still the drive's one.
  EXPECT_EQ(invalidateTreeFile(rig.context().file, "D:\\SRC"), dos_error::none);
  EXPECT_EQ(dir.read("treeinfo.ncd")[0], '\0');
  EXPECT_EQ(dir.read("treeinfo.ncd").size(), bytes.size());
}

TEST_F(TreeHostTest, ALinkIntoADirectoryIsAnEntryButIsNotWalked) {
  dir.makeDirectory("a/b");
  // The target is relative to the link's own directory, so loop leads from a back to the drive's
  // root, and a walk that followed it would go round in circles.
  std::filesystem::create_directory_symlink("..", dir / "a/loop");
  std::filesystem::create_directory_symlink(dir / "a", dir / "toa");
  rig.load('D');
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
  Lines lines = treeLines(rig.tree);
  // The host gives directories in no fixed order, so all lines but the root are sorted, by level
  // first. B appearing once shows that TOA was not walked.
  std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(lines, (Lines{"0 \\", "1 A", "1 TOA", "2 B", "2 LOOP"}));
}

TEST_F(TreeHostTest, ADirectoryAnotherProgramHidesOrShowsIsLeftOutOrShownByTheNextScan) {
  for (const char* d : {"docs/letters/old", "docs/notes", "src/lib"}) dir.makeDirectory(d);
  const std::string letters = dir / "docs/letters";
  auto shown = [&] {
    // Scans directly instead of calling loadTree, so a saved tree file cannot answer for the disk.
    scanTree(rig.scanContext(), 'D', rig.tree);
    EXPECT_EQ(rig.tree.status, TreeStatus::complete);
    return rig.tree.find('D', "D:\\DOCS\\LETTERS") != rig.tree.count;
  };
  EXPECT_TRUE(shown());
  EXPECT_TRUE(shown());  // the listings kept, what is stored known
  const std::string hidden = "0x12";
  // The attribute is written past HostOs, as another program would do it, so the next scan has to
  // notice the change by itself. File systems without extended attributes skip the test.
  if (::setxattr(letters.c_str(), dos_attribute_name, hidden.data(), hidden.size(), 0) != 0)
    GTEST_SKIP() << "no extended attributes here";
  EXPECT_FALSE(shown());
  // Hiding a directory takes everything below it out of the tree too, while its sibling NOTES
  // stays.
  EXPECT_EQ(rig.tree.find('D', "D:\\DOCS\\LETTERS\\OLD"), rig.tree.count);
  EXPECT_NE(rig.tree.find('D', "D:\\DOCS\\NOTES"), rig.tree.count);
  ASSERT_EQ(::removexattr(letters.c_str(), dos_attribute_name), 0);
  EXPECT_TRUE(shown());
  EXPECT_NE(rig.tree.find('D', "D:\\DOCS\\LETTERS\\OLD"), rig.tree.count);
}

TEST_F(TreeHostTest, PseudoFileSystemsAreNotWalked) {
  // The guard answers whether a directory may be walked; false keeps the scan out of it.
  const WalkGuard guard = hostWalkGuard(os);
  EXPECT_FALSE(guard("C:\\PROC"));
  EXPECT_FALSE(guard("C:\\SYS"));
  EXPECT_TRUE(guard("C:\\"));
  EXPECT_TRUE(guard("C:\\USR"));
  dir.makeDirectory("real");
  EXPECT_TRUE(guard("D:\\REAL"));
}

TEST_F(TreeHostTest, AReadOnlyDriveBeepsAndTheTreeIsStillThere) {
  for (const char* d : {"a", "b", "c", "d", "e"}) dir.makeDirectory(d);
  write_fault = EROFS;
  std::vector<bool> suppressed;
  // The flag is sampled inside the handler because its value after the load would not tell what it
  // was during the error.
  critical.onCall = [&](const CriticalError&) { suppressed.push_back(rig.suppressed); };
  EXPECT_EQ(rig.load('D'), TreeSource::scanned);
  EXPECT_EQ(rig.tree.count, 6);
  // The failed save costs one beep and nothing else: the scanned tree with its 6 entries stays
  // usable.
  EXPECT_EQ(rig.screen.beeps, 1);
  EXPECT_FALSE(dir.exists("treeinfo.ncd"));
  EXPECT_EQ(suppressed, std::vector<bool>(suppressed.size(), true));
}

TEST_F(TreeHostTest, AnUnreadableDirectoryIsALeaf) {
  dir.makeDirectory("open/inner");
  dir.makeDirectory("closed/hidden");
  ::chmod((dir / "closed").c_str(), 0);
  // A privileged user gets past mode 0, and then nothing would be unreadable, so the test is
  // skipped.
  if (::access((dir / "closed/hidden").c_str(), F_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  rig.load('D');
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
  EXPECT_NE(rig.tree.find('D', "D:\\CLOSED"), rig.tree.count);
  EXPECT_EQ(rig.tree.find('D', "D:\\CLOSED\\HIDDEN"), rig.tree.count);
  EXPECT_NE(rig.tree.find('D', "D:\\OPEN\\INNER"), rig.tree.count);
}

TEST_F(TreeHostTest, AFixedDriveKeepsItsTreeFileInTheCacheNotInItsRoot) {
  for (const char* d : {"a", "b", "c", "d", "e"}) dir.makeDirectory(d);
  testing::TempDirectory cache;
  auto context = rig.context();
  context.file.file_path = hostTreeFileLocator(os, cache / "trees");
  EXPECT_EQ(loadTree(context, 'D', rig.tree), TreeSource::scanned);
  EXPECT_FALSE(dir.exists("treeinfo.ncd"));
  std::string name;
  // The cache names a drive's directory after its host path with each slash written as %2F, so
  // /tmp/x becomes %2Ftmp%2Fx, a single path component.
  for (char c : dir.path()) name += c == '/' ? std::string("%2F") : std::string(1, c);
  const std::string kept = cache.read("trees/" + name + "/treeinfo.ncd");
  // Five directories and the root: 6 * 16 + 11 = 107 bytes.
  EXPECT_EQ(kept.size(), treeFileSize(6));
  TreeBuffer again;
  EXPECT_EQ(loadTree(context, 'D', again), TreeSource::file);
  EXPECT_EQ(invalidateTreeFile(context.file, "D:\\A"), dos_error::none);
  EXPECT_EQ(cache.read("trees/" + name + "/treeinfo.ncd")[0], '\0');
}

TEST_F(TreeHostTest, ARemovableDriveKeepsItsTreeFileInItsRoot) {
  testing::TempDirectory medium;
  for (const char* d : {"a", "b", "c", "d", "e"}) medium.makeDirectory(d);
  HostSettings s = testing::HostMachine::settings(dir, config);
  DriveMapping removable;
  removable.host_root = medium.path();
  removable.kind = OsServices::DriveKind::removable;
  // Drive 0 is A. The mapping must be in the settings before the HostOs is built from them, hence
  // a machine of its own instead of the fixture's.
  s.drives.set(0, removable);
  HostOs machine(s);
  testing::TreeRig here(machine);
  testing::TempDirectory cache;
  auto context = here.context();
  context.file.file_path = hostTreeFileLocator(machine, cache / "trees");
  EXPECT_EQ(loadTree(context, 'A', here.tree), TreeSource::scanned);
  EXPECT_EQ(medium.read("treeinfo.ncd").size(), treeFileSize(6));
  EXPECT_TRUE(cache.names().empty());
}

TEST_F(TreeHostTest, AFixedDriveSaidToKeepItsTreeFileInItsRootDoesSo) {
  for (const char* d : {"a", "b", "c", "d", "e"}) dir.makeDirectory(d);
  HostSettings s = testing::HostMachine::settings(dir, config);
  s.drives = DriveMap::parse("D: " + dir.path() + "\nD: treefile root\n", "", "/");
  // An empty problem list shows that both lines were understood; otherwise a misread option could
  // go unnoticed.
  ASSERT_TRUE(s.drives.problems().empty());
  ASSERT_NE(s.drives.at(3), nullptr);
  HostOs machine(s);
  testing::TreeRig here(machine);
  testing::TempDirectory cache;
  auto context = here.context();
  context.file.file_path = hostTreeFileLocator(machine, cache / "trees");
  EXPECT_EQ(loadTree(context, 'D', here.tree), TreeSource::scanned);
  EXPECT_EQ(dir.read("treeinfo.ncd").size(), treeFileSize(6));
  EXPECT_TRUE(cache.names().empty());
}

TEST_F(TreeHostTest, WithoutAPlaceForTheFileTheTreeIsScannedEachTimeQuietly) {
  for (const char* d : {"a", "b", "c", "d", "e"}) dir.makeDirectory(d);
  auto context = rig.context();
  context.file.file_path = hostTreeFileLocator(os, "");
  EXPECT_EQ(loadTree(context, 'D', rig.tree), TreeSource::scanned);
  // Nothing was kept by the first load, so the second scans again. Having no place is not an
  // error: no beep, and invalidating succeeds with nothing to do.
  EXPECT_EQ(loadTree(context, 'D', rig.tree), TreeSource::scanned);
  EXPECT_EQ(rig.screen.beeps, 0);
  EXPECT_EQ(invalidateTreeFile(context.file, "D:\\"), dos_error::none);
}

}  // namespace
}  // namespace dk

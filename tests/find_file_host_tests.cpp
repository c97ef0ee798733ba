// Find file on host directories: links, FIFOs, unreadable entries, pseudo
// file systems and the drive kinds of "*:".

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "dk/tools/find_file_command.h"
#include "dk/tools/find_file_search.h"
#include "dk/tools/host/host_walk_guard.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

using Strings = std::vector<std::string>;

// Host directories come in no set order: the lines sorted.
Strings sorted(Strings lines) {
  // The sort gives a fixed order to compare, but it gives up the grouping, so a comparison of
  // sorted lines proves which lines exist and not which header a file stood under.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Runs searches over a temporary host directory that the tests see as drive D:. `bench` is built
// on `machine`, so `machine` must stay declared before it. `critical` records the critical errors
// raised on the way, which lets a test demand that there were none.
class FindFileHost : public ::testing::Test {
 protected:
  FindFileHost() {
    machine.os.setCriticalErrorHandler(critical.handler());
  }

  // Splits the text into start directories and a mask, searches each directory into one list and
  // returns that list as plain names, with "-" for a separator line. The list lies in the bench's
  // work buffer, which the next call uses again, so the names are copied out before returning.
  Strings subjects(std::string_view nameText, std::string_view containing = {}) {
    const FindFileStart start = findFileStart(bench.env.disk(), nameText);
    FoundList list(std::span<std::uint8_t>(bench.state->transient.work_buffer));
    SearchPatterns patterns = compileSearchPattern(containing, false, identityCaseTable());
    // A null pattern pointer makes this a search by name alone. The last but one argument is the
    // guard that keeps the walk out of pseudo file systems.
    FindFileSearch run{bench.env, list, findFileMask(start.pattern), containing.empty() ? nullptr : &patterns,
                       hostWalkGuard(machine.os), {}};
    for (const auto& directory : start.directories) run.run(directory);
    Strings out;
    for (std::size_t i = 0; i < list.count(); ++i)
      out.push_back(list.at(i).kind() == FoundRecord::Kind::separator ? "-" : list.at(i).subject());
    return out;
  }

  HostMachine machine;
  CriticalErrorRecorder critical;
  FileOpsBench<HostMachine> bench{machine};
};

// Both searches must give the same two groups: "readme" matches by name in DOCS and SRC, and
// "QUICK" matches "Quick" and "quick" whatever the case, while notes.txt holds neither. Two groups
// need one separator.
TEST_F(FindFileHost, NamesAndContentsInARealTree) {
  machine.dir.write("docs/readme.txt", "The Quick brown fox");
  machine.dir.write("docs/notes.txt", "nothing here");
  machine.dir.write("src/readme.md", "quick");
  const Strings expected = sorted({"D:\\DOCS", "readme.txt", "-", "D:\\SRC", "readme.md"});
  EXPECT_EQ(sorted(subjects("D:\\readme")), expected);
  EXPECT_EQ(sorted(subjects("D:\\*.*", "QUICK")), expected);
  EXPECT_TRUE(critical.seen.empty());
}

TEST_F(FindFileHost, LinksLoopsFifosAndUnreadableEntries) {
  machine.dir.write("a/hit.txt", "needle");
  // This link leads from A back to the root and the next one leads to A again. A walk that went
  // through either would list hit.txt more often than the counts below allow.
  ASSERT_EQ(::symlink("..", (machine.dir / "a/loop").c_str()), 0);
  ASSERT_EQ(::symlink((machine.dir / "a").c_str(), (machine.dir / "link").c_str()), 0);
  // The name ends in .txt so that the content search below does meet the FIFO. Opening a FIFO for
  // reading normally blocks until a writer comes, so an attempt would hang the test.
  ASSERT_EQ(::mkfifo((machine.dir / "a/pipe.txt").c_str(), 0600), 0);
  machine.dir.write("locked/hit.txt", "needle");
  machine.dir.write("secret.txt", "needle");
  ::chmod((machine.dir / "secret.txt").c_str(), 0);
  ::chmod((machine.dir / "locked").c_str(), 0);
  // Permission bits do not stop root, so LOCKED and secret.txt are readable when the tests run as
  // root, and the expected results depend on it.
  const bool root = ::geteuid() == 0;
  // The names: the links are entries, never gone through.
  const Strings names = subjects("D:\\*.*");
  EXPECT_EQ(std::count(names.begin(), names.end(), "hit.txt"), root ? 2 : 1);
  // The contents: the FIFO is never opened, unreadable files are skipped.
  const Strings hits = subjects("D:\\*.TXT", "needle");
  Strings expected = {"D:\\A", "hit.txt"};
  if (root) expected = {"D:\\", "secret.txt", "-", "D:\\A", "hit.txt", "-", "D:\\LOCKED", "hit.txt"};
  EXPECT_EQ(sorted(hits), sorted(expected));
  ::chmod((machine.dir / "locked").c_str(), 0755);
}

TEST_F(FindFileHost, AFileBeyondTheFirstChunkAndAOneByteText) {
  // The word starts 100 bytes before the end of the second chunk's length, so reading only the
  // first chunk would miss it.
  std::string big(3 * find_content_chunk, 'a');
  big.replace(2 * find_content_chunk - 100, 5, "Zebra");
  machine.dir.write("big.dat", big);
  machine.dir.write("small.dat", "z");
  EXPECT_EQ(subjects("D:\\*.DAT", "zebra"), (Strings{"D:\\", "big.dat"}));
  // big.dat matches here through the capital Z of "Zebra", its only z among the filler.
  EXPECT_EQ(sorted(subjects("D:\\*.DAT", "z")), sorted({"D:\\", "big.dat", "small.dat"}));
}

TEST_F(FindFileHost, TheWalkGuardRefusesPseudoFileSystems) {
  WalkGuard guard = hostWalkGuard(machine.os);
  EXPECT_TRUE(guard("C:\\"));
  // Hosts without /proc skip this part; the two ordinary drives are checked on any host.
  if (::access("/proc/self", F_OK) == 0) {
    const auto proc = machine.os.translateUserPath("/proc");
    ASSERT_TRUE(proc.ok());
    EXPECT_FALSE(guard(proc.value));
  }
  EXPECT_TRUE(guard("D:\\"));
}

TEST_F(FindFileHost, DriveKindsFromTheDrivesFileElseTheFileSystem) {
  TempDirectory removable, cdrom, plain;
  HostSettings settings = HostMachine::settings(machine.dir, machine.config);
  DriveMapping r{removable.path(), OsServices::DriveKind::removable, ""};
  DriveMapping c{cdrom.path(), OsServices::DriveKind::cdrom, ""};
  DriveMapping p{plain.path(), std::nullopt, ""};
  // Drive numbers count from A: as 0 here, so 2, 3 and 4 are C:, D: and E:. E: has no kind of its
  // own and takes the one found for its host directory.
  settings.drives.set(2, r);
  settings.drives.set(3, c);
  settings.drives.set(4, p);
  HostOs os(settings);
  EXPECT_EQ(os.driveKind(2).value, OsServices::DriveKind::removable);
  EXPECT_EQ(os.driveKind(3).value, OsServices::DriveKind::cdrom);
  EXPECT_EQ(os.driveKind(4).value, driveKindOfHostDirectory(plain.path()));
  // Only E: can be searched, and only when its file system is a fixed or network one.
  const Strings expected = os.driveKind(4).value == OsServices::DriveKind::fixed ? Strings{"E:\\"} : Strings{};
  std::uint8_t criticalErrorHappened = 0;
  DiskCall disk(os, criticalErrorHappened);
  EXPECT_EQ(findFileStart(disk, "*:readme").directories, expected);

  // With E: gone only the removable drive and the CD-ROM are left, so "*:" has nowhere to start.
  settings.drives.set(4, std::nullopt);
  HostOs none(settings);
  DiskCall noDrives(none, criticalErrorHappened);
  EXPECT_TRUE(findFileStart(noDrives, "*:readme").directories.empty());
}

TEST_F(FindFileHost, AllDrivesWithNoneToSearchEndsWithNoFiles) {
  HostSettings settings = HostMachine::settings(machine.dir, machine.config);
  // C: is mapped to the directory that gets the file "readme" below. A search that wrongly took in
  // the removable drive would therefore find one file instead of none.
  settings.drives.set(2, DriveMapping{machine.dir.path(), OsServices::DriveKind::removable, ""});
  settings.drives.set(3, std::nullopt);
  HostOs os(settings);
  FileOpsEnvironment env(os, *bench.state, bench.dialogs);
  SearchMemory memory;
  FindFileServices services{env, bench.key_reader, memory, hostWalkGuard(os)};
  bench.state->carryOver().find_file_name.assign("*:readme");
  machine.dir.write("readme", "x");
  // Enter accepts the dialog and Escape leaves the result list, which is shown even though no
  // directory was searched.
  bench.keys({enter_key, escape_key});
  EXPECT_EQ(findFileCommand(services).end, FindFileEnd::quit);
  EXPECT_EQ(bench.shown("0 files found."), 1);
}

}  // namespace
}  // namespace dk::testing

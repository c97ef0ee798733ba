// Attributes, dates, labels and directory sizes on the Linux host in
// temporary directories, checked with the system's own tools: getfattr for
// user.DOSATTRIB, stat for the permission bits and the times, the drives
// file for labels; a file system without extended attributes (ramfs) for
// the fallback.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "dk/data/key_words.h"
#include "dk/fileops/attribute_command.h"
#include "dk/tools/directory_sizes.h"
#include "dk/tools/host/host_walk_guard.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

// The output of a shell command, trailing line feed removed.
std::string output(const std::string& command) {
  // Gathers the whole output in pieces of up to 511 characters, then strips each line feed at the
  // end, so results compare equal to bare text such as "444". A command that prints nothing gives
  // "".
  std::string out;
  // popen hands the command to the shell, which is why callers can use redirections and "$?" in
  // it.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Single quotes keep blanks and shell characters in the path literal. The path must not hold a
// single quote itself, as that would end the quoting.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// What getfattr shows of user.DOSATTRIB ("" when the file has none).
std::string dosAttrib(const std::string& path) {
  // The error stream is dropped, so a file without the attribute yields "" and not the tool's
  // message.
  return output("getfattr --only-values -n user.DOSATTRIB " + quoted(path) + " 2>/dev/null");
}
// %a prints the permission bits in octal without a leading zero, as in "644".
std::string mode(const std::string& path) { return output("stat -c %a " + quoted(path)); }

constexpr KeyWord space = keys::space;
constexpr KeyWord down = keys::down;
constexpr KeyWord right = keys::right;

void type(std::vector<KeyWord>& keys, std::string_view text) {
  for (char c : text) keys.push_back(letter(c));
}

class AttributeHost : public ::testing::Test {
 protected:
  AttributeHost() {
    machine.os.setCriticalErrorHandler(critical.handler());
    (void)machine.os.changeDirectory("D:\\");
  }
  std::string area(std::string_view relative) const { return machine.dir / relative; }
  // One panel stands on both sides, as these tests need no second directory.
  bool command(PanelRecord& panel) { return attributeCommand(bench.env, FilePanels{panel, panel}); }

  // The order of the members matters: bench holds on to machine, so machine is constructed before
  // it and destroyed after it.
  HostMachine machine;
  CriticalErrorRecorder critical;
  FileOpsBench<HostMachine> bench{machine};
};

TEST_F(AttributeHost, SetAndClearedBitsAreWhatGetfattrAndStatShow) {
  machine.dir.write("a.txt", "a");
  machine.dir.write("sub/b.txt", "b");
  // A second level below SUB shows that the walk goes on into directories inside the selected one.
  machine.dir.write("sub/deep/c.txt", "c");
  ::chmod(area("a.txt").c_str(), 0644);
  PanelRecord panel = bench.panelOn("D:\\");
  // Two selected entries, one of them a directory, bring up the dialog with the Set and Clear
  // columns.
  bench.select(panel, {"a.txt", "SUB"});
  // Set read-only, hidden and system; clear archive.
  bench.keys({space, down, down, space, down, space, right, keys::up, keys::up, space, enter_key});
  ASSERT_TRUE(command(panel));
  for (const char* file : {"a.txt", "sub/b.txt", "sub/deep/c.txt"}) {
    // 1 + 2 + 4 makes 0x7. Archive, 0x20, was marked in the Clear column and is gone.
    EXPECT_EQ(dosAttrib(area(file)), "0x7") << file;  // read-only, hidden, system
    struct stat info {};
    // This has to stop the test on failure: info starts zeroed, so the write bit check below would
    // pass without a successful stat.
    ASSERT_EQ(::stat(area(file).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u) << file << " keeps its owner write bit";
  }
  // 0644 without its write bit is 0444.
  EXPECT_EQ(mode(area("a.txt")), "444");
  // No directory was changed.
  EXPECT_EQ(dosAttrib(area("sub")), "");
  EXPECT_EQ(dosAttrib(area("sub/deep")), "");
  // The two modes are compared with each other and not with a fixed number, because the umask
  // decides the mode of a new directory.
  EXPECT_EQ(mode(area("sub")), output("stat -c %a " + quoted(area("sub/deep"))));

  // The one-column dialog: unmarking everything leaves no attribute at all.
  PanelRecord again = bench.panelOn("D:\\");
  // With no entry selected, the command takes the file under the cursor and shows its present
  // attributes. Archive is already unmarked from the first run, so the keys below step over it.
  bench.cursorOn(again, "a.txt");
  // Read only, hidden and system are marked: unmark them.
  bench.keys({space, down, down, space, down, space, enter_key});
  ASSERT_TRUE(command(again));
  // The attribute stays on the file with the value zero. It is not removed, which would give ""
  // here.
  EXPECT_EQ(dosAttrib(area("a.txt")), "0x0");
  // With read-only gone the owner's write bit is back: 444 becomes 644.
  EXPECT_EQ(mode(area("a.txt")), "644");
  EXPECT_EQ(machine.os.getAttributes("D:\\A.TXT").value, 0);
}

TEST_F(AttributeHost, NewDateAndTimeSetTheModificationTimeAndLeaveTheAccessTime) {
  machine.dir.write("ro.txt", "content");
  ::chmod(area("ro.txt").c_str(), 0444);
  // utimensat takes the access time first and the modification time second. Two different values
  // show which of them the command changes.
  const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};  // 2001 and 2004
  ASSERT_EQ(::utimensat(AT_FDCWD, area("ro.txt").c_str(), times, 0), 0);
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "ro.txt");
  // Four steps down pass the boxes for read-only, archive, hidden and system and end in the date
  // field. Tab then leads to the time field.
  std::vector<KeyWord> keys = {down, down, down, down};
  type(keys, "2-29-96");
  keys.push_back(keys::tab);
  type(keys, "12:30a");
  keys.push_back(enter_key);
  bench.keys(keys);
  ASSERT_TRUE(command(panel));
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from zero, so 96 and 1 mean February 1996. 12:30a is half
  // past midnight, hence hour 0.
  local.tm_year = 96;
  local.tm_mon = 1;
  local.tm_mday = 29;
  local.tm_hour = 0;
  local.tm_min = 30;
  // -1 lets mktime find out whether daylight saving time applied on that date in the local zone.
  local.tm_isdst = -1;
  EXPECT_EQ(output("stat -c %Y " + quoted(area("ro.txt"))), std::to_string(std::mktime(&local)));
  // The access time must still be the first value given to utimensat above.
  EXPECT_EQ(output("stat -c %X " + quoted(area("ro.txt"))), "1000000000");
  EXPECT_EQ(mode(area("ro.txt")), "444");
  // The content is read last, because reading the file could move the access time checked above.
  EXPECT_EQ(machine.dir.read("ro.txt"), "content");
}

TEST_F(AttributeHost, AFileThatVanishesDuringTheWalkIsReportedAndTheRestIsDone) {
  machine.dir.write("sub/a.txt", "a");
  machine.dir.write("sub/b.txt", "b");
  machine.dir.write("sub/c.txt", "c");
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "SUB");
  int polls = 0;
  // The first poll deletes b.txt on the host behind the command's back, after the panel was read.
  // Returning false means no interruption, so the walk goes on.
  bench.env.hooks().interrupted = [&] {
    if (++polls == 1) std::filesystem::remove(area("sub/b.txt"));
    return false;
  };
  // The first Enter starts the command with Hidden marked to be set, and the second is Ok on the
  // box about the missing file.
  bench.keys({down, down, space, enter_key, enter_key});
  command(panel);
  EXPECT_GE(bench.shown("Can't find the file"), 1);
  // 0x20 + 0x2: Hidden was added, and archive stays because it was not marked in the Clear column.
  EXPECT_EQ(dosAttrib(area("sub/a.txt")), "0x22");
  EXPECT_EQ(dosAttrib(area("sub/c.txt")), "0x22");
}

TEST_F(AttributeHost, WithoutExtendedAttributesOnlyReadOnlyTakesEffect) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a ramfs needs root";
  const std::string mount = area("ramfs");
  std::filesystem::create_directories(mount);
  ASSERT_EQ(::mount("none", mount.c_str(), "ramfs", 0, nullptr), 0);
  // Takes the mount away when the test body ends, also when an ASSERT leaves it early, and before
  // the fixture's own members are destroyed. MNT_DETACH works even while something still uses the
  // file system.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount};
  machine.dir.write("ramfs/f.txt", "f");
  ::chmod(area("ramfs/f.txt").c_str(), 0644);
  // Makes sure of the test's premise. Both streams of setfattr are discarded, so the echoed exit
  // code is the whole output; a missing tool would give 127 and fail here as well.
  ASSERT_EQ(output("setfattr -n user.x -v 1 " + quoted(area("ramfs/f.txt")) + " >/dev/null 2>&1; echo $?"), "1")
      << "the ramfs refuses extended attributes";
  ASSERT_EQ(machine.os.changeDirectory("D:\\RAMFS"), dos_error::none);
  PanelRecord panel = bench.panelOn("D:\\RAMFS");
  bench.cursorOn(panel, "f.txt");
  // Mark read-only and hidden, unmark archive.
  bench.keys({space, down, space, down, space, enter_key});
  // The command succeeds although two of the three changes can't be stored. On failure the last
  // screen is printed, if there is one.
  ASSERT_TRUE(command(panel)) << (bench.screens.empty() ? "" : bench.screens.back());
  EXPECT_EQ(bench.shown("Can't set attributes"), 0);
  EXPECT_EQ(mode(area("ramfs/f.txt")), "444");
  // Hidden is not kept and archive can't be cleared without the extended attribute. Read-only is
  // kept in the permission bits, as the mode 444 above shows.
  EXPECT_EQ(machine.os.getAttributes("D:\\RAMFS\\F.TXT").value, attribute::read_only | attribute::archive);
}

TEST_F(AttributeHost, TheLabelIsKeptInTheDrivesFile) {
  std::vector<KeyWord> keys;
  // Eleven characters fill a label completely, and the lower case input comes back in capitals.
  type(keys, "abcdefghijk");
  keys.push_back(enter_key);
  bench.keys(keys);
  // Drives count from zero for A:, so 3 is D:.
  ASSERT_EQ(machine.os.setCurrentDrive(3), dos_error::none);
  ASSERT_TRUE(volumeLabelCommand(bench.env));
  const std::string drives = machine.config.read("drives");
  EXPECT_NE(drives.find("D: label ABCDEFGHIJK"), std::string::npos) << drives;
  EXPECT_EQ(machine.os.getVolumeLabel(3).value, "ABCDEFGHIJK");
  // Deleting removes the line again.
  bench.keys({enter_key, enter_key});
  // The first Enter leaves the input empty, the second confirms the question about deleting.
  ASSERT_TRUE(volumeLabelCommand(bench.env));
  EXPECT_EQ(machine.config.read("drives").find("label"), std::string::npos) << machine.config.read("drives");
}

TEST_F(AttributeHost, DirectorySizesSaturateAndDoNotFollowLinks) {
  machine.dir.makeDirectory("big");
  for (const char* name : {"big/one", "big/two"}) {
    const int fd = ::open(area(name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // One file of 3,221,225,472 bytes still fits in 32 bits, but the two together make
    // 6,442,450,944, above the limit of 4,294,967,295. Being sparse, they take hardly any disk
    // space.
    ASSERT_EQ(::ftruncate(fd, 3ll << 30), 0);  // sparse: 3 GiB each
    ::close(fd);
  }
  machine.dir.write("small/a", std::string(100, 'a'));
  machine.dir.write("small/in/b", std::string(23, 'b'));
  machine.dir.write("empty/zero", "");
  // This link leads back to the directory it lies in. Following it would count the same files
  // again and again, and the total would no longer be 100 + 23.
  ASSERT_EQ(::symlink(area("small").c_str(), area("small/loop").c_str()), 0);
  ASSERT_EQ(::symlink(area("big").c_str(), area("linked").c_str()), 0);
  PanelRecord panel = bench.panelOn("D:\\");
  ASSERT_TRUE(directorySizesCommand(bench.env, panel, hostWalkGuard(machine.os)));
  auto size = [&](std::string_view name) {
    auto at = findEntryByName(panel, name);
    // 12345 matches no expected size, so a name missing from the panel fails the check and no
    // empty optional is read.
    return at ? panel.entries[*at].size : 12345u;
  };
  EXPECT_EQ(size("BIG"), 0xFFFFFFFFu);
  EXPECT_EQ(size("SMALL"), 123u);
  EXPECT_EQ(size("EMPTY"), 0u);
  EXPECT_EQ(size("LINKED"), 0u);  // the link to BIG is not walked
  EXPECT_EQ(panel.directory_sizes_known, 1);
}

}  // namespace
}  // namespace dk::testing

// Copy, move and delete on the Linux host in temporary directories: names
// the shell or the terminal would interpret, FIFOs and sockets, links, a
// tree of a thousand files compared with diff, a full disk and a move
// across two file systems.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dk/core/path_text.h"
#include "dk/fileops/copy_engine.h"
#include "dk/fileops/delete_engine.h"
#include "dk/fileops/file_commands.h"
#include "dk/fileops/selection_loop.h"
#include "dk/tools/host/host_walk_guard.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

// D: is the test area, E: a second directory (on another file system when
// one is at hand: /dev/shm), C: the host root.
struct TwoDriveHost {
  TempDirectory dir;
  TempDirectory config;
  std::string other = makeOther();
  std::function<int(DriveNumber, bool)> fault;
  HostOs os{settings()};

  ~TwoDriveHost() { std::filesystem::remove_all(other); }
  static std::string makeOther() {
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/dk-test-XXXXXX" : "/tmp/dk-other-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
  }
  HostSettings settings() {
    HostSettings s = HostMachine::settings(dir, config);
    DriveMapping e;
    e.host_root = other;
    s.drives.set(4, e);
    s.fault = [this](DriveNumber drive, bool writing) { return fault ? fault(drive, writing) : 0; };
    return s;
  }
  OsServices& dos() { return os; }
  bool otherIsAnotherFileSystem() const {
    struct stat a {}, b {};
    return ::stat(dir.path().c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev != b.st_dev;
  }
};

class FileOpsHost : public ::testing::Test {
 protected:
  FileOpsHost() {
    machine.os.setCriticalErrorHandler(critical.handler());
    (void)machine.os.changeDirectory("D:\\");
  }
  SelectionLoopResult run(PanelRecord& panel, std::string_view spec, OperationMode mode = OperationMode::copy) {
    state.reset();
    state.mode = mode;
    state.target_spec = spec;
    CopyEngine engine(bench.env, state, {}, &panel);
    return runSelectionLoop(bench.env, state, panel, nullptr, engine.operation());
  }
  SelectionLoopResult remove(PanelRecord& panel) {
    state.reset();
    DeleteEngine engine(bench.env, state);
    return runSelectionLoop(bench.env, state, panel, nullptr, engine.operation());
  }
  std::string area(std::string_view relative) const { return machine.dir / relative; }
  // The DOS name the panel shows for a host name.
  std::string shownName(PanelRecord& panel, std::string_view hostName) {
    for (const FileEntry& e : panel.shownEntries()) {
      auto host = machine.os.hostPathOf("D:\\" + std::string(e.nameView()));
      if (host.ok() && std::filesystem::path(host.value).filename() == hostName) return std::string(e.nameView());
    }
    return {};
  }

  TwoDriveHost machine;
  CriticalErrorRecorder critical;
  FileOpsBench<TwoDriveHost> bench{machine};
  OperationState state;
};

TEST_F(FileOpsHost, NamesTheShellOrTheTerminalWouldInterpretAreCopiedMovedAndDeletedAsThemselves) {
  const std::string shellName = "$(id)`&.t";         // a valid DOS name, seen as itself
  const std::string terminalName = "\x1b]0;x\x07;rm";  // no DOS form: seen under an alias
  machine.dir.write(shellName, "shell");
  machine.dir.write(terminalName, "terminal");
  machine.dir.makeDirectory("out");
  PanelRecord panel = bench.panelOn("D:\\");
  const std::string shell = shownName(panel, shellName);
  const std::string terminal = shownName(panel, terminalName);
  ASSERT_FALSE(shell.empty());
  ASSERT_FALSE(terminal.empty());
  bench.select(panel, {shell, terminal});
  EXPECT_EQ(run(panel, "D:\\OUT").done, 2u);
  EXPECT_EQ(machine.dir.read("out/" + shellName), "shell");
  EXPECT_EQ(machine.dir.read(terminalName), "terminal");
  std::size_t copies = 0;
  for (const auto& n : machine.dir.names("out")) copies += machine.dir.read("out/" + n) == "terminal";
  EXPECT_EQ(copies, 1u);

  bench.cursorOn(panel, shell);
  EXPECT_EQ(run(panel, "D:\\OUT\\MOVED.T", OperationMode::move).done, 1u);
  EXPECT_FALSE(machine.dir.exists(shellName));
  EXPECT_EQ(machine.dir.read("out/moved.t"), "shell");

  PanelRecord again = bench.panelOn("D:\\");
  bench.cursorOn(again, shownName(again, terminalName));
  EXPECT_EQ(remove(again).done, 1u);
  EXPECT_FALSE(machine.dir.exists(terminalName));
  EXPECT_EQ(machine.dir.names(), (std::vector<std::string>{"out"}));
}

TEST_F(FileOpsHost, FifosAndSocketsInTheSelectionAreSkippedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(area("pipe").c_str(), 0600), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = area("sock");
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  machine.dir.write("plain.txt", "p");
  PanelRecord panel = bench.panelOn("D:\\");
  bench.select(panel, {"pipe", "sock", "plain.txt"});
  bench.keys({enter_key, enter_key});
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  ::close(listener);
  EXPECT_EQ(bench.shown("Can't open the file"), 2);
  EXPECT_TRUE(std::filesystem::exists(machine.other + "/plain.txt"));
  EXPECT_FALSE(std::filesystem::exists(machine.other + "/pipe"));
}

TEST_F(FileOpsHost, DeletingALinkToADirectoryLeavesWhatItPointsTo) {
  machine.dir.write("real/keep.txt", "k");
  std::filesystem::create_directory_symlink(area("real"), area("link"));
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "LINK");
  EXPECT_EQ(remove(panel).done, 1u);
  EXPECT_FALSE(machine.dir.exists("link"));
  EXPECT_EQ(machine.dir.read("real/keep.txt"), "k");
}

TEST_F(FileOpsHost, ALinkLoopInATreeBeingCopiedEndsWithoutHanging) {
  machine.dir.write("tree/a.txt", "a");
  std::filesystem::create_directory_symlink(area("tree"), area("tree/loop"));
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "TREE");
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  EXPECT_EQ(bench.shown("Can't open the file"), 0);
  EXPECT_TRUE(std::filesystem::exists(machine.other + "/tree/a.txt"));
  // The link is made again, never followed.
  EXPECT_TRUE(std::filesystem::is_symlink(machine.other + "/tree/loop"));
  EXPECT_EQ(std::filesystem::read_symlink(machine.other + "/tree/loop"), area("tree"));
}

TEST_F(FileOpsHost, MovingALinkToADirectoryAcrossFileSystemsMovesTheLinkAlone) {
  machine.dir.write("real/keep.txt", "k");
  std::filesystem::create_directory_symlink("real", area("link"));
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "LINK");
  EXPECT_EQ(run(panel, "E:\\", OperationMode::move).done, 1u);
  EXPECT_FALSE(std::filesystem::is_symlink(area("link")));
  EXPECT_EQ(machine.dir.read("real/keep.txt"), "k");
  EXPECT_TRUE(std::filesystem::is_symlink(machine.other + "/link"));
  EXPECT_EQ(std::filesystem::read_symlink(machine.other + "/link"), "real");
  // Onto an existing name it is refused and nothing changes.
  std::filesystem::create_directory_symlink("real", area("link"));
  panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "LINK");
  bench.keys({enter_key});
  EXPECT_EQ(run(panel, "E:\\").done, 0u);
  EXPECT_EQ(bench.shown("Can't create the directory"), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(area("link")));
}

TEST_F(FileOpsHost, AFileWithoutReadPermissionCannotBeOpened) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  machine.dir.write("secret.txt", "s");
  ::chmod(area("secret.txt").c_str(), 0);
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "secret.txt");
  bench.keys({enter_key});
  EXPECT_EQ(run(panel, "E:\\").done, 0u);
  EXPECT_EQ(bench.shown("Can't open the file"), 1);
  EXPECT_FALSE(std::filesystem::exists(machine.other + "/secret.txt"));
}

TEST_F(FileOpsHost, AFullDiskAnsweredWithAbortLeavesNoTarget) {
  machine.dir.write("big.dat", std::string(300 * 1024, 'x'));
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "big.dat");
  bool full = false;
  int steps = 0;
  bench.env.hooks().interrupted = [&] {
    if (++steps == 12) full = true;
    return false;
  };
  machine.fault = [&](DriveNumber drive, bool writing) { return full && writing && drive == 4 ? ENOSPC : 0; };
  bench.script({Step{letter('a'), [&] { full = false; }}});
  EXPECT_TRUE(run(panel, "E:\\", OperationMode::move).aborted);
  EXPECT_EQ(bench.shown("There isn't enough room to copy"), 1);
  EXPECT_FALSE(std::filesystem::exists(machine.other + "/big.dat"));
  EXPECT_EQ(machine.dir.read("big.dat").size(), 300u * 1024);
}

// The same on one file system, where most of the file is copied inside the
// kernel: the disk fills during such a step, and reading and writing take
// over to meet it as DOS does.
TEST_F(FileOpsHost, AFullDiskDuringACopyInsideTheKernelAsksAndAbortLeavesNoTarget) {
  machine.dir.write("big.dat", std::string(8 * 1024 * 1024, 'y'));
  machine.dir.makeDirectory("out");
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "big.dat");
  bool full = false;
  int steps = 0;
  bench.env.hooks().interrupted = [&] {
    if (++steps == 6) full = true;
    return false;
  };
  machine.fault = [&](DriveNumber drive, bool writing) { return full && writing && drive == 3 ? ENOSPC : 0; };
  bench.script({Step{letter('a'), [&] { full = false; }}});
  EXPECT_TRUE(run(panel, "D:\\OUT\\").aborted);
  EXPECT_EQ(bench.shown("There isn't enough room to copy"), 1);
  EXPECT_FALSE(machine.dir.exists("out/big.dat"));
  EXPECT_EQ(machine.dir.read("big.dat").size(), 8u * 1024 * 1024);
}

TEST_F(FileOpsHost, MoveAcrossTwoFileSystemsCopiesThenDeletesTheSource) {
  if (!machine.otherIsAnotherFileSystem()) GTEST_SKIP() << "no second file system";
  machine.dir.write("sub/a.txt", "a");
  machine.dir.write("sub/deep/b.txt", "b");
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "SUB");
  EXPECT_EQ(run(panel, "E:\\", OperationMode::move).done, 1u);
  EXPECT_FALSE(machine.dir.exists("sub"));
  EXPECT_TRUE(std::filesystem::exists(machine.other + "/sub/deep/b.txt"));
}

TEST_F(FileOpsHost, ATreeOfAThousandFilesComparesEqualWithDiffAndKeepsItsTimes) {
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 100; ++f)
      machine.dir.write("tree/d" + std::to_string(d) + "/f" + std::to_string(f) + ".dat",
                        std::string(static_cast<std::size_t>(f * 41 + d), static_cast<char>('a' + f % 26)));
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "TREE");
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  const std::string command = "diff -r '" + area("tree") + "' '" + machine.other + "/tree' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  for (int d = 0; d < 10; d += 3) {
    const std::string dir = "TREE\\D" + std::to_string(d) + "\\*.*";
    const auto from = findAll(machine.os, "D:\\" + dir, 0x37);
    const auto to = findAll(machine.os, "E:\\" + dir, 0x37);
    ASSERT_EQ(from.size(), to.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
      const std::string name(from[i].name.data());
      if (name[0] == '.') continue;  // a directory's own times are not carried over
      auto same = std::find_if(to.begin(), to.end(), [&](const FindRecord& r) { return name == r.name.data(); });
      ASSERT_NE(same, to.end()) << name;
      const std::uint16_t copiedDate = same->date, copiedTime = same->time;
      const std::uint16_t sourceDate = from[i].date, sourceTime = from[i].time;
      EXPECT_EQ(copiedDate, sourceDate) << name;
      EXPECT_EQ(copiedTime, sourceTime) << name;
    }
  }
}

// The small files of a directory the copy has just made go many at a time;
// a trouble in the middle of them (a FIFO, a hardware-level failure of the
// target disk) is met for its file as the copy of one file meets it, and
// nothing is lost: every file is, complete, in the
// target or (not copied, or the copy of a move) still in the source.
TEST_F(FileOpsHost, TroubleInTheMiddleOfManySmallFilesIsMetForItsFileAndNothingIsLost) {
  if (!machine.otherIsAnotherFileSystem()) GTEST_SKIP() << "no second file system";
  enum class Trouble : std::uint8_t { fifo, hardware_abort, hardware_retry };
  struct Case {
    const char* name;
    Trouble trouble;
    OperationMode mode;
    const char* shown;  // the question asked for the file, "" for a critical error
    bool aborted;
  };
  const Case cases[] = {
      {"a FIFO, copied", Trouble::fifo, OperationMode::copy, "Can't open the file", false},
      {"a FIFO, moved", Trouble::fifo, OperationMode::move, "Can't open the file", false},
      {"a write fault, abort", Trouble::hardware_abort, OperationMode::copy, "", true},
      {"a write fault, abort, moved", Trouble::hardware_abort, OperationMode::move, "", true},
      {"a write fault, retry, moved", Trouble::hardware_retry, OperationMode::move, "", false},
  };
  constexpr int files = 300;  // more than one batch
  auto content = [](int f) { return std::string(static_cast<std::size_t>(3000 + f * 37), static_cast<char>('a' + f % 26)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(area("tree"));
    std::filesystem::remove_all(machine.other + "/tree");
    for (int f = 0; f < files; ++f) machine.dir.write("tree/f" + std::to_string(f) + ".dat", content(f));
    if (c.trouble == Trouble::fifo) {
      ASSERT_EQ(::mkfifo(area("tree/m.dat").c_str(), 0600), 0);
    }
    // From the 150th writing call on E: on (about the 149th file, in the second batch), every one fails.
    int writes = 0;
    bool broken = true;
    machine.fault = [&](DriveNumber drive, bool writing) {
      if (c.trouble == Trouble::fifo || drive != 4 || !writing) return 0;
      return ++writes >= 150 && broken ? EIO : 0;
    };
    critical.seen.clear();
    critical.answers = c.trouble == Trouble::hardware_retry ? std::vector{CriticalAnswer::retry} : std::vector<CriticalAnswer>{};
    critical.onCall = [&](const CriticalError&) { broken = c.trouble != Trouble::hardware_retry; };
    bench.screens.clear();
    bench.keys({enter_key});
    PanelRecord panel = bench.panelOn("D:\\");
    bench.cursorOn(panel, "TREE");
    const SelectionLoopResult result = run(panel, "E:\\", c.mode);
    machine.fault = nullptr;
    critical.onCall = nullptr;
    EXPECT_EQ(result.aborted, c.aborted);
    if (*c.shown != 0) {
      EXPECT_EQ(bench.shown(c.shown), 1);
    }
    EXPECT_EQ(critical.seen.size(), c.trouble == Trouble::hardware_abort || c.trouble == Trouble::hardware_retry ? 1u : 0u);
    int copied = 0;
    for (int f = 0; f < files; ++f) {
      const std::string name = "tree/f" + std::to_string(f) + ".dat";
      const bool there = std::filesystem::exists(machine.other + "/" + name);
      const bool left = machine.dir.exists(name);
      if (there) {
        std::ifstream in(machine.other + "/" + name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content(f)) << name;
        ++copied;
      }
      EXPECT_TRUE(there || left) << name;
      if (left) {
        EXPECT_EQ(machine.dir.read(name), content(f)) << name;
      }
      // A move leaves no source of a file it completed; a copy leaves every source.
      if (c.mode == OperationMode::move && there && !c.aborted) {
        EXPECT_FALSE(left) << name;
      }
      if (c.mode == OperationMode::copy) {
        EXPECT_TRUE(left) << name;
      }
    }
    EXPECT_FALSE(std::filesystem::exists(machine.other + "/tree/m.dat"));
    if (c.aborted) {
      EXPECT_GT(copied, 0);
      EXPECT_LT(copied, files);
    } else {
      EXPECT_EQ(copied, files);
    }
  }
}

// A real file system that fills in the middle of a tree of small files
// (copied many at a time into the directory the copy makes): the question
// comes for the file that did not fit, and after Abort every target there is
// complete and nothing of the sources is lost.
TEST_F(FileOpsHost, AFileSystemThatFillsDuringATreeOfSmallFilesAsksAndLeavesOnlyCompleteTargets) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string small = machine.other + "/small";
  std::filesystem::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=128k") != 0) GTEST_SKIP() << "no tmpfs to mount";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  constexpr int files = 100;  // 400 KB into 128 KB
  auto content = [](int f) { return std::string(4000, static_cast<char>('a' + f % 26)); };
  for (const OperationMode mode : {OperationMode::copy, OperationMode::move}) {
    SCOPED_TRACE(mode == OperationMode::copy ? "copied" : "moved");
    std::filesystem::remove_all(area("tree"));
    std::filesystem::remove_all(small + "/tree");
    for (int f = 0; f < files; ++f) machine.dir.write("tree/f" + std::to_string(f) + ".dat", content(f));
    bench.screens.clear();
    bench.script({Step{letter('a'), {}}});
    PanelRecord panel = bench.panelOn("D:\\");
    bench.cursorOn(panel, "TREE");
    EXPECT_TRUE(run(panel, "E:\\SMALL", mode).aborted);
    EXPECT_EQ(bench.shown("There isn't enough room to copy"), 1);
    int copied = 0;
    for (int f = 0; f < files; ++f) {
      const std::string name = "tree/f" + std::to_string(f) + ".dat";
      const bool there = std::filesystem::exists(small + "/" + name);
      const bool left = machine.dir.exists(name);
      EXPECT_TRUE(there || left) << name;
      if (there) {
        std::ifstream in(small + "/" + name, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == content(f)) << name << " is incomplete";
        ++copied;
      }
      if (left) {
        EXPECT_TRUE(machine.dir.read(name) == content(f)) << name << " changed";
      }
      if (mode == OperationMode::copy) {
        EXPECT_TRUE(left) << name;
      }
    }
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, files);
  }
}

// A file larger than many work buffers (so that most of it is copied inside
// the kernel), with permission bits and a modification time of nanoseconds.
TEST_F(FileOpsHost, ACopyKeepsTheBytesThePermissionBitsAndTheFullPrecisionTime) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  std::string content;
  for (std::uint64_t i = 0; content.size() < 5 * 1024 * 1024 + 123; ++i) content += std::to_string(i * 7919) + ",";
  machine.dir.write("big.dat", content);
  ASSERT_EQ(::chmod(area("big.dat").c_str(), 0754), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000001, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, area("big.dat").c_str(), times, 0), 0);
  machine.dir.makeDirectory("same");
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "big.dat");
  // Onto the same file system and onto the other one.
  for (const std::string& target : {area("same/big.dat"), machine.other + "/big.dat"}) {
    const std::string spec = target.starts_with(machine.other) ? "E:\\" : "D:\\SAME\\";
    EXPECT_EQ(run(panel, spec).done, 1u) << spec;
    struct stat copied {};
    ASSERT_EQ(::stat(target.c_str(), &copied), 0) << spec;
    EXPECT_EQ(copied.st_mode & 07777, 0754u & ~mask) << spec;
    EXPECT_EQ(copied.st_mtim.tv_sec, 1700000001) << spec;
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789) << spec;
    EXPECT_EQ(std::system(("cmp -s '" + area("big.dat") + "' '" + target + "'").c_str()), 0) << spec;
  }
}

// A copy's new target has the source's hidden, system and read-only bits
// and the archive bit; a target with the archive bit alone stores nothing.
TEST_F(FileOpsHost, ANewTargetTakesTheSourcesAttributesAndStoresNothingForArchiveAlone) {
  struct Case {
    const char* name;
    std::uint8_t attributes;  // of the source
  };
  const Case cases[] = {
      {"plain.txt", attribute::archive},
      {"none.txt", 0},
      {"hidden.txt", attribute::hidden},
      {"system.txt", attribute::system | attribute::archive},
      {"locked.txt", attribute::read_only},
  };
  machine.dir.makeDirectory("out");
  for (const Case& c : cases) {
    machine.dir.write(c.name, c.name);
    const std::string dos = "D:\\" + upperCased(c.name);
    ASSERT_EQ(machine.os.setAttributes(dos, c.attributes), dos_error::none) << c.name;
  }
  PanelRecord panel = bench.panelOn("D:\\");
  for (const Case& c : cases) {
    bench.cursorOn(panel, c.name);
    EXPECT_EQ(run(panel, "D:\\OUT\\").done, 1u) << c.name;
    const std::string target = "D:\\OUT\\" + upperCased(c.name);
    auto attributes = machine.os.getAttributes(target);
    ASSERT_TRUE(attributes.ok()) << c.name;
    EXPECT_EQ(attributes.value, static_cast<std::uint8_t>(c.attributes | attribute::archive)) << c.name;
    EXPECT_EQ(machine.dir.read(std::string("out/") + c.name), c.name);
    char stored[64];
    const bool any = ::getxattr(area(std::string("out/") + c.name).c_str(), "user.DOSATTRIB", stored, sizeof stored) >= 0;
    if (c.attributes == attribute::archive || c.attributes == 0) {
      EXPECT_FALSE(any) << c.name;
    }
  }
}

// An overwritten target is deleted first and made again: it takes the
// source's permission bits as a new file does.
TEST_F(FileOpsHost, AnOverwrittenTargetTakesTheSourcesPermissionBits) {
  machine.dir.write("a.txt", "new");
  machine.dir.write("out/a.txt", "old");
  ASSERT_EQ(::chmod(area("a.txt").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(area("out/a.txt").c_str(), 0640), 0);
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "a.txt");
  bench.keys({enter_key});  // overwrite
  EXPECT_EQ(run(panel, "D:\\OUT\\").done, 1u);
  EXPECT_EQ(machine.dir.read("out/a.txt"), "new");
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat made {};
  ASSERT_EQ(::stat(area("out/a.txt").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0700u & ~mask);
}

// A FIFO nobody writes to would block a plain open: as a source it cannot
// be opened, as a target it is not overwritten, and nothing waits.
TEST_F(FileOpsHost, AFifoIsNeverOpenedAsAFileNorWaitedFor) {
  ASSERT_EQ(::mkfifo(area("pipe").c_str(), 0600), 0);
  const std::string path = machine.os.dosPathOf(area("pipe")).value_or("D:\\PIPE");
  for (OpenAccess access : {OpenAccess::read_only, OpenAccess::write_only, OpenAccess::read_write})
    EXPECT_EQ(machine.os.open(path, access).error, dos_error::access_denied);
  EXPECT_EQ(machine.os.create(path, attribute::archive).error, dos_error::access_denied);
  EXPECT_EQ(machine.os.entryKind(path).value, EntryKind::special);
  struct stat info {};
  ASSERT_EQ(::lstat(area("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // Copying a file onto the FIFO's name is refused and the FIFO stays.
  machine.dir.write("a.txt", "a");
  PanelRecord panel = bench.panelOn("D:\\");
  bench.cursorOn(panel, "a.txt");
  bench.keys({enter_key, enter_key});
  EXPECT_EQ(run(panel, path).done, 0u);
  ASSERT_EQ(::lstat(area("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(FileOpsHost, EntryKindsAreSeenWithoutFollowingLinks) {
  machine.dir.write("real/file.txt", "r");
  ASSERT_EQ(::symlink(area("real").c_str(), area("dirlink").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", area("dangling").c_str()), 0);
  auto kindOf = [&](const std::string& hostName) {
    const auto dos = machine.os.dosPathOf(area(hostName));
    EXPECT_TRUE(dos.has_value()) << hostName;
    return machine.os.entryKind(dos.value_or("")).value;
  };
  EXPECT_EQ(kindOf("real"), EntryKind::ordinary);
  EXPECT_EQ(kindOf("real/file.txt"), EntryKind::ordinary);
  EXPECT_EQ(kindOf("dirlink"), EntryKind::link);
  EXPECT_EQ(kindOf("dangling"), EntryKind::link);
  EXPECT_EQ(machine.os.entryKind("D:\\MISSING.TXT").value, EntryKind::ordinary);
}

}  // namespace
}  // namespace dk::testing

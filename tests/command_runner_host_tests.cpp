/*
 * Runs real shell commands through the host runner on a pseudo-terminal and checks the bytes that
 * reach it, the captured user screen, exit statuses and files left behind. The runner gets the
 * slave side as input and output, while a thread drains the master side into a buffer that tests
 * wait on under a mutex. Commands run in a directory made for the test, so it can read back what
 * they wrote. Tests that loop over both command paths keep one runner and terminal, so what the
 * first pass leaves is there in the second.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "dk/core/shell_quoting.h"
#include "dk/platform/host/command_runner.h"

namespace dk {
namespace {

namespace fs = std::filesystem;

// A terminal for the runner: the test holds the other side, reads what
// arrives there and can type.
class FakeTerminal {
 public:
  // The thread starts in the body because it needs the descriptor from openpty and the mutex,
  // condition variable and buffer declared after reader_.
  FakeTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        // On Linux a read on the master fails once the last slave descriptor is closed, which ends
        // the loop.
        if (got <= 0) break;
        std::lock_guard lock(mutex_);
        total_ += static_cast<std::size_t>(got);
        tail_.append(buffer, static_cast<std::size_t>(got));
        // Past 1048576 bytes the buffer is cut to its last 524288, which keeps searches short;
        // total_ still counts what was dropped.
        if (tail_.size() > 1 << 20) tail_.erase(0, tail_.size() - (1 << 19));
        changed_.notify_all();
      }
    });
  }
  ~FakeTerminal() {
    ::close(slave_);
    ::close(master_);
    reader_.join();
  }
  int fd() const { return slave_; }
  void type(std::string_view keys) { (void)!::write(master_, keys.data(), keys.size()); }
  // Searches the kept tail, so text printed by an earlier command still matches; gives false after
  // ten seconds without it.
  bool waitFor(std::string_view text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return tail_.find(text) != std::string::npos; });
  }
  std::string seen() {
    std::lock_guard lock(mutex_);
    return tail_;
  }
  std::size_t total() {
    std::lock_guard lock(mutex_);
    return total_;
  }
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string tail_;
  std::size_t total_ = 0;
};

class HostCommandRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("dk-runner-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    runner_.setInterpreter("/bin/sh");
    runner_.setWorkingDirectory(directory_.string());
  }
  void TearDown() override { fs::remove_all(directory_); }
  std::string read(const std::string& name) {
    std::ifstream in(directory_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Rows are joined by newlines, so a search finds only text that lies within one row.
  std::string screenText(int rows = 25) {
    CellBuffer cells;
    runner_.captureUserScreen(cells, rows);
    std::string text;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < screen_columns; ++c) text += static_cast<char>(cells.at(c, r).character);
      text += '\n';
    }
    return text;
  }

  // Declared before runner_, which takes its descriptor on construction and is destroyed before
  // it.
  FakeTerminal terminal_;
  HostCommandRunner runner_{terminal_.fd(), terminal_.fd()};
  fs::path directory_;
};

constexpr CommandPath both_paths[] = {CommandPath::fresh_interpreter, CommandPath::quick_execute};

TEST_F(HostCommandRunnerTest, OutputReachesTheTerminalAndTheUserScreenAndTheDirectoryIsReported) {
  for (CommandPath path : both_paths) {
    runner_.setWorkingDirectory(directory_.string());
    // The shell joins the two halves to hello, so a match comes from the command's output and not
    // from its text echoed on the screen.
    const CommandResult result = runner_.run("echo hel\"\"lo; cd /tmp", path);
    EXPECT_EQ(result, (CommandResult{CommandStart::ran, 0}));
    EXPECT_TRUE(terminal_.waitFor("hello"));
    EXPECT_NE(screenText().find("hello"), std::string::npos);
    EXPECT_EQ(runner_.workingDirectory(), "/tmp");
  }
}

TEST_F(HostCommandRunnerTest, QuickExecuteKeepsDirectoryVariablesAndAliasesAcrossRuns) {
  fs::create_directories(directory_ / "sub");
  ASSERT_EQ(runner_.run("cd sub; KEPT=42; alias say='echo said'", CommandPath::quick_execute).exit_status, 0);
  EXPECT_EQ(runner_.run("say v=$KEPT > out", CommandPath::quick_execute).exit_status, 0);
  EXPECT_EQ(read("sub/out"), "said v=42\n");
  EXPECT_EQ(runner_.workingDirectory(), (directory_ / "sub").string());
  // A fresh interpreter keeps the directory (it starts there) but not the variable.
  EXPECT_EQ(runner_.run("echo v=$KEPT > fresh", CommandPath::fresh_interpreter).exit_status, 0);
  EXPECT_EQ(read("sub/fresh"), "v=\n");
}

TEST_F(HostCommandRunnerTest, ExitStatusAndSignals) {
  struct Case {
    const char* command;
    int status;
  };
  // Death by a signal is reported as 128 plus its number, 128 + 9 = 137. The fourth command
  // signals its whole process group and so can take the interpreter along, while the last kills
  // just an inner shell.
  const Case cases[] = {{"true", 0}, {"exit 3", 3}, {"false", 1}, {"kill -9 0", 137}, {"sh -c 'kill -9 $$'", 137}};
  for (CommandPath path : both_paths)
    for (const Case& c : cases) {
      EXPECT_EQ(runner_.run(c.command, path), (CommandResult{CommandStart::ran, c.status})) << c.command;
      // The next command runs whatever the last one did to its interpreter.
      EXPECT_EQ(runner_.run("echo next > next", path).exit_status, 0);
      EXPECT_EQ(read("next"), "next\n");
    }
}

TEST_F(HostCommandRunnerTest, AMissingOrUnstartableInterpreterIsReported) {
  struct Case {
    std::string interpreter;
    CommandStart start;
  };
  const Case cases[] = {{"", CommandStart::interpreter_missing},
                        {"/nonexistent/sh", CommandStart::interpreter_missing},
                        {"/etc/passwd", CommandStart::start_failed}};
  for (CommandPath path : both_paths)
    for (const Case& c : cases) {
      runner_.setInterpreter(c.interpreter);
      EXPECT_EQ(runner_.run("true", path).start, c.start) << c.interpreter;
    }
}

TEST_F(HostCommandRunnerTest, AQuotedNameRunsExactlyWhatItSays) {
  // If the shell acted on one of the substitutions or separators, a file p1, p2 or p3 would appear
  // beside this name, and the listing below must hold one entry.
  const std::string name = "a b'\"$(touch p1)`touch p2`;touch p3 & {x} #~!*?";
  for (CommandPath path : both_paths) {
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    runner_.setWorkingDirectory(directory_.string());
    ASSERT_EQ(runner_.run("touch -- " + shellQuoted(name), path).exit_status, 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
  }
}

TEST_F(HostCommandRunnerTest, TerminalSettingsComeBackAndEachCommandStartsCooked) {
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal_.fd(), &before), 0);
  for (CommandPath path : both_paths) {
    ASSERT_EQ(runner_.run("stty -g > cooked", path).exit_status, 0);
    // Leaves the terminal raw, so equal dumps before and after show that the third command got its
    // settings afresh.
    ASSERT_EQ(runner_.run("stty raw -echo", path).exit_status, 0);
    ASSERT_EQ(runner_.run("stty -g > again", path).exit_status, 0);
    EXPECT_EQ(read("cooked"), read("again"));
    // Missing files read as empty strings, and two of those would also compare equal.
    EXPECT_FALSE(read("cooked").empty());
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(terminal_.fd(), &after), 0);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
}

TEST_F(HostCommandRunnerTest, TheAlternateScreenLeftOnIsLeft) {
  ASSERT_EQ(runner_.run("printf '\\033[?1049hinside'", CommandPath::fresh_interpreter).exit_status, 0);
  // The command never sends this switch back, so it must come from the runner.
  EXPECT_TRUE(terminal_.waitFor("\x1b[?1049l"));
  EXPECT_EQ(screenText().find("inside"), std::string::npos);
}

TEST_F(HostCommandRunnerTest, KeysReachTheCommandAndAResizeIsPassedOn) {
  for (CommandPath path : both_paths) {
    terminal_.resize(25, 80);
    std::thread user([&] {
      terminal_.waitFor("ready");
      terminal_.type("typed text\r");
      terminal_.waitFor("typed text");
      // The kernel signals only the foreground process group of the terminal, which need not
      // include the test, so SIGWINCH is sent by hand. The last Enter then lets the command go on
      // to stty size.
      terminal_.resize(40, 100);
      ::kill(::getpid(), SIGWINCH);
      terminal_.type("\r");
    });
    ASSERT_EQ(runner_.run("echo ready; read line; echo \"$line\" > keys; read x; stty size > size", path).exit_status,
              0);
    user.join();
    EXPECT_EQ(read("keys"), "typed text\n");
    EXPECT_EQ(read("size"), "40 100\n");
  }
}

TEST_F(HostCommandRunnerTest, ACommandThatClosesItsTerminalEnds) {
  for (CommandPath path : both_paths) {
    // The file is made after the descriptors are closed, so finding it on return shows that run
    // waits for the command itself to end.
    EXPECT_EQ(runner_.run("exec 0<&- 1>&- 2>&-; sleep 0.1; touch closed", path).exit_status, 0);
    EXPECT_TRUE(fs::exists(directory_ / "closed"));
    EXPECT_EQ(runner_.run("echo still here", path).exit_status, 0);
    EXPECT_TRUE(terminal_.waitFor("still here"));
    fs::remove(directory_ / "closed");
  }
}

TEST_F(HostCommandRunnerTest, HugeOutputKeepsOnlyTheScreen) {
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const CommandResult result =
      runner_.run("head -c 100000000 /dev/zero | tr '\\0' x; echo; echo end-of-output", CommandPath::quick_execute);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(terminal_.waitFor("end-of-output"));
  EXPECT_GE(terminal_.total(), 100000000u);
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is a peak, so it also catches memory freed during the run; keeping the 100000000
  // bytes would take about 97656 kilobytes against the 65536 allowed.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes
  EXPECT_NE(screenText().find("end-of-output"), std::string::npos);
}

TEST_F(HostCommandRunnerTest, SigtermWhileACommandRunsEndsItAndRestoresTheTerminal) {
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal_.fd(), &before), 0);
  const std::string pid_file = (directory_ / "pid").string();
  // The statement runs in a child process, where getpid names that child: the command kills its
  // own runner, and reaching _Exit would fail the check.
  EXPECT_EXIT(
      {
        runner_.run("echo $$ > " + pid_file + "; kill -TERM " + std::to_string(::getpid()) + "; exec sleep 100",
                    CommandPath::fresh_interpreter);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  termios after{};
  ASSERT_EQ(::tcgetattr(terminal_.fd(), &after), 0);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  // exec keeps the process id, so the number written by the shell is now that of sleep.
  const pid_t command = std::stoi(read("pid"));
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    // Signal 0 only tests whether the process exists; the loop gives it up to 300 * 10 ms = 3
    // seconds.
    ended = ::kill(command, 0) != 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace dk

// The usage text and its pager.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <chrono>

#include "novipar/usage.h"
#include "novipar_test_support.h"

namespace {

using namespace novipar_test;

// Each round moves just past the next newline, so the result keeps its last newline. The text must
// contain at least count newlines.
std::string firstLines(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) at = text.find('\n', at) + 1;
  return std::string(text.substr(0, at));
}

// The line count is asserted first because the indexes up to 28 rely on it. The last check looks
// at the text itself, since lines() gives the same result with or without a final newline.
TEST(UsageText, TwentyNineLinesAsTheUserSeesThem) {
  const auto text = lines(novipar::usageText());
  ASSERT_EQ(text.size(), 29u);
  EXPECT_EQ(text[0], "");
  EXPECT_EQ(text[1], "Usage: NOVIPAR [options] mapfile1 [mapfile2 ...]");
  EXPECT_EQ(text[3], "options:   -?\t   this help information");
  EXPECT_EQ(text[9], "    -b<x>  bypass BIOS -- talk directly to PCI hardware ports using");
  EXPECT_EQ(text[16], "Errorlevel returned:\t 0 - OK (no error)");
  EXPECT_EQ(text[21], "\t\t\t     variable)");
  EXPECT_EQ(text[28], "See novipar.txt (in original archive) for more info");
  EXPECT_TRUE(novipar::usageText().ends_with("info\n"));
}

// The folder "none" is never created, so a run that went on to look for a machine would not find
// one.
TEST(UsagePager, WithoutTerminalTheWholeTextIsWritten) {
  TempDir machine;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"-?"}, {"/?"}, {"-v", "-?", "missing.map"}}) {
    const RunResult result = runScanner(arguments, machine / "none");
    EXPECT_EQ(result.out, novipar::usageText());
    EXPECT_EQ(result.err, "");  // -? comes before the map file and the BIOS check
    EXPECT_EQ(result.code, 0);
  }
}

TEST(UsagePager, EndingKeysStopAfterTheFirstPage) {
  TempDir machine;
  for (const char key : {'\x1B', 'N', 'n', 'Q', 'q'}) {
    CapturedEnvironment environment;
    // The extra "x" must stay in the queue: one key left shows that the pager read exactly one and
    // stopped.
    ScriptedKeys keys(std::string(1, key) + "x");
    const RunResult result = runScanner({}, machine / "none", environment, keys);
    // The first page is 20 of the 29 lines, and the prompt goes to the error stream, so it does
    // not mix with the text.
    EXPECT_EQ(result.out, firstLines(novipar::usageText(), 20)) << key;
    EXPECT_EQ(result.err, ">>> More?") << key;
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(keys.keysLeft(), 1u);
  }
}

TEST(UsagePager, OtherKeyErasesThePromptAndShowsTheNextPage) {
  TempDir machine;
  CapturedEnvironment environment;
  // One key is enough: after 20 lines the remaining 9 fit on the second page, so no further prompt
  // comes.
  ScriptedKeys keys(" ");
  const RunResult result = runScanner({"-?"}, machine / "none", environment, keys);
  EXPECT_EQ(result.out, novipar::usageText());
  // The prompt is nine characters long: a carriage return, nine spaces over it and another return
  // leave the cursor on an empty line.
  EXPECT_EQ(result.err, ">>> More?\r         \r");
  EXPECT_EQ(result.code, 0);
}

// runProgram gives the program /dev/null as input and a session without a terminal, so no prompt
// may appear after the banner.
TEST(UsagePager, ProgramWithoutTerminalWritesEverything) {
  const RunResult result = runNoviparBinary({});
  EXPECT_EQ(result.out, novipar::usageText());
  EXPECT_EQ(result.err, novipar::bannerLine);
  EXPECT_EQ(result.code, 0);
}

// The program on a pseudo-terminal: the key is read there without echo, and the
// terminal's modes are back when it ends.
class PagerOnTerminal : public testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    // ptsname returns a buffer that later calls may overwrite, so the name is copied, and before
    // the fork so that both processes have it.
    slaveName_ = ::ptsname(master_);
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      // Opened without O_NOCTTY right after setsid, so on Linux this becomes the child's
      // controlling terminal.
      const int slave = ::open(slaveName_.c_str(), O_RDWR);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      ::execl(NOVIPAR_BINARY, NOVIPAR_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The test's own handle lets it read the terminal's modes, also after the program has ended,
    // and keeps the master readable then. O_NOCTTY keeps it from becoming the test's controlling
    // terminal.
    slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  // Reads the terminal's output until it ends with wanted, for at most five seconds.
  bool readUntil(std::string_view wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Only the end of everything read so far is compared, so wanted must be the last thing written
    // before the program waits or ends.
    while (!screen_.ends_with(wanted)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd request{master_, POLLIN, 0};
      if (::poll(&request, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[1024];
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
  }

  // Gives the program time to switch echo off: the prompt is written before the read.
  void waitForEchoOff() const {
    // At most 200 waits of 5 ms, about a second; after that the test goes on and its own checks
    // decide.
    for (int i = 0; i < 200; ++i) {
      termios modes{};
      ::tcgetattr(slave_, &modes);
      // The modes belong to the terminal, so the program's change is visible through slave_. A key
      // sent before it would be echoed onto the screen.
      if ((modes.c_lflag & ECHO) == 0) break;
      ::usleep(5000);
    }
  }
  int waitForExit() {
    int status = 0;
    ::waitpid(child_, &status, 0);
    // -1 stands for an end by a signal and cannot be mistaken for an exit status, which is 0 to
    // 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::string slaveName_;
  std::string screen_;
};

TEST_F(PagerOnTerminal, QuitKeyEndsWithZeroBeforeTheSecondPage) {
  ASSERT_TRUE(readUntil(">>> More?")) << screen_;
  waitForEchoOff();
  ASSERT_EQ(::write(master_, "q", 1), 1);
  EXPECT_EQ(waitForExit(), 0);
  EXPECT_NE(screen_.find("Usage: NOVIPAR [options]"), std::string::npos);
  EXPECT_EQ(screen_.find("See novipar.txt"), std::string::npos);
  // Read only after the exit, when the program must have put echo and line mode back.
  termios modes{};
  ASSERT_EQ(::tcgetattr(slave_, &modes), 0);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
}

TEST_F(PagerOnTerminal, OtherKeyShowsTheRestWithoutEchoingIt) {
  ASSERT_TRUE(readUntil(">>> More?")) << screen_;
  waitForEchoOff();
  ASSERT_EQ(::write(master_, "k", 1), 1);
  // The terminal turns each newline written into a carriage return and a newline, hence "\r\n"
  // here.
  ASSERT_TRUE(readUntil("for more info\r\n")) << screen_;
  EXPECT_EQ(waitForExit(), 0);
  // An echoed key would stand directly behind the prompt; the next check finds the erasing
  // sequence there instead.
  EXPECT_EQ(screen_.find(">>> More?k"), std::string::npos);
  EXPECT_NE(screen_.find(">>> More?\r         \r"), std::string::npos);
}

}  // namespace

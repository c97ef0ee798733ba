// Programs that stay resident on the host, end to end: background jobs a
// command leaves running are listed by memory information, released from
// it, and ended when DK quits, the most recent first.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line_e2e.h"
#include "dk/core/default_options.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

using namespace std::chrono_literals;

bool alive(int pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool waitUntilGone(int pid) {
  for (int i = 0; i < 400 && alive(pid); ++i) std::this_thread::sleep_for(20ms);
  return !alive(pid);
}

class ResidentEndToEnd : public test::DkTerminalTest {
 protected:
  ~ResidentEndToEnd() override {
    for (int pid : started) if (alive(pid)) ::kill(pid, SIGKILL);
  }
  // Commands run in /bin/sh.
  test::TmuxOptions options() { return test::DkTerminalTest::options({{"SHELL", "/bin/sh"}, {"COMSPEC", ""}}); }
  // Runs the command and waits for the panels to come back.
  void run(std::string_view command) {
    test::typeAndRun(*dk, command);
    // A command set that starts many processes takes a while on a busy machine.
    bool back = false;
    for (int i = 0; i < 3 && !back; ++i) back = test::backWithEmptyLine(*dk);
    ASSERT_TRUE(back) << command;
  }
  // DK started with `o` in DK.INI (the defaults when none), its panels shown.
  void startDk(const OptionsBlock* o = nullptr) {
    if (o != nullptr) writeOptions(*o);
    launchInShell(options());
    EXPECT_TRUE(test::panelsShown(*dk));
  }
  // The process ids a command wrote into `name`, one a line, once `count` are there.
  std::vector<int> pids(std::string_view name, std::size_t count) {
    std::vector<int> out;
    for (int i = 0; i < 250; ++i) {
      out.clear();
      std::istringstream lines(work.read(name));
      for (int pid = 0; lines >> pid;) out.push_back(pid);
      if (out.size() >= count) break;
      std::this_thread::sleep_for(20ms);
    }
    started.insert(started.end(), out.begin(), out.end());
    return out;
  }
  int rowWith(std::string_view text) {
    const std::vector<std::string> rows = dk->screenText();
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
    return -1;
  }
  std::vector<int> started;
};

TEST_F(ResidentEndToEnd, ABackgroundJobIsListedMarkedAndReleased) {
  startDk();
  run("sleep 1000 & echo $! > job.pid");
  const std::vector<int> job = pids("job.pid", 1);
  ASSERT_EQ(job.size(), 1u);
  ASSERT_TRUE(alive(job[0]));

  dk->sendKeys({"M-F5"});
  ASSERT_TRUE(dk->waitForText(" Memory Info "));
  ASSERT_TRUE(dk->waitForText(std::to_string(job[0])));
  const int row = rowWith(std::to_string(job[0]));
  EXPECT_NE(dk->screenText()[static_cast<std::size_t>(row)].find("sleep"), std::string::npos);
  EXPECT_GE(rowWith("free memory"), 0);
  EXPECT_GE(rowWith("DK"), 0);
  // Down to the job (DK's own line comes first), Ins marks it.
  dk->sendKeys({"Down", "IC"});
  ASSERT_TRUE(dk->waitForText("\u221A " + std::to_string(job[0])));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone(" Memory Info ", 10s));
  EXPECT_TRUE(waitUntilGone(job[0]));

  // Listed no more.
  dk->sendKeys({"M-F5"});
  ASSERT_TRUE(dk->waitForText("free memory"));
  EXPECT_LT(rowWith(std::to_string(job[0])), 0);
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone(" Memory Info "));
  quit(15s);
}

TEST_F(ResidentEndToEnd, QuittingEndsTheTrackedJobsTheMostRecentFirst) {
  startDk();
  for (std::string name : {"A", "B", "C"}) {
    run("sh -c 'trap \"echo " + name + " >> order; exit 0\" TERM; while :; do sleep 0.05; done' & echo $! >> jobs");
  }
  const std::vector<int> jobs = pids("jobs", 3);
  ASSERT_EQ(jobs.size(), 3u);
  for (int pid : jobs) EXPECT_TRUE(alive(pid));
  quit(15s);
  for (int pid : jobs) EXPECT_TRUE(waitUntilGone(pid));
  EXPECT_EQ(work.read("order"), "C\nB\nA\n");
}

TEST_F(ResidentEndToEnd, WithQuickExecuteThePersistentShellIsListedAndItsJobReleased) {
  OptionsBlock o = defaultOptions();
  o.quick_execute = 1;
  startDk(&o);
  run("echo $$ > shell.pid; sleep 1000 & echo $! > job.pid");
  const std::vector<int> shell = pids("shell.pid", 1);
  const std::vector<int> job = pids("job.pid", 1);
  ASSERT_EQ(shell.size(), 1u);
  ASSERT_EQ(job.size(), 1u);
  started.erase(started.begin());  // the shell is DK's to end
  dk->sendKeys({"M-F5"});
  ASSERT_TRUE(dk->waitForText(std::to_string(job[0])));
  EXPECT_GE(rowWith(std::to_string(shell[0])), 0);
  // DK, the shell, the job: Gray + marks the job alone, Enter ends it.
  dk->sendKeys({"KP+"});
  ASSERT_TRUE(dk->waitForText("\u221A " + std::to_string(job[0])));
  EXPECT_LT(rowWith("\u221A " + std::to_string(shell[0])), 0);
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone(" Memory Info ", 10s));
  EXPECT_TRUE(waitUntilGone(job[0]));
  EXPECT_TRUE(alive(shell[0]));
  quit(15s);
}

TEST_F(ResidentEndToEnd, WithTrackingOffNothingIsTrackedOrEnded) {
  OptionsBlock o = defaultOptions();
  o.track_resident_programs = 0;
  startDk(&o);
  run("sleep 1000 & echo $! > job.pid");
  const std::vector<int> job = pids("job.pid", 1);
  ASSERT_EQ(job.size(), 1u);
  dk->sendKeys({"M-F5"});
  ASSERT_TRUE(dk->waitForText("free memory"));
  EXPECT_LT(rowWith(std::to_string(job[0])), 0);
  EXPECT_LT(rowWith("sleep"), 0);
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone(" Memory Info "));
  quit(15s);
  EXPECT_TRUE(alive(job[0]));
}

TEST_F(ResidentEndToEnd, TheNineteenthJobIsEndedAndTheOthersStay) {
  startDk();
  run("for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19; do sleep 1000 & echo $! >> jobs; done");
  const std::vector<int> jobs = pids("jobs", 19);
  ASSERT_EQ(jobs.size(), 19u);
  EXPECT_TRUE(waitUntilGone(jobs[18]));
  for (std::size_t i = 0; i < 18; ++i) EXPECT_TRUE(alive(jobs[i])) << i;
  quit(15s);
  for (std::size_t i = 0; i < 18; ++i) EXPECT_TRUE(waitUntilGone(jobs[i])) << i;
}

}  // namespace
}  // namespace dk

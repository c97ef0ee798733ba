// The host's resident programs: process groups of this process's
// descendants found in /proc, and ended with SIGTERM, then SIGKILL.
#include "dk/platform/host/resident_processes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dk {
namespace {

using namespace std::chrono_literals;

// A shell running `script` as the leader of a process group of its own.
int spawnGroup(const char* script) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  return pid;
}

class HostResidentTest : public ::testing::Test {
 protected:
  HostResidentTest() { processes.startTracking(); }
  ~HostResidentTest() override {
    for (int group : groups) ::kill(-group, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  int spawn(const char* script) {
    const int group = spawnGroup(script);
    groups.push_back(group);
    return group;
  }
  // Waits until the group has `count` live processes.
  bool waitForProcesses(int group, int count) {
    for (int i = 0; i < 250; ++i) {
      const auto facts = processes.group(group);
      if (facts && facts->processes == count) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  HostResidentProcesses processes{300};
  std::vector<int> groups;
};

TEST_F(HostResidentTest, GroupsAreFoundWithNameAndCountAndExcludedOnesAreLeftOut) {
  const int a = spawn("exec sleep 1000");
  const int b = spawn("sleep 1000 & sleep 1000; wait");
  ASSERT_TRUE(waitForProcesses(b, 3));
  ASSERT_TRUE(waitForProcesses(a, 1));
  EXPECT_EQ(processes.group(a)->name, "sleep");
  EXPECT_GT(processes.group(a)->resident_bytes, 0u);
  std::vector<int> found;
  for (const ProcessGroupFacts& g : processes.groups({})) found.push_back(g.group);
  EXPECT_NE(std::find(found.begin(), found.end(), a), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), b), found.end());
  const int excluded[] = {b};
  found.clear();
  for (const ProcessGroupFacts& g : processes.groups(excluded)) found.push_back(g.group);
  EXPECT_EQ(std::find(found.begin(), found.end(), b), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), a), found.end());
  EXPECT_EQ(processes.self().name, "DK");
  EXPECT_GT(processes.availableMemory(), 0u);
}

TEST_F(HostResidentTest, AGroupThatIgnoresSigtermIsKilledAfterTheWait) {
  const int group = spawn("trap '' TERM; exec sleep 1000");
  ASSERT_TRUE(waitForProcesses(group, 1));
  // The shell has set the trap once it has become sleep.
  auto facts = processes.group(group);
  for (int i = 0; i < 250 && facts && facts->name != "sleep"; ++i) {
    std::this_thread::sleep_for(20ms);
    facts = processes.group(group);
  }
  ASSERT_TRUE(facts.has_value());
  ASSERT_EQ(facts->name, "sleep");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(processes.endGroup(group), GroupEnd::ended);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 300ms);
  EXPECT_FALSE(processes.group(group).has_value());
  EXPECT_NE(::kill(group, 0), 0);  // reaped, not left a zombie
}

TEST_F(HostResidentTest, AGroupThatHasEndedAlreadyIsGone) {
  const int group = spawn("exit 0");
  for (int i = 0; i < 250 && processes.group(group); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(processes.endGroup(group), GroupEnd::gone);
  EXPECT_NE(::kill(group, 0), 0);
}

TEST_F(HostResidentTest, AGroupWhoseLeaderForkedAndEndedIsStillFoundAndEnded) {
  const int group = spawn("sleep 1000 & exit 0");
  // The leader ends; its child stays in the group, now this process's own.
  std::optional<ProcessGroupFacts> facts;
  for (int i = 0; i < 250; ++i) {
    facts = processes.group(group);
    const bool leader_gone = ::kill(group, 0) != 0;  // reaped by the look at the group
    if (leader_gone && facts && facts->processes == 1 && facts->name == "sleep") break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->processes, 1);
  EXPECT_EQ(facts->name, "sleep");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(processes.endGroup(group), GroupEnd::ended);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 300ms);  // it took SIGTERM
  EXPECT_FALSE(processes.group(group).has_value());
}

TEST_F(HostResidentTest, GroupsStartedByAnotherThreadOrByAGrandchildAreFound) {
  // A child of another thread of this process, which stays alive meanwhile
  // (the children of an ended thread pass to the others).
  std::atomic<int> from_thread_group{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    from_thread_group = spawnGroup("exec sleep 1000");
    while (!done) std::this_thread::sleep_for(5ms);
  });
  while (from_thread_group == 0) std::this_thread::sleep_for(1ms);
  const int from_thread = from_thread_group;
  groups.push_back(from_thread);
  // A grandchild that made a session and group of its own: its parent waits.
  const int parent = spawn("setsid sleep 1000 & wait");
  ASSERT_TRUE(waitForProcesses(from_thread, 1));
  std::vector<int> found;
  for (int i = 0; i < 250; ++i) {
    found.clear();
    for (const ProcessGroupFacts& g : processes.groups({})) found.push_back(g.group);
    if (found.size() >= 3) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(std::find(found.begin(), found.end(), from_thread), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), parent), found.end());
  const auto grandchild = std::find_if(found.begin(), found.end(), [&](int g) { return g != from_thread && g != parent; });
  ASSERT_NE(grandchild, found.end());
  groups.push_back(*grandchild);
  EXPECT_EQ(processes.group(*grandchild)->name, "sleep");
  done = true;
  other.join();
}

TEST_F(HostResidentTest, AGroupOfNoDescendantIsNeverSignalled) {
  // This process's own group is no descendant's: nothing is sent to it.
  EXPECT_EQ(processes.endGroup(static_cast<int>(::getpgrp())), GroupEnd::gone);
}

}  // namespace
}  // namespace dk

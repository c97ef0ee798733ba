// scripts/run-dk: the line that shows the build's progress, and a failed build.
// The script runs in tmux on a copy of itself with a stand-in for cmake on PATH,
// so that the build's steps come when the test lets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using test::TmuxSession;

class RunDkScript : public ::testing::Test {
 protected:
  RunDkScript() {
    std::filesystem::create_directories(root / "scripts");
    std::filesystem::copy_file(std::string(TOOLKIT_SOURCE_DIR) + "/scripts/run-dk", root / "scripts/run-dk");
    root.write("build/CMakeCache.txt", "");
    root.write("build/dk/dk", "#!/bin/sh\necho 'DK started'\nsleep 30\n");
    makeExecutable(root / "build/dk/dk");
  }
  // A cmake that prints two build steps, waits for the file "go", then ends with `status`.
  void fakeCmake(int status) {
    tools.write("cmake", "#!/bin/sh\n"
                         "echo '[1/3] Building CXX object dk/a.cpp.o'\n"
                         "echo '[2/3] Building CXX object dk/b.cpp.o'\n"
                         "while [ ! -e '" + (root / "go") + "' ]; do sleep 0.05; done\n"
                         "echo 'b.cpp:1: error: something is wrong'\n"
                         "exit " + std::to_string(status) + "\n");
    makeExecutable(tools / "cmake");
  }
  std::vector<std::string> runDk() {
    return {"/bin/sh", "-c", "PATH='" + tools.path() + "':$PATH bash '" + (root / "scripts/run-dk") +
                                 "'; echo exit=$?; sleep 30"};
  }
  static void makeExecutable(const std::string& file) {
    std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }

  testing::TempDirectory root;
  testing::TempDirectory tools;
};

TEST_F(RunDkScript, TheBuildShowsItsProgressOnOneLineThenDkStarts) {
  fakeCmake(0);
  TmuxSession run(runDk(), {.columns = 100, .rows = 10});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitForText("run-dk: building DK (the first run takes a while) 2/3"));
  EXPECT_EQ(run.screenText()[0].find("1/3"), std::string::npos) << "one line, updated in place";
  root.write("go", "");
  ASSERT_TRUE(run.waitForText("DK started"));
  const auto text = run.screenText();
  for (const std::string& row : text) {
    EXPECT_EQ(row.find("building"), std::string::npos) << row;
    EXPECT_EQ(row.find("error"), std::string::npos) << "a build that works shows nothing of its output";
  }
}

TEST_F(RunDkScript, AFailedBuildShowsItsOutputAndSaysSo) {
  fakeCmake(1);
  TmuxSession run(runDk(), {.columns = 100, .rows = 10});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitForText("2/3"));
  root.write("go", "");
  ASSERT_TRUE(run.waitForText("exit=1"));
  std::string all;
  for (const std::string& row : run.screenText()) all += row + "\n";
  EXPECT_NE(all.find("b.cpp:1: error: something is wrong"), std::string::npos) << all;
  EXPECT_NE(all.find("run-dk: the build failed"), std::string::npos) << all;
  EXPECT_EQ(all.find("DK started"), std::string::npos) << all;
}

}  // namespace
}  // namespace dk

// The environment write-back: a file of shell assignments that a script sources.

#include <gtest/gtest.h>

#include "novipar/environment_output.h"
#include "novipar_test_support.h"

namespace {

using namespace novipar_test;

TEST(ShellQuoting, EveryValueBecomesOneSingleQuotedWord) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "''"},
      {"e100b 3", "'e100b 3'"},
      {"it's", "'it'\\''s'"},
      {"''", "''\\'''\\'''"},
      {"$(id) `id` ; \\ \" $HOME", "'$(id) `id` ; \\ \" $HOME'"},
  };
  for (const auto& [value, quoted] : cases) EXPECT_EQ(novipar::shellQuoted(value), quoted);
}

TEST(ShellAssignments, ExportEachValueAndUnsetEmptyOnes) {
  novipar::EnvironmentList list;
  ASSERT_TRUE(list.set("PCI0=a b"));
  ASSERT_TRUE(list.set("PCI1="));
  ASSERT_TRUE(list.set("PCI0=c"));  // replaces, keeps its place
  EXPECT_FALSE(list.set("=x"));
  EXPECT_FALSE(list.set("PCI2"));
  EXPECT_EQ(novipar::ShellAssignmentFile::assignments(list), "export PCI0='c'\nunset PCI1\n");
}

const char* const nastyReturn =
    "it's $(touch dollar) `touch backquote`; touch semicolon \\ $HOME";

struct WriteBackMachine {
  WriteBackMachine() {
    fixture.add({0, 3, 0, 0x8086, 0x1229, 2, 0, 0}).add({0, 4, 0, 0x8086, 0x1229, 2, 0, 0});
    writeFile(work / "a.map", std::string("ven=8086\nret=\"") + nastyReturn + "\"\ndev=1229\n");
    writeFile(work / "b.map", "ven=8086\ndev=1229\n");  // no return record: empty value
  }
  std::map<std::string, std::string> environment(const fs::path& file) const {
    return {{novipar::DeviceDirectoryBios::fixtureVariable, fixture.root().string()},
            {novipar::ShellAssignmentFile::fileVariable, file.string()}};
  }
  FixtureMachine fixture;
  TempDir work;
};

RunResult runShell(const std::string& script, const fs::path& directory) {
  return runProgram({"/bin/sh", "-c", "cd '" + directory.string() + "' && " + script});
}

TEST(WriteBack, SourcedFileSetsTheVariablesAndRunsNothing) {
  WriteBackMachine m;
  const fs::path file = m.work / "pci.env";
  const RunResult run = runNoviparBinary({(m.work / "a.map").string(), "-x",
                                          (m.work / "b.map").string()},
                                         m.environment(file));
  ASSERT_EQ(run.code, 0) << run.err;

  const RunResult shell = runShell(
      "PCI2=stale; PCI3=stale; export PCI2 PCI3; . ./pci.env && "
      "printf '[%s]\\n' \"$PCI0\" \"$PCI1\" \"${PCI2-unset}\" \"${PCI3-unset}\" && "
      "sh -c 'echo \"$PCI1\"'",
      m.work.path());
  EXPECT_EQ(shell.code, 0) << shell.err;
  const std::string value = nastyReturn;
  EXPECT_EQ(shell.out, "[" + value + "]\n[" + value + "]\n[unset]\n[unset]\n" + value + "\n");
  EXPECT_EQ(shell.err, "");
  for (const char* made : {"dollar", "backquote", "semicolon"}) {
    EXPECT_FALSE(fs::exists(m.work / made)) << made;
  }
}

TEST(WriteBack, ShellFunctionRunsTheScannerAndSourcesTheFile) {
  WriteBackMachine m;
  const std::string binaryDirectory = fs::path(NOVIPAR_BINARY).parent_path().string();
  const RunResult shell = runShell(
      "PATH='" + binaryDirectory + "':$PATH; NOVIPAR_PCI_ROOT='" + m.fixture.root().string() +
          "'; export NOVIPAR_PCI_ROOT; . '" TOOLKIT_SOURCE_DIR "/novipar/novipar.sh' && "
          "novipar -s a.map; echo \"status $? [$PCI0] [$PCI1]\"",
      m.work.path());
  const std::string value = nastyReturn;
  EXPECT_EQ(shell.out,
            "Found  [8086],  [1229], 0/3/0\nFound  [8086],  [1229], 0/4/0\n"
            "status 0 [" + value + " 3] [" + value + " 4]\n");
  EXPECT_EQ(shell.code, 0);
  EXPECT_FALSE(fs::exists(m.work / "dollar"));
}

TEST(WriteBack, SyntaxErrorExitCodeReachesTheCaller) {
  WriteBackMachine m;
  writeFile(m.work / "bad.map", "oops\n");
  const std::string binaryDirectory = fs::path(NOVIPAR_BINARY).parent_path().string();
  const RunResult shell = runShell(
      "PATH='" + binaryDirectory + "':$PATH; NOVIPAR_PCI_ROOT='" + m.fixture.root().string() +
          "'; export NOVIPAR_PCI_ROOT; . '" TOOLKIT_SOURCE_DIR "/novipar/novipar.sh' && "
          "novipar bad.map; echo \"status $? [${PCI0-unset}]\"",
      m.work.path());
  EXPECT_EQ(shell.out, "status 253 [unset]\n");
}

TEST(WriteBack, WithoutTheVariableItSaysSoOnceAndKeepsTheExitCode) {
  WriteBackMachine m;
  auto environment = m.environment("");
  environment.erase(novipar::ShellAssignmentFile::fileVariable);
  const RunResult run = runNoviparBinary({(m.work / "a.map").string()}, environment);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, std::string(novipar::bannerLine) +
                         "NOVIPAR_ENV_FILE is not set: the PCI variables are not written back\n");
}

TEST(WriteBack, UnwritableFileEndsWith252) {
  WriteBackMachine m;
  const fs::path file = m.work / "no-such-directory" / "pci.env";
  const RunResult run = runNoviparBinary({(m.work / "a.map").string()}, m.environment(file));
  EXPECT_EQ(run.code, 252);
  EXPECT_EQ(run.err, std::string(novipar::bannerLine) + "Cannot write the environment to \"" +
                         file.string() + "\"\n");
}

TEST(WriteBack, NoValueLeavesTheFileUntouched) {
  WriteBackMachine m;
  const fs::path file = m.work / "pci.env";
  writeFile(file, "export PCI0='earlier run'\n");
  writeFile(m.work / "none.map", "ven=10de\nret=\"nv\"\ndev=0020\n");
  const RunResult run = runNoviparBinary({(m.work / "none.map").string()}, m.environment(file));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, novipar::bannerLine);
  EXPECT_EQ(readFile(file), "export PCI0='earlier run'\n");
}

}  // namespace

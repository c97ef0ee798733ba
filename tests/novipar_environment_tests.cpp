// The environment write-back: a file of shell assignments that a script sources.

#include <gtest/gtest.h>

#include <algorithm>

#include "novipar/environment_output.h"
#include "novipar_test_support.h"

namespace {

using namespace novipar_test;

// A single quote cannot be escaped inside single quotes, so each one in the value closes the word,
// adds a backslashed quote and opens the word again: it's becomes 'it', \', 's' with nothing
// between them. Everything else stays as it is, because the shell expands nothing inside single
// quotes. The empty value still needs its '' so that it remains a word.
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

// Pins the order and the two kinds of output line. PCI0 is set twice but keeps its first place
// with the last value, so it comes out before PCI1. The empty PCI1 becomes an unset, which clears
// a value left in the sourcing shell by an earlier run.
TEST(ShellAssignments, ExportEachValueAndUnsetEmptyOnes) {
  novipar::EnvironmentList list;
  ASSERT_TRUE(list.set("PCI0=a b"));
  ASSERT_TRUE(list.set("PCI1="));
  ASSERT_TRUE(list.set("PCI0=c"));  // replaces, keeps its place
  // An entry needs a name and an equals sign. The two refused entries must leave no trace in the
  // list, which the exact text expected below also proves.
  EXPECT_FALSE(list.set("=x"));
  EXPECT_FALSE(list.set("PCI2"));
  EXPECT_EQ(novipar::ShellAssignmentFile::assignments(list), "export PCI0='c'\nunset PCI1\n");
}

// Each command in this text would create a file named after the kind of quoting it broke out of,
// so a test can tell from the directory whether anything ran. It holds no double quote, because
// that would end the ret string in the map file.
const char* const nastyReturn =
    "it's $(touch dollar) `touch backquote`; touch semicolon \\ $HOME";

// Two identical cards in slots 3 and 4, so that a.map yields one value by default but two with -x,
// or with -s where the slot numbers make the values differ. The environment returned below holds
// only paths, so the object must live until the program has run.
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

// The directory is put between single quotes, so its path must not contain one. Changing into it
// first lets scripts use relative names, and makes files created by an escaped command land where
// the tests look for them.
RunResult runShell(const std::string& script, const fs::path& directory) {
  return runProgram({"/bin/sh", "-c", "cd '" + directory.string() + "' && " + script});
}

TEST(WriteBack, SourcedFileSetsTheVariablesAndRunsNothing) {
  WriteBackMachine m;
  const fs::path file = m.work / "pci.env";
  // With -x both cards count for each map file: a.map fills PCI0 and PCI1 with the nasty text,
  // b.map fills PCI2 and PCI3 with empty values.
  const RunResult run = runNoviparBinary({(m.work / "a.map").string(), "-x",
                                          (m.work / "b.map").string()},
                                         m.environment(file));
  ASSERT_EQ(run.code, 0) << run.err;

  // PCI2 and PCI3 start out stale, so only a real unset can produce the word unset; the form
  // without a colon would print nothing for a variable that is set but empty. The inner sh sees
  // PCI1 only if it was exported.
  const RunResult shell = runShell(
      "PCI2=stale; PCI3=stale; export PCI2 PCI3; . ./pci.env && "
      "printf '[%s]\\n' \"$PCI0\" \"$PCI1\" \"${PCI2-unset}\" \"${PCI3-unset}\" && "
      "sh -c 'echo \"$PCI1\"'",
      m.work.path());
  EXPECT_EQ(shell.code, 0) << shell.err;
  const std::string value = nastyReturn;
  EXPECT_EQ(shell.out, "[" + value + "]\n[" + value + "]\n[unset]\n[unset]\n" + value + "\n");
  EXPECT_EQ(shell.err, "");
  // The script ran in the work directory, so a command that escaped the quoting would have left
  // its file here.
  for (const char* made : {"dollar", "backquote", "semicolon"}) {
    EXPECT_FALSE(fs::exists(m.work / made)) << made;
  }
}

// The map file is given by a relative name, the program is found through PATH, and the values must
// appear in the shell that called the function. With -s the slot number is appended, so the cards
// give two different values, ending in 3 and 4, without -x.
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
  // A semicolon, not &&, precedes the echo, so it runs after the failure and can report the
  // status. PCI0 must still be unset, as a failed run returns no values.
  const RunResult shell = runShell(
      "PATH='" + binaryDirectory + "':$PATH; NOVIPAR_PCI_ROOT='" + m.fixture.root().string() +
          "'; export NOVIPAR_PCI_ROOT; . '" TOOLKIT_SOURCE_DIR "/novipar/novipar.sh' && "
          "novipar bad.map; echo \"status $? [${PCI0-unset}]\"",
      m.work.path());
  EXPECT_EQ(shell.out, "status 253 [unset]\n");
}

// The POSIX shells at hand: sh, and bash and dash where installed (once each).
std::vector<std::string> posixShells() {
  std::vector<std::string> shells;
  std::vector<fs::path> seen;
  for (const char* shell : {"/bin/sh", "/bin/bash", "/bin/dash"}) {
    std::error_code error;
    // Resolving links finds shells that are one program under two names: where /bin/sh points to
    // dash, /bin/dash is skipped and the name /bin/sh is kept. A path that does not exist sets the
    // error code and is skipped too.
    const fs::path real = fs::canonical(shell, error);
    if (error || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
    seen.push_back(real);
    shells.emplace_back(shell);
  }
  return shells;
}

// The shell function under each shell, with and without "set -e", whatever NOVIPAR's
// exit code: the script sees the exit code, no temporary file is left behind and no
// variable but PCI0, PCI1, ... is changed in the calling shell.
TEST(ShellFunction, LeavesNoFileAndNoVariableBehindOnEveryPath) {
  struct Case {
    const char* name;
    const char* flags;
    const char* call;
    std::string out;  // after the "Found" lines
    int code;
  };
  const std::string returned = std::string("status 0 [") + nastyReturn + " 4]\n";
  // Without -e, or when the call is tested by ||, the script goes on and ends with the echo's 0.
  // With -e an untested failure ends the shell at once with the function's own code. In the last
  // case the function is still found, since functions need no PATH, but a command it looks up is
  // not, which gives the shell's 127.
  const Case cases[] = {
      {"values returned", "", "novipar -s a.map; echo \"status $? [$PCI1]\"", returned, 0},
      {"values returned, set -e", "-e", "novipar -s a.map; echo \"status $? [$PCI1]\"",
       returned, 0},
      {"syntax error", "", "novipar bad.map; echo \"status $?\"", "status 253\n", 0},
      {"syntax error, set -e", "-e", "novipar bad.map; echo not reached", "", 253},
      {"syntax error, set -e, tested", "-e", "novipar bad.map || echo \"status $?\"",
       "status 253\n", 0},
      {"not in PATH, set -e", "-e", "PATH=/nonexistent novipar a.map; echo not reached", "",
       127},
  };
  WriteBackMachine m;
  writeFile(m.work / "bad.map", "oops\n");
  // The names of the shell's variables, without those the script itself sets.
  const std::string names =
      "names() { set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p' | "
      "grep -v -x -e _ -e before -e after | sort; }; ";
  const std::string binaryDirectory = fs::path(NOVIPAR_BINARY).parent_path().string();
  for (const std::string& shell : posixShells()) {
    for (const Case& c : cases) {
      const std::string what = shell + ": " + c.name;
      // A new directory for each run, so that a leftover file can be traced to one shell and one
      // case.
      TempDir temporary;
      // PCI0 and PCI1 exist before the first list of names is taken, so giving them new values is
      // no difference. The comparison sits in an EXIT trap because set -e may end the shell before
      // any later command; its message goes to standard output, where it breaks the expected text.
      const std::string script =
          names + "PATH='" + binaryDirectory + "':$PATH; NOVIPAR_PCI_ROOT='" +
          m.fixture.root().string() + "'; TMPDIR='" + temporary.path().string() +
          "'; PCI0=old; PCI1=old; export NOVIPAR_PCI_ROOT TMPDIR PCI0 PCI1; "
          ". '" TOOLKIT_SOURCE_DIR "/novipar/novipar.sh'; "
          "trap 'after=$(names); [ \"$before\" = \"$after\" ] || "
          "{ echo \"variables changed:\"; echo \"$before\" > before.names; "
          "echo \"$after\" | grep -v -x -F -f before.names; }' EXIT; "
          "before=$(names); " +
          c.call;
      std::vector<std::string> command{shell};
      // An empty flag must be dropped, not passed on: the shell would take an empty argument as
      // the name of a script to run.
      if (*c.flags != '\0') command.emplace_back(c.flags);
      command.insert(command.end(), {"-c", "cd '" + m.work.path().string() + "' && " + script});
      const RunResult run = runProgram(command);
      std::string out = run.out;
      // Each line is removed at most once and only from the front, so a repeated or misplaced one
      // stays in the text and fails the comparison.
      for (const char* found : {"Found  [8086],  [1229], 0/3/0\n", "Found  [8086],  [1229], 0/4/0\n"}) {
        if (out.starts_with(found)) out.erase(0, std::string_view(found).size());
      }
      EXPECT_EQ(out, c.out) << what << "\n" << run.err;
      EXPECT_EQ(run.code, c.code) << what << "\n" << run.err;
      EXPECT_TRUE(fs::is_empty(temporary.path())) << what;
      EXPECT_FALSE(fs::exists(m.work / "dollar")) << what;
    }
  }
}

TEST(WriteBack, WithoutTheVariableItSaysSoOnceAndKeepsTheExitCode) {
  WriteBackMachine m;
  // The path is only a filler, erased on the next line; the fixture variable stays, so the program
  // still scans the fixture.
  auto environment = m.environment("");
  environment.erase(novipar::ShellAssignmentFile::fileVariable);
  const RunResult run = runNoviparBinary({(m.work / "a.map").string()}, environment);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, std::string(novipar::bannerLine) +
                         "NOVIPAR_ENV_FILE is not set: the PCI variables are not written back\n");
}

TEST(WriteBack, UnwritableFileEndsWith252) {
  WriteBackMachine m;
  // The parent directory is never created, so opening the file for writing must fail.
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
  // No fixture card has vendor 10de, so there is no value at all. That differs from an empty
  // value, which does write an unset line.
  writeFile(m.work / "none.map", "ven=10de\nret=\"nv\"\ndev=0020\n");
  const RunResult run = runNoviparBinary({(m.work / "none.map").string()}, m.environment(file));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, novipar::bannerLine);
  EXPECT_EQ(readFile(file), "export PCI0='earlier run'\n");
}

}  // namespace

// Commands from DK's command line, end to end: the real program in a tmux
// pane running real commands on the user screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "dk/core/default_options.h"
#include "dk/core/setup_file.h"
#include "sim_fixture.h"
#include "command_line_e2e.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using namespace std::chrono_literals;
using test::TmuxSession;

class CommandEndToEnd : public ::testing::Test {
 protected:
  test::TmuxOptions options() {
    return {.columns = 80,
            .rows = 25,
            .environment = {{"HOME", home.path()}, {"DK", home.path()}, {"XDG_CONFIG_HOME", home / "config"},
                            {"SHELL", "/bin/sh"}, {"COMSPEC", ""}},
            .working_directory = work.path()};
  }
  void writeOptions(const OptionsBlock& o) {
    const SetupImage bytes = buildSetupImage(defaultPanelSettings(), defaultPanelSettings(), o);
    home.write("DK.INI", std::string(bytes.begin(), bytes.end()));
  }
  // DK from a shell that stays, and tells whether the terminal settings
  // came back unchanged.
  std::vector<std::string> dkInShell(std::string arguments = "") {
    return {"/bin/sh", "-c",
            std::string("settings=$(stty -g); ") + DK_BINARY + arguments +
                "; echo exit=$?; [ -n \"$settings\" ] && [ \"$(stty -g)\" = \"$settings\" ] && echo settings kept; "
                "sleep 30"};
  }
  static bool panelsShown(TmuxSession& dk) { return test::panelsShown(dk); }
  static bool backWithEmptyLine(TmuxSession& dk) { return test::backWithEmptyLine(dk); }
  static void run(TmuxSession& dk, std::string_view command) { test::typeAndRun(dk, command); }
  // The file once it holds a whole last line (commands in quick execute may
  // still be writing when the panels come back).
  static std::string waitForContent(const std::string& path, std::string_view expected) {
    std::string text = contentOf(path);
    for (int i = 0; i < 250 && text != expected; ++i) {
      std::this_thread::sleep_for(20ms);
      text = contentOf(path);
    }
    return text;
  }
  void quit(TmuxSession& dk) {
    dk.sendKeys({"F10"});
    ASSERT_TRUE(dk.waitForText("Do you want to quit"));
    dk.sendKeys({"Enter"});
    ASSERT_TRUE(dk.waitForText("exit=0"));
  }
  static std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::TempDirectory home;
  testing::TempDirectory work;
};

TEST_F(CommandEndToEnd, EchoAndCdRunAndThePanelsComeBackOnTheNewDirectory) {
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendText("echo hello; cd /tmp");
  ASSERT_TRUE(dk.waitForText("echo hello; cd /tmp"));
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(dk.waitForText("C:\\TMP>"));
  ASSERT_TRUE(dk.waitForText(" C:\\TMP "));  // the panel's title
  std::vector<std::string> rows = dk.screenText();
  bool hello = false;
  for (const std::string& row : rows) hello = hello || row.starts_with("hello");
  EXPECT_TRUE(hello);

  dk.sendKeys({"C-o"});  // the panels off: the user screen with the output
  ASSERT_TRUE(dk.waitForTextGone("\u2554"));
  rows = dk.screenText();
  int hello_row = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    if (rows[static_cast<std::size_t>(r)].starts_with("hello")) hello_row = r;
  ASSERT_GE(hello_row, 1);
  EXPECT_NE(rows[static_cast<std::size_t>(hello_row - 1)].find(">echo hello; cd /tmp"), std::string::npos);
  dk.sendKeys({"C-o"});
  ASSERT_TRUE(dk.waitForText("\u2554"));
  quit(dk);
  EXPECT_TRUE(dk.waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, ViStartedFromTheCommandLineEditsAFileAndReturns) {
  if (!std::filesystem::exists("/usr/bin/vi") && !std::filesystem::exists("/bin/vi")) GTEST_SKIP() << "no vi";
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendText("vi notes.txt");
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(dk.waitForTextGone("1Help   2Menu"));
  ASSERT_TRUE(dk.waitForText("~"));
  dk.sendText("iwritten in vi");
  dk.sendKeys({"Escape"});
  dk.sendText(":wq");
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(panelsShown(dk));
  ASSERT_TRUE(dk.waitForText("notes    txt"));
  EXPECT_EQ(contentOf(work / "notes.txt"), "written in vi\n");
  quit(dk);
  EXPECT_TRUE(dk.waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, ANameInsertedByCtrlEnterRunsAsWhatItSaysAndNothingElse) {
  const std::string name = "it's a \"b\" $(touch pwned1) `touch pwned2`; touch pwned3 \\ & x";
  work.write(name, "the content of the file\n");
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendKeys({"Down"});  // from ".." to the file
  dk.sendText("cat ");
  dk.sendKeys({"C-j"});  // character 10: the name under the cursor
  ASSERT_TRUE(dk.waitForText("touch pwned3 \\ & x'"));
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(dk.waitForText("the content of the file"));
  ASSERT_TRUE(backWithEmptyLine(dk));
  for (const char* pwned : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(std::filesystem::exists(work / pwned)) << pwned;
  quit(dk);
}

TEST_F(CommandEndToEnd, CtrlRightBracketInsertsTheHostPathOfThePanelWithOneSlash) {
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendText("ls -d ");
  dk.sendKeys({"C-]"});
  run(dk, " > listed.txt");
  ASSERT_TRUE(backWithEmptyLine(dk));
  EXPECT_EQ(waitForContent(work / "listed.txt", work.path() + "/\n"), work.path() + "/\n");
  quit(dk);
}

TEST_F(CommandEndToEnd, CtrlRightBracketOnTheRootInsertsOneSlash) {
  test::TmuxOptions at_root = options();
  at_root.working_directory = "/";
  TmuxSession dk(dkInShell(), at_root);
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendText("echo [");
  dk.sendKeys({"C-]"});
  dk.sendText("]");
  ASSERT_TRUE(dk.waitForText("C:\\>echo [/]"));
  quit(dk);
}

TEST_F(CommandEndToEnd, QuickExecuteKeepsVariablesAliasesAndTheDirectoryBetweenCommandSets) {
  OptionsBlock o = defaultOptions();
  o.quick_execute = 1;
  writeOptions(o);
  work.makeDirectory("sub");
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  run(dk, "DKV=kept; alias dkal='echo alias-kept'; cd sub");
  ASSERT_TRUE(dk.waitForText("SUB>"));
  ASSERT_TRUE(backWithEmptyLine(dk));
  run(dk, "echo \"v=$DKV\" \"$(pwd)\" > ../out.txt; dkal >> ../out.txt");
  ASSERT_TRUE(backWithEmptyLine(dk));
  const std::string expected = "v=kept " + std::filesystem::canonical(work / "sub").string() + "\nalias-kept\n";
  EXPECT_EQ(waitForContent(work / "out.txt", expected), expected);
  quit(dk);
}

TEST_F(CommandEndToEnd, AFreshInterpreterForgetsVariables) {
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  run(dk, "DKV=kept");
  ASSERT_TRUE(backWithEmptyLine(dk));
  run(dk, "echo \"v=$DKV.\" > out.txt");
  ASSERT_TRUE(backWithEmptyLine(dk));
  EXPECT_EQ(waitForContent(work / "out.txt", "v=.\n"), "v=.\n");
  quit(dk);
}

TEST_F(CommandEndToEnd, ACommandOnDksOwnCommandLineRunsBeforeThePanels) {
  TmuxSession dk(dkInShell(" touch made-by-tail"), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  EXPECT_TRUE(std::filesystem::exists(work / "made-by-tail"));
  quit(dk);
  EXPECT_TRUE(dk.waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, ACommandThatLeavesRawModeAndTheAlternateScreenDoesNotHarmTheTerminal) {
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  run(dk, "stty raw -echo; printf '\\033[?1049h\\033[?25l'; echo left-behind");
  ASSERT_TRUE(backWithEmptyLine(dk));
  run(dk, "echo still-fine");
  ASSERT_TRUE(dk.waitForText("still-fine"));
  ASSERT_TRUE(panelsShown(dk));
  quit(dk);
  EXPECT_TRUE(dk.waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, SigtermWhileACommandRunsEndsItAndRestoresTheTerminal) {
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendText("sleep 100 & echo $PPID $! > pids; wait");
  dk.sendKeys({"Enter"});
  for (int i = 0; i < 100 && contentOf(work / "pids").find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(20ms);
  // DK (the interpreter's parent) and the command it runs.
  std::istringstream pids(contentOf(work / "pids"));
  std::string dk_pid;
  std::string sleep_pid;
  pids >> dk_pid >> sleep_pid;
  ASSERT_FALSE(sleep_pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + dk_pid).c_str()), 0);
  ASSERT_TRUE(dk.waitForText("exit="));
  EXPECT_TRUE(dk.waitForText("settings kept"));
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = std::system(("kill -0 " + sleep_pid + " 2>/dev/null").c_str()) != 0;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(ended);
}

TEST_F(CommandEndToEnd, AProgramFileReplacedDuringACommandIsBadOrMissing) {
  const std::string copy = work / "dkcopy";
  std::filesystem::copy_file(DK_BINARY, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  TmuxSession dk({"/bin/sh", "-c", copy + "; echo exit=$?; sleep 30"}, options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(panelsShown(dk));
  dk.sendText("cp /bin/true replacement && mv replacement dkcopy");
  ASSERT_TRUE(dk.waitForText("mv replacement dkcopy"));
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(dk.waitForText("Bad or missing " + copy)) << [&] {
    std::string all;
    for (const auto& line : dk.screenText()) all += line + "\n";
    return all;
  }();
  ASSERT_TRUE(dk.waitForText("Press ENTER to try again or ESC to abort"));
  dk.sendText("x");  // other keys are ignored
  dk.sendKeys({"Enter"});
  for (int i = 0; i < 250; ++i) {
    int shown = 0;
    for (const std::string& row : dk.screenText()) shown += row.starts_with("Bad or missing") ? 1 : 0;
    if (shown == 2) break;
    std::this_thread::sleep_for(20ms);
  }
  int shown = 0;
  for (const std::string& row : dk.screenText()) shown += row.starts_with("Bad or missing") ? 1 : 0;
  EXPECT_EQ(shown, 2);
  dk.sendKeys({"Escape"});
  EXPECT_TRUE(dk.waitForText("exit=1"));
}

}  // namespace
}  // namespace dk

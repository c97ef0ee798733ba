// Commands from DK's command line, end to end: the real program in a tmux
// pane running real commands on the user screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dk/core/default_options.h"
#include "command_line_e2e.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

// Launches DK in a terminal with a fresh working directory, types commands and reads the screen or
// the files the commands leave behind. Most steps wait for a text before going on, because
// program, shell and terminal run on their own time.
class CommandEndToEnd : public test::DkTerminalTest {
 protected:
  // Commands run in /bin/sh.
  test::TmuxOptions options() { return test::DkTerminalTest::options({{"SHELL", "/bin/sh"}, {"COMSPEC", ""}}); }
  bool panelsShown() { return test::panelsShown(*dk); }
  bool backWithEmptyLine() { return test::backWithEmptyLine(*dk); }
  void run(std::string_view command) { test::typeAndRun(*dk, command); }
  // The file once it holds a whole last line (commands in quick execute may
  // still be writing when the panels come back).
  static std::string waitForContent(const std::string& path, std::string_view expected) {
    // Keeps the last content read, so that after a timeout the caller's comparison prints what the
    // file really held.
    std::string text;
    (void)test::eventually([&] { return (text = contentOf(path)) == expected; });
    return text;
  }
  // A file that is missing or cannot be opened reads as an empty string, which lets callers poll
  // before it exists.
  static std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(CommandEndToEnd, EchoAndCdRunAndThePanelsComeBackOnTheNewDirectory) {
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  ASSERT_TRUE(type("echo hello; cd /tmp"));
  dk->sendKeys({"Enter"});
  // The cd ran in the interpreter, yet the prompt and the panel of DK must follow it.
  ASSERT_TRUE(dk->waitForText("C:\\TMP>"));
  ASSERT_TRUE(dk->waitForText(" C:\\TMP "));  // the panel's title
  std::vector<std::string> rows = dk->screenText();
  bool hello = false;
  // The echoed command also contains "hello", but behind the prompt; just the output has it at the
  // start of a row.
  for (const std::string& row : rows) hello = hello || row.starts_with("hello");
  EXPECT_TRUE(hello);

  dk->sendKeys({"C-o"});  // the panels off: the user screen with the output
  // The double corner of the panel frames is the sign for panels on or off.
  ASSERT_TRUE(dk->waitForTextGone("\u2554"));
  rows = dk->screenText();
  int hello_row = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    if (rows[static_cast<std::size_t>(r)].starts_with("hello")) hello_row = r;
  // At least 1, because the row above, with the command itself, is read next.
  ASSERT_GE(hello_row, 1);
  EXPECT_NE(rows[static_cast<std::size_t>(hello_row - 1)].find(">echo hello; cd /tmp"), std::string::npos);
  dk->sendKeys({"C-o"});
  ASSERT_TRUE(dk->waitForText("\u2554"));
  quit();
  EXPECT_TRUE(dk->waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, ViStartedFromTheCommandLineEditsAFileAndReturns) {
  if (!std::filesystem::exists("/usr/bin/vi") && !std::filesystem::exists("/bin/vi")) GTEST_SKIP() << "no vi";
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  ASSERT_TRUE(type("vi notes.txt"));
  dk->sendKeys({"Enter"});
  // The key bar must be gone before typing, or the keys would go to DK and not to vi.
  ASSERT_TRUE(dk->waitForTextGone("1Help   2Menu"));
  // vi marks the lines past the end of the file with a tilde, so it is ready for input.
  ASSERT_TRUE(dk->waitForText("~"));
  // The leading i enters insert mode and is not echoed, so the text to look for differs from the
  // keys sent.
  ASSERT_TRUE(type("iwritten in vi", "written in vi"));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(type(":wq"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(panelsShown());
  // The panel pads the name to 8 columns before the extension: "notes", three blanks, a separator
  // and "txt".
  ASSERT_TRUE(dk->waitForText("notes    txt"));
  EXPECT_EQ(contentOf(work / "notes.txt"), "written in vi\n");
  quit();
  EXPECT_TRUE(dk->waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, ANameInsertedByCtrlEnterRunsAsWhatItSaysAndNothingElse) {
  // Each dangerous part would leave its own trace: the substitution pwned1, the backquotes pwned2,
  // the semicolon pwned3. The apostrophe in "it's" would end a plainly single-quoted word early.
  const std::string name = "it's a \"b\" $(touch pwned1) `touch pwned2`; touch pwned3 \\ & x";
  work.write(name, "the content of the file\n");
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  dk->sendKeys({"Down"});  // from ".." to the file
  dk->sendText("cat ");
  dk->sendKeys({"C-j"});  // character 10: the name under the cursor
  // The closing apostrophe belongs to the quoting that DK puts around the name.
  ASSERT_TRUE(dk->waitForText("touch pwned3 \\ & x'"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("the content of the file"));
  ASSERT_TRUE(backWithEmptyLine());
  for (const char* pwned : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(std::filesystem::exists(work / pwned)) << pwned;
  quit();
}

TEST_F(CommandEndToEnd, CtrlRightBracketInsertsTheHostPathOfThePanelWithOneSlash) {
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  dk->sendText("ls -d ");
  dk->sendKeys({"C-]"});
  run(" > listed.txt");
  ASSERT_TRUE(backWithEmptyLine());
  // ls -d prints its argument as given, so the slash at the end of the listing is the one that was
  // inserted.
  EXPECT_EQ(waitForContent(work / "listed.txt", work.path() + "/\n"), work.path() + "/\n");
  quit();
}

TEST_F(CommandEndToEnd, CtrlRightBracketOnTheRootInsertsOneSlash) {
  test::TmuxOptions at_root = options();
  at_root.working_directory = "/";
  launchInShell(at_root);
  ASSERT_TRUE(panelsShown());
  // The brackets make the inserted text exact: a doubled slash or a stray blank would show between
  // them.
  dk->sendText("echo [");
  dk->sendKeys({"C-]"});
  dk->sendText("]");
  ASSERT_TRUE(dk->waitForText("C:\\>echo [/]"));
  quit();
}

TEST_F(CommandEndToEnd, QuickExecuteKeepsVariablesAliasesAndTheDirectoryBetweenCommandSets) {
  OptionsBlock o = defaultOptions();
  o.quick_execute = 1;
  // Written before the launch, so that DK starts with quick execute on.
  writeOptions(o);
  work.makeDirectory("sub");
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  // Variable, alias and directory are set in one command set and used in the next. They survive
  // only if the same interpreter runs both.
  run("DKV=kept; alias dkal='echo alias-kept'; cd sub");
  ASSERT_TRUE(dk->waitForText("SUB>"));
  ASSERT_TRUE(backWithEmptyLine());
  run("echo \"v=$DKV\" \"$(pwd)\" > ../out.txt; dkal >> ../out.txt");
  ASSERT_TRUE(backWithEmptyLine());
  // The ../out.txt of the second set lands in the work directory only when the cd to sub has
  // lasted.
  const std::string expected = "v=kept " + std::filesystem::canonical(work / "sub").string() + "\nalias-kept\n";
  EXPECT_EQ(waitForContent(work / "out.txt", expected), expected);
  quit();
}

TEST_F(CommandEndToEnd, AFreshInterpreterForgetsVariables) {
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  run("DKV=kept");
  ASSERT_TRUE(backWithEmptyLine());
  // The dot after the variable ends its name and makes an empty value visible: "v=." and not
  // "v=kept.".
  run("echo \"v=$DKV.\" > out.txt");
  ASSERT_TRUE(backWithEmptyLine());
  EXPECT_EQ(waitForContent(work / "out.txt", "v=.\n"), "v=.\n");
  quit();
}

TEST_F(CommandEndToEnd, ACommandOnDksOwnCommandLineRunsBeforeThePanels) {
  launchInShell(options(), " touch made-by-tail");
  ASSERT_TRUE(panelsShown());
  // No polling is needed, as the command has to be finished when the panels appear.
  EXPECT_TRUE(std::filesystem::exists(work / "made-by-tail"));
  quit();
  EXPECT_TRUE(dk->waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, ACommandThatLeavesRawModeAndTheAlternateScreenDoesNotHarmTheTerminal) {
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  // Leaves the terminal raw, without echo, on the alternate screen and with the cursor hidden, as
  // a crashed full-screen program might.
  run("stty raw -echo; printf '\\033[?1049h\\033[?25l'; echo left-behind");
  ASSERT_TRUE(backWithEmptyLine());
  // A second command shows that input and output still work after that.
  run("echo still-fine");
  ASSERT_TRUE(dk->waitForText("still-fine"));
  ASSERT_TRUE(panelsShown());
  quit();
  EXPECT_TRUE(dk->waitForText("settings kept"));
}

TEST_F(CommandEndToEnd, SigtermWhileACommandRunsEndsItAndRestoresTheTerminal) {
  launchInShell(options());
  ASSERT_TRUE(panelsShown());
  // The sleep goes to the background so that $! can name it, and wait keeps the interpreter busy
  // meanwhile.
  ASSERT_TRUE(type("sleep 100 & echo $PPID $! > pids; wait"));
  dk->sendKeys({"Enter"});
  (void)test::eventually([&] { return contentOf(work / "pids").find('\n') != std::string::npos; });
  // DK (the interpreter's parent) and the command it runs.
  std::istringstream pids(contentOf(work / "pids"));
  std::string dk_pid;
  std::string sleep_pid;
  pids >> dk_pid >> sleep_pid;
  // Without a process number the kill -0 at the end would fail for lack of an argument and look
  // like success.
  ASSERT_FALSE(sleep_pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + dk_pid).c_str()), 0);
  ASSERT_TRUE(dk->waitForText("exit="));
  EXPECT_TRUE(dk->waitForText("settings kept"));
  // Signal 0 delivers nothing and just tells whether the process exists, so a failure means the
  // sleep has ended. It is polled because the end may take a moment.
  EXPECT_TRUE(test::eventually([&] { return std::system(("kill -0 " + sleep_pid + " 2>/dev/null").c_str()) != 0; }));
}

TEST_F(CommandEndToEnd, AProgramFileReplacedDuringACommandIsBadOrMissing) {
  // A copy, since the test replaces the program file while it runs.
  const std::string copy = work / "dkcopy";
  std::filesystem::copy_file(DK_BINARY, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  // The shell prints the exit code after DK ends, and the sleep keeps the pane open long enough to
  // read it.
  launch(options(), {"/bin/sh", "-c", copy + "; echo exit=$?; sleep 30"});
  ASSERT_TRUE(panelsShown());
  // mv puts another file under the name DK was started from; the running process keeps the old
  // one.
  ASSERT_TRUE(type("cp /bin/true replacement && mv replacement dkcopy", "mv replacement dkcopy"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("Bad or missing " + copy)) << screen();
  ASSERT_TRUE(dk->waitForText("Press ENTER to try again or ESC to abort"));
  dk->sendText("x");  // other keys are ignored
  dk->sendKeys({"Enter"});
  // Counts the message lines on the screen, one per attempt. Enter must add a second one and the
  // ignored x none, hence 2.
  const auto asked = [&] {
    int shown = 0;
    for (const std::string& line : dk->screenText()) shown += line.starts_with("Bad or missing") ? 1 : 0;
    return shown;
  };
  (void)test::eventually([&] { return asked() == 2; });
  EXPECT_EQ(asked(), 2);
  dk->sendKeys({"Escape"});
  EXPECT_TRUE(dk->waitForText("exit=1"));
}

}  // namespace
}  // namespace dk

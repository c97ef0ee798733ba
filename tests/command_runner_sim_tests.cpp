/*
 * Checks that the simulated runner plays back scripted results and answers in order, and records
 * the commands that started.
 */
#include <gtest/gtest.h>

#include "dk/platform/sim/sim_command_runner.h"

namespace dk {
namespace {

TEST(SimCommandRunner, RecordsCommandsAndAnswersAsScripted) {
  SimCommandRunner runner;
  runner.setWorkingDirectory("/home/u");
  runner.script({{CommandStart::ran, 2}, "/tmp", "hello\r\n", {}});
  EXPECT_EQ(runner.run("cd /tmp\rignored", CommandPath::quick_execute), (CommandResult{CommandStart::ran, 2}));
  // With nothing scripted, a run gives the default result.
  EXPECT_EQ(runner.run("ls", CommandPath::fresh_interpreter), (CommandResult{}));
  runner.script({{CommandStart::interpreter_missing, 0}, {}, {}, {}});
  EXPECT_EQ(runner.run("dir", CommandPath::fresh_interpreter).start, CommandStart::interpreter_missing);
  // A record holds the text up to the carriage return and the directory before the command, so the
  // first shows /home/u and the second /tmp. The run with the missing interpreter leaves no
  // record.
  const std::vector<SimCommandRunner::Ran> expected = {{"cd /tmp", CommandPath::quick_execute, "/home/u"},
                                                       {"ls", CommandPath::fresh_interpreter, "/tmp"}};
  EXPECT_EQ(runner.ran(), expected);
  EXPECT_EQ(runner.workingDirectory(), "/tmp");

  CellBuffer cells;
  runner.captureUserScreen(cells, 25);
  EXPECT_EQ(cells.at(0, 0).character, 'h');
  EXPECT_EQ(cells.at(4, 0).character, 'o');
}

TEST(SimCommandRunner, RetryAnswersComeInOrderThenAbort) {
  SimCommandRunner runner;
  runner.scriptAnswer(RetryAnswer::retry);
  EXPECT_EQ(runner.waitForEnterOrEscape(), RetryAnswer::retry);
  // With the scripted answers used up, the reply is abort, so a retry loop ends.
  EXPECT_EQ(runner.waitForEnterOrEscape(), RetryAnswer::abort);
  runner.setInterpreter("");
  EXPECT_EQ(runner.run("x", CommandPath::quick_execute).start, CommandStart::interpreter_missing);
  EXPECT_TRUE(runner.ran().empty());
}

}  // namespace
}  // namespace dk

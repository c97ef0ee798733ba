// Running command sets on the simulated machine: the whole life from the
// start through the main loop, the command runner, the reload through
// loader mode and the restart.
#include "dk/core/command_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "dk/core/command_line.h"
#include "dk/core/command_set.h"
#include "dk/platform/sim/sim_command_runner.h"
#include "dk/platform/sim/sim_display.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// Runs the whole program with the main loop replaced by a queue of turns. Each turn stands for one
// stay in the panels and may leave a command set behind; the runner records what was started and
// what was printed. A test queues its turns first and then calls run once.
class CommandRunTest : public testing::SimMachineTest {
 protected:
  CommandRunTest() {
    os.setTimeSource([this] { return clock.timeOfDay(); });
    os.addFile("C:\\DK\\DK.EXE", "MZ image bytes");
    hooks.runner = &runner;
    hooks.main_loop = [this](Program& p) {
      ++loops;
      // With no turn left the hook returns without asking for a run, and that ends the program.
      // One command set therefore normally gives two loops: the turn that asks for it and the
      // return to the panels.
      if (turns.empty()) return;
      // The turn is moved out before its slot is removed, because pop_front destroys the stored
      // function.
      auto turn = std::move(turns.front());
      turns.pop_front();
      turn(p);
    };
  }

  // The sum the loader answers with, as the start-up takes it.
  std::uint16_t imageSum() {
    std::uint8_t happened = 0;
    DiskCall disk(os, happened);
    return computeImageSum(disk, programPath(os)).sum;
  }
  // A main-loop turn that hands over this command set.
  void commandSet(std::vector<std::string> commands, std::function<void(Program&)> before = {}) {
    // commands and before are captured by value, since the turn runs long after this call has
    // returned.
    turns.push_back([commands, before](Program& p) {
      if (before) before(p);
      CommandSetBuilder builder(CommandSetBytes(p.state.carryOver().command_buffer.data(), command_set_size));
      for (const std::string& command : commands) ASSERT_TRUE(builder.add(command));
      // Filling the buffer is not enough; this request is what makes the set run once the loop has
      // returned.
      p.pending_run = PendingRun::panels;
    });
  }
  void turn(std::function<void(Program&)> f) { turns.push_back(std::move(f)); }
  int run() {
    // Taken here and not in the constructor, so that it matches the program file as it is when the
    // run starts. The reload compares the loader's answer with this sum.
    runner.setImageSum(imageSum());
    return runDk(program, hooks);
  }
  std::vector<std::string> ranCommands() const {
    std::vector<std::string> out;
    for (const auto& ran : runner.ran()) out.push_back(ran.command);
    return out;
  }
  std::size_t count(std::string_view text) const {
    std::size_t n = 0;
    // Moves on by one character after each match, so overlapping matches count as well.
    for (std::size_t at = runner.transcript().find(text); at != std::string::npos;
         at = runner.transcript().find(text, at + 1))
      ++n;
    return n;
  }

  SimClock clock{{10, 0, 0, 0}};
  // Built on clock, and program in turn on display, so these three must keep their order.
  SimDisplay display{clock, 50};
  Program program{os, display};
  SimCommandRunner runner;
  StartupHooks hooks;
  std::deque<std::function<void(Program&)>> turns;
  int loops = 0;
};

TEST_F(CommandRunTest, ThreeCommandsTheSecondWithAtAreRunAndEchoed) {
  commandSet({"dir", "@echo quiet", "ver"});
  EXPECT_EQ(run(), 0);
  // The @ only suppresses the echo; it is removed before the command reaches the interpreter.
  EXPECT_EQ(ranCommands(), (std::vector<std::string>{"dir", "echo quiet", "ver"}));
  EXPECT_EQ(runner.transcript().find("echo quiet\r\n"), std::string::npos);
  EXPECT_NE(runner.transcript().find("\r\nC:\\>ver\r\n"), std::string::npos);
  EXPECT_EQ(count(">dir"), 0u);  // the first is on the command line already
  EXPECT_EQ(loops, 2);           // the panels came back after the run
}

TEST_F(CommandRunTest, TheEchoShowsThePathPromptOnlyWithItsOption) {
  os.addDirectory("C:\\WORK");
  ASSERT_EQ(os.changeDirectory("C:\\WORK"), dos_error::none);
  // Two commands are needed because the first one is not echoed; the prompt shows up in front of
  // ver.
  commandSet({"cls", "ver"}, [](Program& p) { p.state.options().path_prompt = 0; });
  EXPECT_EQ(run(), 0);
  EXPECT_NE(runner.transcript().find("\r\nC>ver\r\n"), std::string::npos);
}

TEST_F(CommandRunTest, CommandsAreCutAt123Characters) {
  const std::string exact(123, 'a');
  const std::string long_one = std::string(123, 'b') + std::string(77, 'c');
  commandSet({exact, long_one});
  EXPECT_EQ(run(), 0);
  // The first command has exactly 123 characters and stays whole; the second has 200 and loses its
  // last 77.
  EXPECT_EQ(ranCommands(), (std::vector<std::string>{exact, std::string(123, 'b')}));
}

TEST_F(CommandRunTest, ASetThatFillsThe998Bytes) {
  std::vector<std::string> commands;
  // Starts at 1 for the zero that ends the set. Each command takes 99 characters and its own zero,
  // so nine of them bring this to 901; a tenth would need 1001.
  std::size_t used = 1;
  while (used + 100 <= command_set_size) {
    commands.push_back(std::string(99, static_cast<char>('a' + commands.size() % 26)));
    used += 100;
  }
  // Fills the rest exactly: 998 - 901 - 1 = 96 characters, and with its zero the set ends at 998.
  commands.push_back(std::string(command_set_size - used - 1, 'z'));
  commandSet(commands);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ranCommands(), commands);
}

TEST_F(CommandRunTest, AMissingInterpreterRetriesOnEnterAndSkipsTheRestOnEscape) {
  os.setEnvironment({"PATH=C:\\DOS"});
  // One answer for each failed attempt: the first tries again, fails again and prints the message
  // a second time; the second gives up.
  runner.scriptAnswer(RetryAnswer::retry);
  runner.scriptAnswer(RetryAnswer::abort);
  commandSet({"dir", "ver"});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(runner.ran().empty());
  EXPECT_EQ(count("\r\nCan't find the file: COMMAND.COM\r\nPress ENTER to try again or ESC to abort\r\n"), 2u);
  EXPECT_EQ(count(">ver"), 0u);  // the rest of the set was skipped
  // Giving up on the set does not end the program; the panels still come back.
  EXPECT_EQ(loops, 2);
}

TEST_F(CommandRunTest, AnInterpreterThatCannotStartStopsTheSet) {
  runner.script({{CommandStart::start_failed, 0}, std::nullopt, "", {}});
  commandSet({"dir", "ver"});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("There is not enough memory to run this command\r\n"), 1u);
  // ver was not tried either: after a failed start the remaining commands are dropped.
  EXPECT_TRUE(runner.ran().empty());
}

TEST_F(CommandRunTest, AReplacedProgramFileIsBadOrMissingEnterRetries) {
  // The loader itself ends well, but its sum is not the one expected, so the file counts as
  // replaced. Only this first start is scripted; the retry gets the right sum.
  runner.scriptLoader({CommandStart::ran, 0, 0x1234});
  runner.scriptAnswer(RetryAnswer::retry);
  commandSet({"dir"});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("\r\nBad or missing C:\\DK\\DK.EXE\r\nPress ENTER to try again or ESC to abort\r\n"), 1u);
  EXPECT_EQ(runner.loaderStarts().size(), 2u);
  EXPECT_EQ(loops, 2);
}

TEST_F(CommandRunTest, AMissingProgramFileWithEscapeEndsDkWithExitCode1) {
  runner.scriptLoader({CommandStart::interpreter_missing, 0, 0});
  runner.scriptAnswer(RetryAnswer::abort);
  commandSet({"dir"});
  EXPECT_EQ(run(), exit_code::memory);
  EXPECT_EQ(count("Bad or missing C:\\DK\\DK.EXE"), 1u);
  // The panels did not come back: without its program file DK cannot be reloaded after the
  // command.
  EXPECT_EQ(loops, 1);
  EXPECT_FALSE(display.inScreen());
}

TEST_F(CommandRunTest, ALoaderThatEndsWithAnErrorIsBadOrMissing) {
  // Here the loader does start, but its exit code 1 is enough for the file to be refused.
  runner.scriptLoader({CommandStart::ran, 1, 0});
  runner.scriptAnswer(RetryAnswer::abort);
  commandSet({"dir"});
  EXPECT_EQ(run(), exit_code::memory);
}

TEST_F(CommandRunTest, AProgramFileThatCannotStartIsTooBig) {
  // No answer is scripted, because this failure does not ask for a retry: it prints its message
  // and ends.
  runner.scriptLoader({CommandStart::start_failed, 0, 0});
  commandSet({"dir"});
  EXPECT_EQ(run(), exit_code::memory);
  EXPECT_EQ(count("Program too big to fit in memory\r\n"), 1u);
}

TEST_F(CommandRunTest, TheReloadHandsTheImageEndToTheLoader) {
  commandSet({"dir"});
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(runner.imageEnds().size(), 1u);
  // The value follows from the length of the program file, here 14 bytes.
  EXPECT_EQ(runner.imageEnds()[0], imageEnd(std::string_view("MZ image bytes").size()));
  EXPECT_EQ(runner.loaderStarts()[0], "C:\\DK\\DK.EXE");
}

TEST_F(CommandRunTest, ShiftInvertsTheMemoryOptionForOneRun) {
  turn([this](Program& p) {
    p.state.options().exec_flags = 1;
    display.shift(shift::left_shift);
    CommandSetBuilder(CommandSetBytes(p.state.carryOver().command_buffer.data(), command_set_size)).add("dir");
    p.pending_run = PendingRun::panels;
  });
  std::uint8_t flags_after = 0;
  turn([&](Program& p) {
    flags_after = p.state.options().exec_flags;
    display.shift(0);
  });
  commandSet({"ver"});
  EXPECT_EQ(run(), 0);
  // The inversion does not reach the stored option, which still has its old value when the panels
  // are back.
  EXPECT_EQ(flags_after, 1);
  EXPECT_EQ(runner.loaderStarts().size(), 1u);  // only the run without Shift gave the image back
}

TEST_F(CommandRunTest, QuickExecuteOrAFreshInterpreter) {
  // Each turn sets the option just before its own set runs, so one life of the program takes both
  // paths.
  commandSet({"dir"}, [](Program& p) { p.state.options().quick_execute = 1; });
  commandSet({"ver"}, [](Program& p) { p.state.options().quick_execute = 0; });
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(runner.ran().size(), 2u);
  EXPECT_EQ(runner.ran()[0].path, CommandPath::quick_execute);
  EXPECT_EQ(runner.ran()[1].path, CommandPath::fresh_interpreter);
}

TEST_F(CommandRunTest, TheCommandsStartInDksDirectoryAndDkAdoptsTheOneTheyLeft) {
  os.addDirectory("C:\\WORK");
  os.addDirectory("C:\\TMP");
  ASSERT_EQ(os.changeDirectory("C:\\WORK"), dos_error::none);
  // The simulated runner does not interpret cd; the script says that the first command leaves
  // C:\TMP as the current directory.
  runner.script({{}, std::string("C:\\TMP"), "moved\r\n", {}});
  commandSet({"cd \\tmp", "ver"});
  std::string directory_after;
  turn([&](Program& p) { directory_after = p.panels.currentDirectory(); });
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(runner.ran().size(), 2u);
  EXPECT_EQ(runner.ran()[0].directory, "C:\\WORK");
  // The directory is carried from one command to the next, and the echo in front of ver already
  // shows it.
  EXPECT_EQ(runner.ran()[1].directory, "C:\\TMP");
  EXPECT_NE(runner.transcript().find("\r\nC:\\TMP>ver\r\n"), std::string::npos);
  EXPECT_EQ(directory_after, "C:\\TMP");
}

TEST_F(CommandRunTest, ThePanelComesBackWithTheCursorOnTheSameNameAndItsMarks) {
  os.addDirectory("C:\\MANY");
  // Counting from 1000 gives every name four digits, so sorting by name and by number agree.
  for (int i = 0; i < 300; ++i) os.addFile("C:\\MANY\\F" + std::to_string(1000 + i) + ".TXT", "x");
  ASSERT_EQ(os.changeDirectory("C:\\MANY"), dos_error::none);
  std::string before;
  std::string after;
  bool selected_after = false;
  turn([&](Program& p) {
    p.panels.refresh();
    PanelRecord& panel = p.panels.active();
    // The cursor goes to index 280, which exists only with at least 281 entries.
    ASSERT_GE(panel.shownCount(), 281u);
    panel.head.cursor = 280;
    before = std::string(panel.cursorEntry()->nameView());
    panel.entries[5].attributes |= entry_mark::selected;
    CommandSetBuilder(CommandSetBytes(p.state.carryOver().command_buffer.data(), command_set_size)).add("dir");
    p.pending_run = PendingRun::panels;
  });
  turn([&](Program& p) {
    // Reads the directory again, so the cursor and the mark must be found again and not merely
    // left in place.
    p.panels.refresh();
    after = std::string(p.panels.active().cursorEntry()->nameView());
    selected_after = p.panels.active().entries[5].isSelected();
  });
  EXPECT_EQ(run(), 0);
  // Compares names and not indexes, because the cursor has to follow the file.
  EXPECT_EQ(after, before);
  EXPECT_TRUE(selected_after);
}

TEST_F(CommandRunTest, AnEmptyFirstCommandRestartsWithoutRunning) {
  // An empty set still goes through the restart, which gives the second loop. Nothing was run, so
  // the loader is not needed.
  commandSet({});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(runner.ran().empty());
  EXPECT_TRUE(runner.loaderStarts().empty());
  EXPECT_EQ(loops, 2);
}

TEST_F(CommandRunTest, TheLineThatRanIsClearedAndTheCommandLineKeepsItsHistory) {
  turn([](Program& p) {
    // run fills the command buffer itself, so this turn needs no builder, only the request.
    p.command_line.replace("ver");
    (void)p.command_line.run();
    p.pending_run = PendingRun::panels;
  });
  std::string line_after;
  std::vector<std::string> history;
  turn([&](Program& p) {
    line_after = p.command_line.typed();
    for (const auto& entry : p.command_line.history().entries()) history.emplace_back(entry.text);
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ranCommands(), (std::vector<std::string>{"ver"}));
  // The line is emptied only after its command has run, while the history survives the restart.
  EXPECT_EQ(line_after, "");
  EXPECT_EQ(history, (std::vector<std::string>{"ver"}));
}

TEST_F(CommandRunTest, ACommandOnDksOwnCommandLineRunsBeforeThePanelsQuietly) {
  // DOS passes the tail with the blank that follows the program name; that blank is not part of
  // the command that runs.
  os.setCommandTail(" touch somefile");
  std::uint8_t flags_seen = 0;
  turn([&](Program& p) { flags_seen = p.state.options().exec_flags; });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ranCommands(), (std::vector<std::string>{"touch somefile"}));
  EXPECT_EQ(flags_seen, 1);  // the user's exec flags again, without the quiet bit
  EXPECT_EQ(runner.transcript().find("\n"), std::string::npos);  // no line feed before the output
  // The command ran before the first stay in the panels, so there is just this one loop.
  EXPECT_EQ(loops, 1);
}

TEST_F(CommandRunTest, EnterOnAProgramFileRunsItsName) {
  os.addFile("C:\\RUN.BAT", "echo");
  turn([](Program& p) {
    p.panels.refresh();
    PanelRecord& panel = p.panels.active();
    for (std::size_t i = 0; i < panel.shownCount(); ++i)
      if (panel.entries[i].nameView() == "run.bat") panel.head.cursor = static_cast<std::uint16_t>(i);
    // Takes the name as the panel holds it, in lower case; the command that runs has it in upper
    // case.
    EXPECT_EQ(p.command_line.runProgram(panel.cursorEntry()->nameView()), Continuation::run_command);
    p.pending_run = PendingRun::panels;
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ranCommands(), (std::vector<std::string>{"RUN.BAT"}));
}

}  // namespace
}  // namespace dk

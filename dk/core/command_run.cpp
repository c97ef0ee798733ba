/*
 * Leaves the screen to the user, runs the commands waiting in the command buffer and brings the
 * program back afterwards. runCommandSet drives it in a fixed order: handOver stores the state and
 * gives up the screen, runCommands works through the buffer, reload checks the image when its
 * memory was given back, and restart rebuilds the rest. What must outlive the run, the exec flags
 * and the Ctrl-Break setting, is written by byte offset into the save area's record.
 */
#include "dk/core/command_run.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "dk/core/command_set.h"
#include "dk/core/environment.h"
#include "dk/panels/compact_copy.h"

namespace dk {

namespace {

// Serves as an offset into the whole record because the options block lies at its start;
// ctrl_break_offset in runCommands relies on the same layout, with the carry-over block directly
// behind.
constexpr std::size_t exec_flags_offset = offsetof(OptionsBlock, exec_flags);

// The kept exec flags, put back into the options of the save area.
void putBackExecFlags(Program& p, std::uint8_t kept) { p.state.resident.save_area.record()[exec_flags_offset] = kept; }

// The main image's side: the state into the save area, the screen and
// terminal handed back to the user; true when there is a command to run.
bool handOver(Program& p, CommandRunner& runner) {
  TransientGlobals& t = p.state.transient;
  restoreHandlers(p);
  p.critical_errors.restore();
  p.mouse.rememberPosition();
  p.state.storeRecord();
  SaveArea& area = p.state.resident.save_area;
  saveCompactCopy(p.panels.left(), area.leftPanel());
  saveCompactCopy(p.panels.right(), area.rightPanel());
  // Where the installation check points other programs at.
  const auto resident = p.os.memory().bytes(p.state.resident.resident_segment, resident_layout::save_area, SaveArea::size);
  // Has to follow storeRecord and both saveCompactCopy calls, or the resident memory would receive
  // the state of an earlier run.
  std::copy_n(area.all().begin(), resident.size(), resident.begin());

  const bool quiet = (p.state.options().exec_flags & exec_flag::quiet_start) != 0;
  const bool any = p.state.carryOver().command_buffer[0] != '\0';
  p.screen.restoreUserScreen();
  if (p.state.options().key_bar != 0)
    p.screen.fill(Rect{0, t.screen_rows - 1, screen_columns, 1}, Cell{' ', t.dos_text_attribute});
  // A quiet start blanks the command line's row and later writes only "\r", so output begins on
  // that row. Otherwise the drawn line stands as the first command's echo and "\r\n" moves below
  // it.
  if (!quiet) {
    p.command_line.draw();
  } else {
    p.screen.fill(Rect{0, t.command_line_row, screen_columns, 1}, Cell{' ', t.dos_text_attribute});
    p.screen.setCursorPosition(0, t.command_line_row);
  }
  p.screen.showScreen();
  int column = 0;
  int row = 0;
  p.display.cursorPosition(column, row);
  // The data area goes back; the panels and buffers are rebuilt at the restart.
  (void)p.os.freeMemory(t.data_area_segment);
  // clear alone keeps the capacity; shrink_to_fit asks for the memory itself to be released.
  t.work_buffer.clear();
  t.work_buffer.shrink_to_fit();
  p.mouse.hidePointer();
  // By now the data area and work buffer are gone, so the caller must go through restart even when
  // nothing ran.
  if (!any) return false;
  p.display.leaveScreen();
  runner.showUserScreen(p.screen.buffer(), t.screen_rows, ScreenPlace{column, row});
  runner.write(quiet ? "\r" : "\r\n");
  return true;
}

// Only for the error message: this is COMSPEC as the environment spells it, while runCommands
// hands the runner the host path made from it.
std::string interpreterName(Program& p) {
  const auto comspec = environmentValue(p.os, "COMSPEC");
  return comspec && !comspec->empty() ? *comspec : std::string(run_text::default_interpreter);
}

// Runs the commands one by one; false when the set was given up.
void runCommands(Program& p, CommandRunner& runner) {
  const auto comspec = environmentValue(p.os, "COMSPEC");
  std::string interpreter;
  if (comspec && !comspec->empty()) {
    const auto host = p.os.commandPathOf(*comspec);
    if (host.ok()) interpreter = host.value;
  }
  runner.setInterpreter(interpreter);
  runner.setWorkingDirectory(p.os.hostCurrentDirectory());
  const CommandPath path =
      p.state.options().quick_execute != 0 ? CommandPath::quick_execute : CommandPath::fresh_interpreter;
  const bool path_prompt = p.state.options().path_prompt != 0;
  // The texts in commands are views into this buffer, so it must not change until the loop is
  // over.
  const ConstCommandSetBytes bytes(p.state.carryOver().command_buffer.data(), command_set_size);
  const std::vector<CommandToRun> commands = commandsOf(bytes);
  constexpr std::size_t ctrl_break_offset = sizeof(OptionsBlock) + offsetof(CarryOverBlock, saved_ctrl_break);
  std::uint8_t& saved_ctrl_break = p.state.resident.save_area.record()[ctrl_break_offset];
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const CommandToRun& command = commands[i];
    if (command.echo) {
      // Asked again for each echo, since the command before may have changed drive or directory.
      // If the directory can't be read, the prompt shows the root.
      const DriveNumber drive = p.os.getCurrentDrive();
      const auto directory = p.os.getCurrentDirectory(0);
      runner.write(commandEcho(commandPrompt(driveLetter(drive), directory.ok() ? directory.value : "", path_prompt),
                               command.text));
    }
    // Each command starts with the setting the last one left: it is read back into the save area
    // after the run, then checking is switched off while DK itself works.
    p.os.setCtrlBreakChecking(saved_ctrl_break != 0);
    CommandResult result;
    // Only a missing interpreter repeats the same command. Esc leaves the loop with that result
    // still set, which then ends the whole set below.
    for (;;) {
      result = runner.run(command.text, path);
      if (result.start != CommandStart::interpreter_missing) break;
      runner.write(std::string(run_text::cannot_find) + interpreterName(p) + std::string(run_text::press_enter_or_escape));
      if (runner.waitForEnterOrEscape() == RetryAnswer::abort) break;
    }
    saved_ctrl_break = p.os.ctrlBreakChecking() ? 1 : 0;
    p.os.setCtrlBreakChecking(false);
    if (result.start == CommandStart::ran) p.os.adoptHostDirectory(runner.workingDirectory());
    if (result.start == CommandStart::start_failed) runner.write(run_text::not_enough_memory);
    // Only a failed start stops the set; a command that ran with a nonzero exit status doesn't
    // keep the next from running.
    if (result.start != CommandStart::ran) break;
  }
}

// The image comes back: DK's own program file in loader mode must answer
// with the image sum of the first start. The exit code when DK ends.
std::optional<int> reload(Program& p, CommandRunner& runner) {
  const auto image = p.os.allocateMemory(memory_size::image_block);
  if (!image.ok()) {
    runner.write(run_text::too_big);
    return exit_code::memory;
  }
  // The old block was freed before the commands ran, so the new one may lie at another segment.
  p.state.resident.image_segment = image.value.segment;
  const std::string own = programPath(p.os);
  const auto host = p.os.commandPathOf(own);
  const std::string program = host.ok() ? host.value : own;
  for (;;) {
    const LoaderAnswer answer = runner.startLoader(program, p.state.resident.image_end);
    if (answer.start == CommandStart::start_failed) {
      runner.write(run_text::too_big);
      return exit_code::memory;
    }
    // All three must hold. A missing file, a nonzero exit status and a differing sum lead to the
    // same question, and Enter starts the loader again.
    if (answer.start == CommandStart::ran && answer.exit_status == 0 && answer.image_sum == p.state.resident.image_sum)
      return std::nullopt;
    runner.write(std::string(run_text::bad_or_missing) + program + std::string(run_text::press_enter_or_escape));
    if (runner.waitForEnterOrEscape() == RetryAnswer::abort) return exit_code::memory;
  }
}

}  // namespace

std::optional<int> runCommandSet(Program& p, CommandRunner& runner, const StartupHooks& hooks,
                                 CommandSetOrigin origin) {
  OptionsBlock& options = p.state.options();
  CarryOverBlock& c = p.state.carryOver();
  // The exec flags as they were before the run (a command on DK's own
  // command line keeps the user's flags aside while it runs quietly).
  const std::uint8_t kept = origin == CommandSetOrigin::command_tail
                                ? c.first_start_marker
                                : static_cast<std::uint8_t>(options.exec_flags & ~exec_flag::quiet_start);
  // Cleared only after kept has been read, as for a command tail this byte holds the user's flags.
  c.first_start_marker = 0;
  const std::uint8_t held = p.display.shiftState();
  // A held Shift reverses the memory choice for this run alone: 0 when the flag was set, 1 when it
  // was clear, with quiet_start carried along. kept was taken earlier, so the change doesn't last.
  if ((held & (shift::left_shift | shift::right_shift)) != 0) {
    const bool on = (options.exec_flags & exec_flag::memory_allocation) != 0;
    options.exec_flags = static_cast<std::uint8_t>((options.exec_flags & exec_flag::quiet_start) | (on ? 0 : 1));
  }
  const bool give_image_back = (options.exec_flags & exec_flag::memory_allocation) != 0;

  if (!handOver(p, runner)) {
    putBackExecFlags(p, kept);
    if (auto code = restart(p, hooks)) return code;
    return std::nullopt;
  }
  // The resident part.
  if (give_image_back) (void)p.os.freeMemory(p.state.resident.image_segment);
  runCommands(p, runner);
  const int persistent = runner.persistentProcess();
  // With no persistent interpreter the id is 0 and the span is empty.
  p.resident.trackProcessGroups(std::span<const int>(&persistent, persistent != 0 ? 1 : 0));
  // Must come before restart, which rebuilds the options from the save area.
  putBackExecFlags(p, kept);
  if (give_image_back) {
    if (auto code = reload(p, runner)) return residentExit(p, *code);
  }
  CellBuffer cells;
  const ScreenPlace cursor = runner.captureUserScreen(cells, p.state.transient.screen_rows);
  p.display.commandsLeft(cells, cursor.column, cursor.row);
  return restart(p, hooks);
}

}  // namespace dk

// Memory information and the resident part on the simulated machine, the
// whole life: a program that stays resident while a command runs from DK,
// its line in the map, its release from the box, and the exit path.
#include "dk/core/memory_info_wiring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "dk/core/command_set.h"
#include "dk/core/default_options.h"
#include "dk/core/setup_file.h"
#include "dk/core/main_loop.h"
#include "dk/core/startup.h"
#include "dk/data/colour_roles.h"
#include "dk/platform/sim/sim_command_runner.h"
#include "dk/platform/sim/sim_display.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// Formats a segment as four upper-case hexadecimal digits with leading zeros, so 0x9F becomes
// "009F". The tests compare the result with the address text of a memory line, which has the same
// form.
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Runs DK through its real start and exit code, with the main loop replaced by queued functions
// called turns. A turn that sets `pending_run` makes DK leave the loop and run a command, and the
// next turn then sees the machine as that command left it.
class MemoryInfoTest : public testing::SimMachineTest {
 protected:
  MemoryInfoTest() {
    os.setTimeSource([this] { return clock.timeOfDay(); });
    os.addFile("C:\\DK\\DK.EXE", "MZ image bytes");
    hooks.runner = &runner;
    // Takes one turn from the front of the queue per call. The turn is moved out before the pop,
    // so it stays valid while it runs. With the queue empty the hook returns at once, as a main
    // loop does when the user quits.
    hooks.main_loop = [this](Program& p) {
      if (turns.empty()) return;
      auto turn = std::move(turns.front());
      turns.pop_front();
      turn(p);
    };
  }
  // A program that points `vectors` into itself and stays resident.
  void addResidentProgram(std::string_view path, std::vector<std::uint8_t> vectors) {
    os.addProgram(path, [vectors](SimProgramRun& run) {
      // Every handler address differs by its vector: 09h points to offset 0109h and 21h to 0121h
      // in the program's own segment. The last test tells by this offset that the program still
      // holds its vector.
      for (std::uint8_t v : vectors)
        run.os.memory().setVector(v, FarPointer{static_cast<std::uint16_t>(0x100 + v), run.program_segment});
      run.stay_resident = 0x40;
      return std::uint8_t{0};
    });
  }
  // A command set of one command that starts `program`.
  void commandStarting(std::string command, std::string started) {
    // The runner's step and the turn queued below belong together. The turn asks for the command,
    // and the step stands for its execution, starting the program through the simulated DOS so
    // that DK's hook can see it. Two calls pair up in the order they were made.
    runner.script({{}, std::nullopt, "", [this, started] { (void)os.execute(started, ""); }});
    // The command goes into the carry-over buffer, where DK finds it after the main loop returns.
    // A failed ASSERT leaves just this lambda, so `pending_run` then stays unset and no command is
    // run.
    turns.push_back([command](Program& p) {
      CommandSetBuilder builder(CommandSetBytes(p.state.carryOver().command_buffer.data(), command_set_size));
      ASSERT_TRUE(builder.add(command));
      p.pending_run = PendingRun::panels;
    });
  }
  void turn(std::function<void(Program&)> f) { turns.push_back(std::move(f)); }
  // Queue all turns and add all files before calling this, because DK's whole life from start to
  // exit happens inside it.
  int run() {
    std::uint8_t happened = 0;
    DiskCall disk(os, happened);
    // The runner gets the check sum of the DK.EXE that the constructor put on the simulated disk,
    // so it has to be set before `runDk` can start a command.
    runner.setImageSum(computeImageSum(disk, programPath(os)).sum);
    const int code = runDk(program, hooks);
    // A turn left over means its checks did not run, which would otherwise look like a pass.
    EXPECT_TRUE(turns.empty()) << "turns left";
    return code;
  }
  // Index of the first line with this name, or `lines.size()` when there is none. Callers compare
  // with the size before they use the index.
  static std::size_t lineNamed(const std::vector<MemoryLine>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].name == name) return i;
    return lines.size();
  }

  // The order of these members matters: the display is built on the clock and the program on the
  // display, so they have to be declared in this order.
  SimClock clock{{10, 0, 0, 0}};
  SimDisplay display{clock, 50};
  Program program{os, display};
  SimCommandRunner runner;
  StartupHooks hooks;
  std::deque<std::function<void(Program&)>> turns;
};

TEST_F(MemoryInfoTest, AResidentProgramFromTheCommandLineIsListedInItsColourAndReleased) {
  addResidentProgram("C:\\TSR\\KEEP.COM", {0x09, 0x21});
  commandStarting("keep", "C:\\TSR\\KEEP.COM");
  const FarPointer before_09 = os.memory().vector(0x09);
  // An ASSERT that fails inside the release callback ends the callback alone. This flag, set in
  // its last statement, shows that it was reached and ran to its end.
  bool checked = false;
  turn([&](Program& p) {
    ASSERT_EQ(p.resident.records().size(), 1u);
    const TrackedRecord tracked = p.resident.records()[0];
    // 21h was DK's own hook when the program started.
    const FarPointer dk_hook{resident_layout::dos_entry_handler, p.state.resident.resident_segment};
    // The lines are taken once and handed to the box, so the index found here is also the position
    // of the line on the screen.
    std::vector<MemoryLine> lines = memoryInfoLines(p);
    const std::size_t keep = lineNamed(lines, "KEEP.COM");
    ASSERT_LT(keep, lines.size());
    EXPECT_EQ(lines[keep].flags, memory_flag::releasable);
    EXPECT_EQ(lines[keep].address, hex4(tracked.record.prefix));
    EXPECT_EQ(lines[0].name, "DOS 6.22");

    MemoryInfoServices services{p.dialogs, os.countryInfo(), lines, {}};
    // This callback stands in for the release that the command would do. It runs while the box is
    // still open, the one moment at which the marks and colours can be checked.
    services.release = [&](const std::vector<MemoryLine>& marked) {
      // The box as it stands when Enter released: the cursor on the first
      // line, the tracked program marked in its own colour.
      const int row = 4 + static_cast<int>(keep);  // box top 1, header, line
      // Character 251 is the check mark of code page 437. It stands in column 4, left of the name,
      // on the marked line.
      EXPECT_EQ(display.cell(4, row).character, 251);
      EXPECT_EQ(display.cell(6, row).attribute, p.screen.attributeOfRole(colour_role::dialog_marked));
      EXPECT_EQ(display.cell(6, 4).attribute, p.screen.attributeOfRole(colour_role::dialog_highlight));
      // The row below the tracked program has the plain dialog colour, so Gray + marked no
      // neighbour.
      EXPECT_EQ(display.cell(6, row + 1).attribute, p.screen.attributeOfRole(colour_role::dialog));
      EXPECT_NE(display.rowText(1).find(" Memory Info "), std::string::npos);
      EXPECT_NE(display.rowText(2).find("Address Blocks   Size    Program        Hooked vectors"), std::string::npos);
      EXPECT_NE(display.rowText(row).find("KEEP.COM       09 21"), std::string::npos) << display.rowText(row);
      ASSERT_EQ(marked.size(), 1u);
      // The id of a releasable line is the segment by which the resident part knows the program.
      std::vector<std::uint16_t> segments{static_cast<std::uint16_t>(marked[0].id)};
      p.resident.releaseMarked(segments);
      checked = true;
    };
    // The keys have to be queued first, since `memoryInfoCommand` reads them and returns once the
    // box has closed.
    display.keys({keys::gray_plus, keys::enter});
    memoryInfoCommand(services);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(p.resident.records().empty());
    // The two vectors return to different places. 09h gets back its value from before DK started,
    // while 21h goes back to DK's hook, which was already installed when KEEP.COM took the vector.
    EXPECT_EQ(os.memory().vector(0x09), before_09);
    EXPECT_EQ(os.memory().vector(0x21), dk_hook);
    // `lineNamed` gives the size when the name is missing, so this equality says that the
    // program's line is gone from a fresh map.
    EXPECT_EQ(lineNamed(memoryInfoLines(p), "KEEP.COM"), memoryInfoLines(p).size());
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, AltF5InsAndEnterReleaseThroughTheCommand) {
  addResidentProgram("C:\\A.COM", {0x21});
  addResidentProgram("C:\\B.COM", {0x21});
  commandStarting("a", "C:\\A.COM");
  commandStarting("b", "C:\\B.COM");
  turn([&](Program& p) {
    // Both programs are recorded, A first, since the two commands ran in the order they were
    // queued.
    ASSERT_EQ(p.resident.records().size(), 2u);
    const std::vector<MemoryLine> lines = memoryInfoLines(p);
    const std::size_t a = lineNamed(lines, "A.COM");
    ASSERT_LT(a, lines.size());
    // Ins on A alone, Enter: A stays, B hooked 21h after it.
    MainLoop loop(p);
    display.key(keys::alt_f5);
    display.key(keys::home);
    for (std::size_t i = 0; i < a; ++i) display.key(keys::down);
    display.keys({keys::insert, keys::enter});
    // Then Gray + and Enter: both go.
    display.keys({keys::alt_f5, keys::gray_plus, keys::enter});
    // These keys are for the main loop after the second box: F10 and Enter quit, which gives
    // `run()` its result below.
    display.keys({keys::esc, keys::f10, keys::enter});
    EXPECT_EQ(loop.run(), Continuation::quit);
    EXPECT_TRUE(p.resident.records().empty());
    // DK's handlers came back after the releases.
    EXPECT_EQ(os.memory().vector(0x24), (FarPointer{0x0100, p.state.resident.image_segment}));
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, TheMouseMovesTheCursorAndPressesTheButton) {
  addResidentProgram("C:\\KEEP.COM", {0x1C});
  commandStarting("keep", "C:\\KEEP.COM");
  turn([&](Program& p) {
    const std::vector<MemoryLine> lines = memoryInfoLines(p);
    const std::size_t keep = lineNamed(lines, "KEEP.COM");
    ASSERT_LT(keep, lines.size());
    const int row = 4 + static_cast<int>(keep);
    // On a screen of 25 rows this gives row 21, counted from 0.
    const int button_row = p.state.transient.screen_rows - 4;  // above the box's bottom frame
    // Mouse events carry absolute times, so each is placed after the one before by adding to
    // `moment`. A press and its release are two events, the release having no button set.
    std::uint64_t moment = clock.now();
    // A click on the program's line, then one on the button: released
    // without a mark (the line under the cursor).
    display.mouseAt(moment += 60, 20, row, mouse_button::left);
    display.mouseAt(moment += 60, 20, row, 0);
    display.mouseAt(moment += 200, 40, button_row, mouse_button::left);
    display.mouseAt(moment += 60, 40, button_row, 0);
    display.keyAt(moment += 500, keys::esc);  // closes the box if the button was missed
    bool released = false;
    MemoryInfoServices services{p.dialogs, os.countryInfo(), lines, {}};
    services.release = [&](const std::vector<MemoryLine>& marked) {
      ASSERT_EQ(marked.size(), 1u);
      // No line was marked, so the box hands over the line under the cursor, which the first click
      // had moved to KEEP.COM.
      EXPECT_EQ(marked[0].name, "KEEP.COM");
      released = true;
    };
    memoryInfoCommand(services);
    EXPECT_TRUE(released);
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, EnterOnALineOfNoTrackedProgramKeepsTheBoxOpen) {
  turn([&](Program& p) {
    bool released = false;
    MemoryInfoServices services{p.dialogs, os.countryInfo(), memoryInfoLines(p), {}};
    services.release = [&](const std::vector<MemoryLine>&) { released = true; };
    // The first Enter finds nothing to release and the box stays open. Ins and Gray + then mark
    // nothing, because no line is releasable, so the second Enter has no effect either and Esc is
    // what closes the box.
    display.keys({keys::enter, keys::insert, keys::gray_plus, keys::enter, keys::esc});
    memoryInfoCommand(services);
    EXPECT_FALSE(released);
    EXPECT_EQ(display.rowText(1).find(" Memory Info "), std::string::npos);  // closed by Esc
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, ProgramsAskingTheInstallationCheckFindDksCopiesWhileCommandsRun) {
  // Filled while the command runs and checked in the next turn, so both variables live outside the
  // lambdas.
  std::vector<std::uint8_t> found;
  SystemCallHook::Answer answer;
  runner.script({{}, std::nullopt, "", [&] {
                   // A set-date call with these two register values is the question whether DK is
                   // there. The answer points with ES:BX at the resident copy of the options.
                   answer = os.setDateCall(installation_cx, installation_dx, 2);
                   const auto bytes = os.memory().bytes(answer.es, answer.bx, sizeof(OptionsBlock));
                   // The bytes are copied out at once, because the memory they stand in is checked
                   // after DK has come back from the command.
                   found.assign(bytes.begin(), bytes.end());
                 }});
  turns.push_back([](Program& p) {
    CommandSetBuilder builder(CommandSetBytes(p.state.carryOver().command_buffer.data(), command_set_size));
    ASSERT_TRUE(builder.add("ask"));
    p.pending_run = PendingRun::panels;
  });
  turn([&](Program& p) {
    EXPECT_EQ(answer.ax, installation_ax);
    EXPECT_EQ(answer.es, p.state.resident.resident_segment);
    ASSERT_EQ(found.size(), sizeof(OptionsBlock));
    OptionsBlock options;
    std::memcpy(&options, found.data(), sizeof options);
    // This one field may differ between the two copies, so it is made equal before the whole
    // blocks are compared.
    options.exec_flags = p.state.options().exec_flags;  // kept aside while the commands ran
    EXPECT_TRUE(options == p.state.options());
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, MarkingOnlyTheOlderOfTwoOn21hLeavesItInPlace) {
  addResidentProgram("C:\\A.COM", {0x21});
  addResidentProgram("C:\\B.COM", {0x21});
  commandStarting("a", "C:\\A.COM");
  commandStarting("b", "C:\\B.COM");
  turn([&](Program& p) {
    const std::vector<MemoryLine> lines = memoryInfoLines(p);
    const std::size_t a = lineNamed(lines, "A.COM");
    ASSERT_LT(a, lines.size());
    MainLoop loop(p);
    display.key(keys::alt_f5);
    // There is no Home here: the box opens with its cursor on the first line.
    for (std::size_t i = 0; i < a; ++i) display.key(keys::down);
    display.keys({keys::insert, keys::enter, keys::f10, keys::enter});
    EXPECT_EQ(loop.run(), Continuation::quit);
    // B took 21h after A, so the vector points to B and A cannot be taken out from under it. Both
    // records remain.
    ASSERT_EQ(p.resident.records().size(), 2u);
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, QuittingReleasesEveryProgramTheMostRecentFirst) {
  // Read before DK starts, so this is the value with neither DK's hook nor a program's in the
  // chain.
  const FarPointer original_21 = os.memory().vector(0x21);
  addResidentProgram("C:\\A.COM", {0x21, 0x08});
  addResidentProgram("C:\\B.COM", {0x21});
  commandStarting("a", "C:\\A.COM");
  commandStarting("b", "C:\\B.COM");
  std::vector<std::uint16_t> prefixes;
  turn([&](Program& p) {
    // The segments are copied because the records are gone once `run()` returns.
    for (const TrackedRecord& r : p.resident.records()) prefixes.push_back(r.record.prefix);
  });
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(prefixes.size(), 2u);
  // Released in the other order, 21h would be left on A's handler.
  EXPECT_EQ(os.memory().vector(0x21), original_21);
  // Releasing also frees memory: no block in the chain may still belong to either program.
  for (const MemoryBlock& block : os.memory().chain())
    for (std::uint16_t prefix : prefixes) EXPECT_NE(block.owner, prefix);
  EXPECT_EQ(program.state.resident.tsr_count, 0);
}

TEST_F(MemoryInfoTest, WithMemoryAllocationOnTheImageBlockIsFreeMemory) {
  turn([&](Program& p) {
    for (const bool allocation : {true, false}) {
      // The map reads the option at the time of the call, so both settings can be tried in one
      // turn without starting DK again.
      p.state.options().exec_flags = allocation ? 1 : 0;
      const std::string image = hex4(p.state.resident.image_segment);
      const std::vector<MemoryLine> lines = memoryInfoLines(p);
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const MemoryLine& l) { return l.address == image; });
      if (allocation) {
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(line->name, "free memory");
      } else {
        EXPECT_EQ(line, lines.end());  // counted with DK
      }
    }
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(MemoryInfoTest, WithTrackingOffNothingIsHookedOrRecorded) {
  OptionsBlock options = defaultOptions();
  options.track_resident_programs = 0;
  PanelSettings panel = defaultPanelSettings();
  panel.path.assign("C:\\");
  const SetupImage image = buildSetupImage(panel, panel, options);
  // Startup reads this setup file, so it has to be on the disk before `run()`.
  os.addFile("C:\\DK\\DK.INI", std::string(image.begin(), image.end()));
  const FarPointer original_21 = os.memory().vector(0x21);
  addResidentProgram("C:\\A.COM", {0x09});
  commandStarting("a", "C:\\A.COM");
  turn([&](Program& p) {
    EXPECT_FALSE(p.resident.installed());
    EXPECT_TRUE(p.resident.records().empty());
    // DK has left 21h alone, and A.COM hooks 09h alone, so the vector is unchanged while DK is
    // running.
    EXPECT_EQ(os.memory().vector(0x21), original_21);
    for (const MemoryLine& line : memoryInfoLines(p)) EXPECT_EQ(line.flags & memory_flag::releasable, 0);
  });
  EXPECT_EQ(run(), 0);
  // Nothing was released at the end: the program is still there.
  EXPECT_EQ(os.memory().vector(0x09).offset, 0x109);
}

}  // namespace
}  // namespace dk

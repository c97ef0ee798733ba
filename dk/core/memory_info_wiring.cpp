/*
 * Collects the lines of the memory map and ties the command that shows them to the program. When
 * the resident part has processes the lines stand for process groups, otherwise for blocks of the
 * DOS memory chain, and the same test decides how the ids of marked lines are released. The
 * command takes its lines when it starts and passes the marked ones back through a callback.
 */
#include "dk/core/memory_info_wiring.h"

#include "dk/core/program.h"
#include "dk/core/startup.h"
#include "dk/tools/memory_info.h"

namespace dk {

namespace {

std::vector<MemoryLine> currentLines(Program& p, int interpreter) {
  ResidentPart& resident = p.resident;
  if (ResidentProcesses* processes = resident.processes()) {
    // Tracking is updated before groups() is read below; an interpreter id of 0 means there is
    // none and gives an empty span.
    resident.trackProcessGroups(std::span<const int>(&interpreter, interpreter != 0 ? 1 : 0));
    return hostMemoryLines(*processes, resident.groups(), interpreter);
  }
  const TransientGlobals& t = p.state.transient;
  DosMemoryFacts facts;
  facts.dos_version = t.dos_version;
  facts.data_area_segment = t.data_area_segment;
  if ((p.state.options().exec_flags & exec_flag::memory_allocation) != 0)
    facts.free_image_segment = p.state.resident.image_segment;
  facts.tracked = resident.records();
  return dosMemoryLines(buildDosMemoryMap(p.os.memory(), facts), facts.tracked);
}

// The release: DK's handlers are taken down around it.
void releaseMarked(Program& p, const std::vector<MemoryLine>& marked) {
  p.mouse.hidePointer();
  p.critical_errors.restore();
  restoreHandlers(p);
  if (p.resident.processes() != nullptr) {
    std::vector<int> groups;
    for (const MemoryLine& line : marked) groups.push_back(line.id);
    p.resident.releaseMarkedGroups(groups);
  } else {
    std::vector<std::uint16_t> segments;
    // Here a line's id is a segment, so it is narrowed to 16 bits.
    for (const MemoryLine& line : marked) segments.push_back(static_cast<std::uint16_t>(line.id));
    p.resident.releaseMarked(segments);
  }
  reinstallHandlers(p);
  p.mouse.showPointer();
}

}  // namespace

std::vector<MemoryLine> memoryInfoLines(Program& p) {
  return currentLines(p, p.command_runner != nullptr ? p.command_runner->persistentProcess() : 0);
}

void registerMemoryInfoCommand(Program& program) {
  program.commands.add(CommandId::memory_information, [p = &program] {
    const int interpreter = p->command_runner != nullptr ? p->command_runner->persistentProcess() : 0;
    MemoryInfoServices services{p->dialogs, p->os.countryInfo(), currentLines(*p, interpreter), {}};
    services.release = [p](const std::vector<MemoryLine>& marked) { releaseMarked(*p, marked); };
    memoryInfoCommand(services);
    return Continuation::auto_save;
  });
}

}  // namespace dk

#pragma once
// Programs that stay resident where programs are processes: the process
// groups that the commands leave running (background jobs, daemons). DK
// keeps them its descendants while it tracks them, so that it can list
// them and end them. Only the host has them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dk {

struct ProcessGroupFacts {
  int group = 0;                     // process group id (a process id for one process)
  std::string name;                  // program file name of its oldest process
  int processes = 0;                 // live processes in it
  std::uint64_t resident_bytes = 0;  // their resident memory together
  std::uint64_t started = 0;         // start time of its oldest process (clock ticks)
};

enum class GroupEnd : std::uint8_t {
  ended,          // it was there and is gone now
  gone,           // nothing of it was left
  not_permitted,  // DK's user may not signal it: it goes on running
};

class ResidentProcesses {
 public:
  virtual ~ResidentProcesses() = default;
  // Makes the processes DK's descendants start stay its descendants when
  // their parents end.
  virtual void startTracking() = 0;
  // The process groups of DK's live descendants, oldest first, leaving out
  // DK's own group and the groups of the processes named in `excluded`.
  virtual std::vector<ProcessGroupFacts> groups(std::span<const int> excluded) = 0;
  // One group of DK's descendants; nothing when no live process of it is left.
  virtual std::optional<ProcessGroupFacts> group(int id) = 0;
  // Ends the group: SIGTERM, then SIGKILL when it is still there after two
  // seconds. Returns at once for a group DK may not signal.
  virtual GroupEnd endGroup(int id) = 0;
  // DK itself, and a process of its own (the persistent interpreter).
  virtual ProcessGroupFacts self() = 0;
  virtual std::optional<ProcessGroupFacts> process(int pid) = 0;
  // The memory the system has available, in bytes.
  virtual std::uint64_t availableMemory() = 0;
};

}  // namespace dk

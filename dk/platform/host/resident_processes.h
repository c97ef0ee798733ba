#pragma once
// The host's resident programs: DK becomes a child subreaper, so that the
// processes its commands leave running stay its descendants when their
// parents end; /proc tells their process groups, names and memory, and
// kill() on a group ends them. Ended children of DK are reaped here.

#include "dk/core/resident_processes.h"

namespace dk {

class HostResidentProcesses final : public ResidentProcesses {
 public:
  // How long a group has after SIGTERM before SIGKILL, in milliseconds.
  explicit HostResidentProcesses(int grace_milliseconds = 2000) : grace_(grace_milliseconds) {}

  void startTracking() override;
  std::vector<ProcessGroupFacts> groups(std::span<const int> excluded) override;
  std::optional<ProcessGroupFacts> group(int id) override;
  GroupEnd endGroup(int id) override;
  ProcessGroupFacts self() override;
  std::optional<ProcessGroupFacts> process(int pid) override;
  std::uint64_t availableMemory() override;

 private:
  int grace_;
};

// Sends `signal` to every process group with a live process in `session`.
void signalSession(int session, int signal);

}  // namespace dk

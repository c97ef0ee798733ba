/*
 * Finds, measures and ends the processes that descend from DK, working from a fresh look at /proc
 * each time. descendants() collects the facts, reapEnded() waits for DK's own ended children, and
 * factsOf() sums up the live members of one group; groups(), group() and, through group(),
 * endGroup() build on these. No process facts are kept between calls, and a process may vanish at
 * any step, so an entry that cannot be read counts as gone. startTracking() has to run before
 * commands leave orphans behind, or those are no longer found below DK.
 */
#include "dk/platform/host/resident_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace dk {

namespace {

// One process as its /proc stat line showed it at one moment. `started` counts clock ticks since
// boot, so it orders processes by age but is no time of day; memory is in pages, not bytes.
struct ProcessFacts {
  int pid = 0;
  int parent = 0;
  int group = 0;
  int session = 0;
  char state = '?';
  std::uint64_t started = 0;
  std::uint64_t resident_pages = 0;
};

std::optional<ProcessFacts> readProcess(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  // The name in parentheses may hold anything; the fields follow its last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  ProcessFacts facts;
  facts.pid = pid;
  fields >> facts.state >> facts.parent >> facts.group >> facts.session;
  std::string skip;
  // State, parent, group and session were fields 3 to 6, so fifteen fields are passed over to
  // reach the start time.
  for (int field = 7; field < 22 && fields; ++field) fields >> skip;  // fields 7..21
  fields >> facts.started;                                            // 22
  std::uint64_t virtual_size = 0;
  fields >> virtual_size >> facts.resident_pages;                     // 23, 24
  // A line that is too short or does not parse gives nothing rather than facts that are half
  // filled in.
  if (!fields) return std::nullopt;
  return facts;
}

std::vector<ProcessFacts> allProcesses() {
  std::vector<ProcessFacts> out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only names that are a number from end to end are processes; "self" or "meminfo" give 0 or
    // leave text behind.
    if (pid <= 0 || *end != '\0') continue;
    // A process that ended since readdir returned its name is left out.
    if (auto facts = readProcess(static_cast<int>(pid))) out.push_back(*facts);
  }
  ::closedir(proc);
  return out;
}

// DK's descendants found among all processes, ended ones included.
std::vector<ProcessFacts> descendantsOfAll() {
  const std::vector<ProcessFacts> all = allProcesses();
  // The map points into `all`, which must stay unchanged while the tree is walked.
  std::multimap<int, const ProcessFacts*> children;
  for (const ProcessFacts& p : all) children.emplace(p.parent, &p);
  std::vector<ProcessFacts> out;
  // The walk starts from DK, but only children are added to the result, so DK itself is not among
  // them.
  std::vector<int> pending{static_cast<int>(::getpid())};
  while (!pending.empty()) {
    const int parent = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      out.push_back(*it->second);
      pending.push_back(it->second->pid);
    }
  }
  return out;
}

// The pids the kernel lists as children of the threads of `pid`; nullopt
// when it keeps no such lists (a kernel built without them).
std::optional<std::vector<int>> childrenOf(int pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  DIR* threads = ::opendir(task.c_str());
  // No task directory means the process has gone. That is an empty list, not nullopt, which would
  // send the caller to the slow way.
  if (threads == nullptr) return std::vector<int>{};
  std::vector<int> out;
  bool listed = false;
  while (const dirent* entry = ::readdir(threads)) {
    // Skips "." and ".."; thread directories are named by number.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = task + "/" + entry->d_name + "/children";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    listed = true;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    const char* at = text.c_str();
    // strtol passes over the blanks between pids and leaves `end` at `at` when no number is left,
    // which ends the loop.
    for (char* end = nullptr;; at = end) {
      const long child = std::strtol(at, &end, 10);
      if (end == at) break;
      if (child > 0) out.push_back(static_cast<int>(child));
    }
  }
  ::closedir(threads);
  // Only DK's own entry can decide this, since DK is surely running: if none of its threads has a
  // readable list, the kernel keeps none. Another process may simply have ended between the two
  // opens.
  if (!listed && pid == static_cast<int>(::getpid())) return std::nullopt;
  return out;
}

// DK's descendants, ended ones included. The kernel's lists of children
// lead from DK down its tree, so only DK's own processes are read; without
// them every process in /proc is read and the tree is built from the parents.
std::vector<ProcessFacts> descendants() {
  const int self = static_cast<int>(::getpid());
  std::vector<ProcessFacts> out;
  std::vector<int> pending{self};
  while (!pending.empty()) {
    const int parent = pending.back();
    pending.pop_back();
    const auto children = childrenOf(parent);
    if (!children) return descendantsOfAll();
    for (int child : *children) {
      // A child handed over to DK during the walk can turn up under two parents; entered twice,
      // its memory would be counted twice in factsOf.
      if (std::any_of(out.begin(), out.end(), [&](const ProcessFacts& p) { return p.pid == child; })) continue;
      const auto facts = readProcess(child);
      // Gone, or reaped and its pid taken; one whose parent has just ended is DK's now.
      if (!facts || (facts->parent != parent && facts->parent != self)) continue;
      out.push_back(*facts);
      pending.push_back(child);
    }
  }
  return out;
}

// Z is a process that has ended but has not been waited for, X one that is just disappearing. Both
// keep a stat line but run nothing.
bool ended(const ProcessFacts& p) { return p.state == 'Z' || p.state == 'X'; }

std::string programName(int pid) {
  char buffer[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink adds no terminating zero, so the name is taken by its length. The link cannot be read
  // for some processes, such as those of other users; then the shorter name in comm serves.
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  std::string name;
  if (length > 0) {
    name.assign(buffer, static_cast<std::size_t>(length));
    // The kernel adds this to the link when the program file has been removed: "/usr/bin/tool
    // (deleted)" becomes "tool".
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() && name.ends_with(deleted)) name.resize(name.size() - deleted.size());
    name = name.substr(name.rfind('/') + 1);
  }
  if (name.empty()) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
  }
  return name;
}

std::uint64_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

// Reaps the children of DK that have ended in `group` (0: in any group but
// those of `kept`).
void reapEnded(const std::vector<ProcessFacts>& processes, int group, std::span<const int> kept = {}) {
  const int self = static_cast<int>(::getpid());
  for (const ProcessFacts& p : processes) {
    // waitpid works only on DK's own children; an ended grandchild waits for its own parent, or
    // for DK once that parent has ended.
    if (p.parent != self || !ended(p)) continue;
    if (group != 0 && p.group != group) continue;
    // Waiting for a kept pid would take its exit status away from other code that waits for it.
    if (std::find(kept.begin(), kept.end(), p.pid) != kept.end()) continue;
    int status = 0;
    (void)::waitpid(p.pid, &status, WNOHANG);
  }
}

// Adds up the live members of `group`; nothing when there are none. The name comes from the member
// that started first, the lower pid deciding between equal start times. Pages shared by several
// members count once for each, so the sum can exceed the memory really in use.
std::optional<ProcessGroupFacts> factsOf(const std::vector<ProcessFacts>& processes, int group) {
  ProcessGroupFacts facts;
  facts.group = group;
  int oldest = 0;
  for (const ProcessFacts& p : processes) {
    if (p.group != group || ended(p)) continue;
    ++facts.processes;
    facts.resident_bytes += p.resident_pages * pageSize();
    if (oldest == 0 || p.started < facts.started || (p.started == facts.started && p.pid < oldest)) {
      oldest = p.pid;
      facts.started = p.started;
    }
  }
  if (facts.processes == 0) return std::nullopt;
  facts.name = programName(oldest);
  return facts;
}

}  // namespace

void signalSession(int session, int signal) {
  // Kernel threads show session and group 0, and kill() with 0 would signal DK's own group.
  if (session <= 0) return;
  std::vector<int> signalled;
  for (const ProcessFacts& p : allProcesses()) {
    if (p.session != session || ended(p)) continue;
    // The signal goes to the whole group at once, so a group with several processes in the session
    // must get it only the first time.
    if (std::find(signalled.begin(), signalled.end(), p.group) != signalled.end()) continue;
    signalled.push_back(p.group);
    (void)::kill(-p.group, signal);
  }
}

// Orphaned descendants are then handed to DK instead of to init. It works only for processes
// orphaned after the call.
void HostResidentProcesses::startTracking() { (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

// Lists the live groups below DK, oldest first. The facts were read before the reaping and still
// hold the ended processes, so these are filtered out again below.
std::vector<ProcessGroupFacts> HostResidentProcesses::groups(std::span<const int> excluded) {
  const std::vector<ProcessFacts> processes = descendants();
  reapEnded(processes, 0, excluded);
  // DK's own group is left out, and so are the whole groups of the excluded pids. getpgid gives -1
  // for a pid that has gone, which matches no group.
  std::vector<int> left_out{static_cast<int>(::getpgrp())};
  for (int pid : excluded)
    if (pid > 0) left_out.push_back(static_cast<int>(::getpgid(pid)));
  std::vector<int> seen;
  std::vector<ProcessGroupFacts> out;
  for (const ProcessFacts& p : processes) {
    if (ended(p) || std::find(excluded.begin(), excluded.end(), p.pid) != excluded.end()) continue;
    if (std::find(left_out.begin(), left_out.end(), p.group) != left_out.end()) continue;
    if (std::find(seen.begin(), seen.end(), p.group) != seen.end()) continue;
    seen.push_back(p.group);
    if (auto facts = factsOf(processes, p.group)) out.push_back(std::move(*facts));
  }
  std::sort(out.begin(), out.end(), [](const ProcessGroupFacts& a, const ProcessGroupFacts& b) {
    return a.started != b.started ? a.started < b.started : a.group < b.group;
  });
  return out;
}

// Each look also reaps DK's ended children in the group, so the repeated calls from endGroup leave
// none of those behind as zombies.
std::optional<ProcessGroupFacts> HostResidentProcesses::group(int id) {
  const std::vector<ProcessFacts> processes = descendants();
  reapEnded(processes, id);
  return factsOf(processes, id);
}

// Asks the group to end with SIGTERM, looks every 20 ms whether a live member is left, and sends
// SIGKILL when the grace time has run out.
GroupEnd HostResidentProcesses::endGroup(int id) {
  // Only a group of DK's own descendants is signalled: a group id that
  // another program has taken since is left alone.
  if (!group(id)) return GroupEnd::gone;
  // Any failure but EPERM is taken to mean that the group ended between the check and the signal.
  if (::kill(-id, SIGTERM) != 0) return errno == EPERM ? GroupEnd::not_permitted : GroupEnd::gone;
  (void)::kill(-id, SIGCONT);  // a stopped process sees the SIGTERM
  // With the default of 2000 ms the group is looked at up to 100 times. Only the sleeps are
  // counted, so the real wait is somewhat longer.
  for (int waited = 0; waited < grace_; waited += 20) {
    if (!group(id)) return GroupEnd::ended;
    ::usleep(20'000);
  }
  (void)::kill(-id, SIGKILL);
  // SIGKILL cannot be caught, but a process inside a system call may take a while to go, so this
  // waits for up to two seconds more.
  for (int waited = 0; waited < 2000; waited += 20) {
    if (!group(id)) return GroupEnd::ended;
    ::usleep(20'000);
  }
  return GroupEnd::ended;
}

// `group` carries DK's pid here, not its process group. When /proc cannot be read, memory and
// start time keep their initial values.
ProcessGroupFacts HostResidentProcesses::self() {
  ProcessGroupFacts facts;
  facts.group = static_cast<int>(::getpid());
  facts.processes = 1;
  facts.name = "DK";
  if (const auto me = readProcess(facts.group)) {
    facts.resident_bytes = me->resident_pages * pageSize();
    facts.started = me->started;
  }
  return facts;
}

// The facts of a single process in the form used for groups: `group` holds the pid, and the memory
// of its children is not included.
std::optional<ProcessGroupFacts> HostResidentProcesses::process(int pid) {
  const auto facts = readProcess(pid);
  if (!facts || ended(*facts)) return std::nullopt;
  ProcessGroupFacts out;
  out.group = pid;
  out.processes = 1;
  out.resident_bytes = facts->resident_pages * pageSize();
  out.started = facts->started;
  out.name = programName(pid);
  return out;
}

std::uint64_t HostResidentProcesses::availableMemory() {
  std::ifstream file("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  // Each line is a key, a number and mostly a unit; getline takes the rest of the line, so lines
  // without a unit are read correctly too.
  while (file >> key >> value) {
    std::getline(file, unit);
    // The kernel gives this value in units of 1024 bytes.
    if (key == "MemAvailable:") return value * 1024;
  }
  // Without that line the free physical pages stand in, which leave out the cache the kernel could
  // give back; 0 means unknown.
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * pageSize() : 0;
}

}  // namespace dk

#pragma once
// Checks that must run in a child process (one that gives up root, or
// mounts in its own namespace): the child returns the text of the check
// that failed ("" when all held) and the parent gets it back through a pipe,
// so that a failure reads as the check itself.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace dk::testing {

// What `checks` returned in a child; "the checking child did not end
// normally" when it crashed or could not report.
inline std::string failedCheckInChild(const std::function<std::string()>& checks) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe for the checking child";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "the checking child could not be started";
  if (child == 0) {
    ::close(report[0]);
    const std::string failed = checks();
    const bool sent = ::write(report[1], failed.data(), failed.size()) == static_cast<ssize_t>(failed.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(report[1]);
  std::string failed;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) failed.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR) break;
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the checking child did not end normally";
  return failed;
}

}  // namespace dk::testing

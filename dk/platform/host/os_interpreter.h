#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dk/platform/host/os_host.h"

namespace dk {

// The persistent interpreter of the back door: one shell reading command
// lines from a pipe and answering with the exit status and its directory.
struct HostOs::Interpreter {
  pid_t pid = -1;
  int commands = -1;  // write end
  int answers = -1;   // read end

  ~Interpreter() {
    if (commands >= 0) ::close(commands);
    if (answers >= 0) ::close(answers);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

}  // namespace dk

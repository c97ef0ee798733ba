// The DOS devices on the host: NUL is /dev/null, CON the terminal, and the
// others what the user mapped them to (a host file written at its end, or a
// command reading what is written); a device nobody mapped is never ready.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "dk/platform/host/os_host_drives.h"

extern char** environ;

namespace dk {

std::unique_ptr<DriveFile> HostDrives::openDevice(const std::string& device) {
  auto file = std::make_unique<HostFile>();
  file->device = device;
  connectDevice(*file);
  return file;
}

void HostDrives::connectDevice(HostFile& file) {
  const std::string& device = file.device;
  if (device == "NUL") file.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (device == "CON") file.fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  const DeviceMapping* mapping = settings_.drives.device(device);
  if (mapping == nullptr) return;  // never ready
  if (!mapping->host_path.empty()) {
    const char* path = mapping->host_path.c_str();
    file.fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (file.fd < 0) file.fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return;
  }
  // The command reads what is written from a socket (a write after it
  // ended fails with EPIPE instead of a signal); its output is discarded.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string shell = "/bin/sh", flag = "-c", command = mapping->command;
  char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
  pid_t child = -1;
  int failure = ::posix_spawn(&child, shell.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (failure != 0) {
    ::close(ends[0]);
    return;
  }
  ::shutdown(ends[0], SHUT_RD);  // nothing comes back: reads see the end at once
  file.fd = ends[0];
  file.command = child;
}

DriveAnswer HostDrives::writeDevice(HostFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) {
  if (file.reconnect) {
    // After a failure the device is connected again (the file made, the command run anew).
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    while (file.command > 0 && ::waitpid(file.command, nullptr, 0) < 0 && errno == EINTR) {
    }
    file.command = -1;
    file.reconnect = false;
    connectDevice(file);
  }
  if (file.fd < 0) {
    file.reconnect = true;
    return DriveAnswer::hardware(critical_code::not_ready);
  }
  while (moved < buffer.size()) {
    ssize_t put = file.command > 0 ? ::send(file.fd, buffer.data() + moved, buffer.size() - moved, MSG_NOSIGNAL)
                                   : ::write(file.fd, buffer.data() + moved, buffer.size() - moved);
    if (put >= 0 || errno == EINTR) {
      moved += put > 0 ? static_cast<std::size_t>(put) : 0;
      continue;
    }
    file.reconnect = file.command > 0;
    return DriveAnswer::hardware(critical_code::write_fault);
  }
  return DriveAnswer::fine();
}

}  // namespace dk

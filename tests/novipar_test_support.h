/*
 * Builds throwaway PCI machines on disk and runs NOVIPAR on them, either inside the test process
 * or as a separate one, and both ways end in a RunResult. FixtureMachine writes config files below
 * a TempDir, and its root() goes to runScanner, which sets up the BIOS, ports and streams around
 * it. ScriptedKeys and CapturedEnvironment take the place of the keyboard and the write-back.
 * runProgram forks, executes a command and drains its two pipes. A FixtureMachine has to outlive
 * the runs that read it, because its directory goes with it.
 */
#pragma once

// Shared by the NOVIPAR tests: temporary directories, fixture machines laid out like
// /sys/bus/pci/devices, an in-process run of the scanner and a run of the real program.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "novipar/device_directory_bios.h"
#include "novipar/environment_output.h"
#include "novipar/key_reader.h"
#include "novipar/scanner.h"
#include "novipar/simulated_ports.h"

namespace novipar_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "novipar-test-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so the real name can be copied to path_ only
    // after this call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  // Two copies would share one directory, and the first to be destroyed would delete it under the
  // other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // With an error code remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }
  [[nodiscard]] fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void writeFile(const fs::path& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// A final newline ends the last line and does not start another: "a\n\nb\n" gives "a", "" and "b",
// and an empty text gives no lines.
inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    result.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return result;
}

// One function of a fixture machine.
struct FixtureFunction {
  unsigned bus = 0;
  unsigned device = 0;
  unsigned function = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::uint8_t baseClass = 0;
  std::uint8_t subclass = 0;
  std::uint8_t headerType = 0;  // bit 7: multi-function device
};

// A machine as a directory of folders "0000:bb:dd.f" with 256-byte "config" files.
class FixtureMachine {
 public:
  FixtureMachine() { fs::create_directories(root()); }

  [[nodiscard]] fs::path root() const { return dir_ / "devices"; }

  static std::array<std::uint8_t, 256> configuration(const FixtureFunction& f) {
    std::array<std::uint8_t, 256> bytes{};
    // Since 7 is odd, the 256 products modulo 256 are all different: offset 0x40 holds 448 - 256 =
    // 192. A register read from the wrong offset therefore shows up as a wrong value, except where
    // the fields below replace the pattern.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    // Configuration space is little-endian: a vendor id of 0x1234 is stored as 0x34, then 0x12.
    bytes[0] = static_cast<std::uint8_t>(f.vendorId);
    bytes[1] = static_cast<std::uint8_t>(f.vendorId >> 8);
    bytes[2] = static_cast<std::uint8_t>(f.deviceId);
    bytes[3] = static_cast<std::uint8_t>(f.deviceId >> 8);
    bytes[0x0A] = f.subclass;
    bytes[0x0B] = f.baseClass;
    bytes[0x0E] = f.headerType;
    return bytes;
  }

  static std::string folderName(unsigned bus, unsigned device, unsigned function) {
    char name[32];
    // Bus 2, device 31, function 3 becomes "0000:02:1f.3", in lower-case hexadecimal like the
    // kernel's own names.
    std::snprintf(name, sizeof name, "0000:%02x:%02x.%x", bus, device, function);
    return name;
  }

  // Adds the function; size cuts its config file short.
  FixtureMachine& add(const FixtureFunction& f, std::size_t size = 256) {
    // size may be at most 256, the length of this array. The view gets its length explicitly
    // because the bytes can contain zeros, and the array lives until addRaw has written them.
    const auto bytes = configuration(f);
    return addRaw(f.bus, f.device, f.function,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
  }

  // Takes the content as it is, so a test can give a config file of any length or content. Adding
  // the same location again replaces the earlier file.
  FixtureMachine& addRaw(unsigned bus, unsigned device, unsigned function,
                         std::string_view config) {
    const fs::path folder = root() / folderName(bus, device, function);
    fs::create_directories(folder);
    writeFile(folder / "config", config);
    return *this;
  }

 private:
  TempDir dir_;
};

// Keys typed at the usage pager; no terminal when constructed without keys.
class ScriptedKeys final : public novipar::KeyReader {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::string keys) : terminal_(true), keys_(keys.begin(), keys.end()) {}
  bool hasTerminal() override { return terminal_; }
  std::optional<char> readKey() override {
    // Running out of keys gives nothing, even though hasTerminal() stays true.
    if (keys_.empty()) return std::nullopt;
    const char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  [[nodiscard]] std::size_t keysLeft() const { return keys_.size(); }

 private:
  bool terminal_ = false;
  std::deque<char> keys_;
};

// Keeps what the scanner would write back.
class CapturedEnvironment final : public novipar::RootEnvironment {
 public:
  std::optional<novipar::ExitCode> writeBack(const novipar::EnvironmentList& list,
                                             novipar::Console) override {
    // A later call replaces the list, while the counter shows how often the scanner wrote back.
    written = list.variables();
    ++writes;
    return std::nullopt;
  }
  std::vector<std::string> written;
  int writes = 0;
};

struct RunResult {
  std::string out;
  std::string err;
  int code = -1;
};

// The scanner run in this process on a fixture machine; err is without the banner line.
inline RunResult runScanner(std::vector<std::string> arguments, const fs::path& machine,
                            CapturedEnvironment& environment, novipar::KeyReader& keys) {
  novipar::DeviceDirectoryBios bios(machine);
  novipar::SimulatedPortAccess ports(bios);
  const novipar::ScannerPlatform platform{bios, ports, keys, environment};
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.code = novipar::runNovipar(arguments, platform, {out, err});
  result.out = out.str();
  result.err = err.str();
  // The banner is taken off so that tests compare only the messages after it. When it is missing,
  // the marker put in front makes an exact comparison of err fail visibly.
  if (result.err.starts_with(novipar::bannerLine)) {
    result.err.erase(0, novipar::bannerLine.size());
  } else {
    result.err = "(no banner) " + result.err;
  }
  return result;
}

// For tests that need neither keys nor the written variables: there is no terminal, and the
// captured environment is dropped.
inline RunResult runScanner(std::vector<std::string> arguments, const fs::path& machine) {
  CapturedEnvironment environment;
  ScriptedKeys keys;
  return runScanner(std::move(arguments), machine, environment, keys);
}

// Runs a program detached from any controlling terminal (setsid), with extra environment
// variables, and collects both streams.
// With asUser the program runs under that user and group id (the test must be root).
inline RunResult runProgram(const std::vector<std::string>& command,
                            const std::map<std::string, std::string>& environment = {},
                            std::optional<unsigned> asUser = std::nullopt) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::unsetenv(novipar::DeviceDirectoryBios::fixtureVariable);
    ::unsetenv(novipar::ShellAssignmentFile::fileVariable);
    // Set after the two variables were removed, so values inherited from the test's own
    // environment do not leak in, but a test can still pass either one on purpose.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    // execv takes pointers to non-const characters but does not change the strings; the list must
    // end with a null pointer.
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Status 126 tells a failed switch from 127, a failed start.
    if (asUser && (::setgid(*asUser) != 0 || ::setuid(*asUser) != 0)) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  // Both pipes are watched together: reading one to its end first could leave the child blocked on
  // the other once that is full.
  pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* targets[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    ::poll(streams, 2, -1);
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, which is how a finished stream drops out. A stream that
      // was only hung up still gets a read, which returns 0 and closes it.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(count));
      } else {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by a signal is reported the way shells do it: signal 11 gives 139.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

inline RunResult runNoviparBinary(std::vector<std::string> arguments,
                                  const std::map<std::string, std::string>& environment = {},
                                  std::optional<unsigned> asUser = std::nullopt) {
  // execv does not search PATH, so NOVIPAR_BINARY has to be a usable path; it also becomes the
  // program's argv[0].
  arguments.insert(arguments.begin(), NOVIPAR_BINARY);
  return runProgram(arguments, environment, asUser);
}

// An unprivileged user to run the program as, when this test runs as root and that user
// can start it.
inline std::optional<unsigned> unprivilegedUser() {
  constexpr unsigned nobody = 65534;
  if (::geteuid() != 0) return std::nullopt;
  // A trial run with the usage option shows whether this user can reach and execute the program; a
  // failed switch or start gives 126 or 127 here.
  if (runNoviparBinary({"-?"}, {}, nobody).code != 0) return std::nullopt;
  return nobody;
}

}  // namespace novipar_test

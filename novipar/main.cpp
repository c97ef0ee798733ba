/*
 * Chooses the machine to scan and hands it, with the arguments, to runNovipar, whose result
 * becomes the exit code. With the fixture variable set, BIOS data and ports both come from that
 * directory; otherwise they come from the kernel's directory and the host's ports.
 */
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "novipar/device_directory_bios.h"
#include "novipar/environment_output.h"
#include "novipar/host_port_io.h"
#include "novipar/scanner.h"
#include "novipar/simulated_ports.h"
#include "novipar/terminal_key_reader.h"

namespace {

std::optional<std::filesystem::path> pathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as not set.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace novipar;
  // The program name is skipped, and an argc of 0 gives an empty range.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  // A fixture directory stands for a whole machine: its BIOS and, for -b, its ports.
  const auto fixture = pathFromEnvironment(DeviceDirectoryBios::fixtureVariable);
  DeviceDirectoryBios bios(fixture.value_or(DeviceDirectoryBios::kernelDirectory));
  HostPortAccess hostPorts;
  SimulatedPortAccess fixturePorts(bios);
  // The cast gives both branches the common base type that the conditional needs.
  PortAccess& ports = fixture ? static_cast<PortAccess&>(fixturePorts) : hostPorts;

  TerminalKeyReader keys;
  ShellAssignmentFile rootEnvironment(pathFromEnvironment(ShellAssignmentFile::fileVariable));

  const ScannerPlatform platform{bios, ports, keys, rootEnvironment};
  return runNovipar(arguments, platform, {std::cout, std::cerr});
}

#pragma once

#include <span>
#include <string>
#include <string_view>

#include "novipar/console.h"
#include "novipar/environment_output.h"
#include "novipar/key_reader.h"
#include "novipar/pci_bios.h"
#include "novipar/port_io.h"

namespace novipar {

inline constexpr std::string_view bannerLine =
    "NOVIPAR v1.05a - PCI device scanner for batch files\n";

// What the scanner needs from the machine it runs on.
struct ScannerPlatform {
  PciBios& bios;
  PortAccess& ports;  // for -b
  KeyReader& keys;    // for the usage pager
  RootEnvironment& rootEnvironment;
};

// One run of NOVIPAR with the program's arguments (without the program name); returns
// the exit code.
[[nodiscard]] ExitCode runNovipar(std::span<const std::string> arguments,
                                  const ScannerPlatform& platform, Console console);

}  // namespace novipar

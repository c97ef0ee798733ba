/*
 * Scans the PCI functions in two passes over one FunctionScan: the first counts them, the second
 * fills a device list of that size. The map files are then matched in turn against that list and
 * share one ReturnList, whose entries go out at the end as environment variables. Steps that can
 * fail hand back an optional exit code: an empty one means go on, a filled one ends the run at
 * once. The configuration access is settled before the first pass, so both passes read through the
 * same one.
 */
#include "novipar/scanner.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "novipar/allocation.h"
#include "novipar/configuration_access.h"
#include "novipar/function_scan.h"
#include "novipar/listing.h"
#include "novipar/map_file.h"
#include "novipar/options.h"
#include "novipar/text_format.h"
#include "novipar/usage.h"

namespace novipar {
namespace {

enum class Mechanism { one, two };

// An explicit choice is taken without calling the BIOS. Otherwise mechanism 2 is picked only when
// the BIOS reports it without mechanism 1: AL = 02h gives two, while 01h, 03h or no BIOS at all
// gives one.
Mechanism chooseMechanism(MechanismChoice choice, PciBios& bios) {
  switch (choice) {
    case MechanismChoice::mechanism1: return Mechanism::one;
    case MechanismChoice::mechanism2: return Mechanism::two;
    case MechanismChoice::askBios: break;
  }
  const BiosInstallation installation = bios.installationCheck();
  if (installation.present && (installation.mechanisms & 0x01) == 0 &&
      (installation.mechanisms & 0x02) != 0) {
    return Mechanism::two;
  }
  return Mechanism::one;
}

// The configuration access the run uses: the BIOS, or with -b the chosen mechanism.
struct ChosenAccess {
  // Stays null without -b. It is declared before access because members are destroyed in reverse
  // order, so the access built from these ports goes first.
  std::unique_ptr<PortIo> ports;
  std::unique_ptr<ConfigurationAccess> access;
};

// Returns nothing on success. When it returns an exit code, chosen.access is still null and must
// not be used.
std::optional<ExitCode> openAccess(const Options& options, Mechanism mechanism,
                                   const ScannerPlatform& platform, Console console,
                                   ChosenAccess& chosen) {
  if (!options.direct) {
    chosen.access = std::make_unique<BiosConfigurationAccess>(platform.bios);
    return std::nullopt;
  }
  std::string whyNot;
  chosen.ports = platform.ports.openConfigurationPorts(whyNot);
  if (!chosen.ports) {
    console.err << formatText("No access to the PCI configuration ports: %s\n", whyNot.c_str());
    return exitNoPciBios;
  }
  if (mechanism == Mechanism::two) {
    chosen.access = std::make_unique<Mechanism2Access>(*chosen.ports);
  } else {
    chosen.access = std::make_unique<Mechanism1Access>(*chosen.ports);
  }
  return std::nullopt;
}

// The counting scan: in verbose mode every function is listed as it is found.
int countFunctions(FunctionScan& scan, bool verbose, Console console) {
  int count = 0;
  bool headerPrinted = false;
  while (const auto function = scan.next()) {
    if (verbose) {
      // Printed just before the first line, so a scan that finds nothing prints no header.
      if (!headerPrinted) console.out << listingHeader();
      headerPrinted = true;
      console.out << listingLine(*function);
    }
    ++count;
  }
  return count;
}

// The filling scan: the same functions again, at most count of them.
std::optional<std::vector<DeviceEntry>> fillDeviceList(FunctionScan& scan, int count) {
  std::vector<DeviceEntry> devices;
  // Reserving the whole list here confines a failed allocation to this one place; the loop below
  // stops at count, so it stays within the reserved room.
  try {
    devices.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // The counting pass ran the scan to its end, so it has to start over.
  scan.reset();
  while (static_cast<int>(devices.size()) < count) {
    const auto function = scan.next();
    // The list may end up shorter than count if fewer functions are found this time.
    if (!function) break;
    devices.push_back({function->configuration.vendorId(), function->configuration.deviceId(),
                       function->address.bus, function->address.device,
                       function->address.function});
  }
  return devices;
}

// Gathers all the values first and writes them back only if each set succeeded, so a failed one
// ends the run before writeBack. Values "3" and "5" become PCI0=3 and PCI1=5.
std::optional<ExitCode> returnValues(const ReturnList& returnList, bool verbose,
                                     const ScannerPlatform& platform, Console console) {
  EnvironmentList environment;
  const auto& values = returnList.entries();
  for (std::size_t k = 0; k < values.size(); ++k) {
    const auto index = static_cast<unsigned>(k);
    if (verbose) {
      console.out << formatText("Returning PCI%u=\"%s\"\n", index, values[k].c_str());
    }
    const std::string text = formatText("PCI%u=%s", index, values[k].c_str());
    if (!environment.set(text)) {
      console.err << formatText("putenv(%s) returned an error\n", text.c_str());
      return exitPutenvError;
    }
  }
  return platform.rootEnvironment.writeBack(environment, console);
}

}  // namespace

ExitCode runNovipar(std::span<const std::string> arguments, const ScannerPlatform& platform,
                    Console console) {
  console.err << bannerLine;
  if (arguments.empty()) {
    showUsage(console, platform.keys);
    return exitSuccess;
  }
  const Options options = parseOptions(arguments);
  if (options.showUsage) {
    showUsage(console, platform.keys);
    return exitSuccess;
  }
  // Without -b openAccess ignores the mechanism, so the BIOS is not asked about it here.
  const Mechanism mechanism =
      options.direct ? chooseMechanism(options.mechanism, platform.bios) : Mechanism::one;

  auto tokenizer = tryAllocate<MapTokenizer>(console);
  if (!tokenizer) {
    console.err << "Insufficient memory for buffer\n";
    return exitOutOfMemory;
  }

  const BiosInstallation installation = platform.bios.installationCheck();
  // With -b a missing BIOS is no obstacle, since the ports are used instead.
  if (!installation.present && !options.direct) {
    console.err << "\nNo PCI BIOS detected\n";
    return exitNoPciBios;
  }
  // Without a BIOS to name the last bus, the limit is the highest number that fits in eight bits.
  const std::uint8_t lastBus = installation.present ? installation.lastBus : 255;

  ChosenAccess chosen;
  if (auto failed = openAccess(options, mechanism, platform, console, chosen)) return *failed;
  FunctionScan scan(*chosen.access, lastBus);

  const int count = countFunctions(scan, options.verbose, console);
  if (options.verbose) console.out << formatText("%d PCI devices found\n", count);
  // Finding nothing still exits with success, but the map files are not processed.
  if (count == 0) {
    console.err << "No PCI devices have been found!\n";
    return exitSuccess;
  }

  ReturnList returnList;
  {
    // The list lives only in this block and is released before the values are returned; returnList
    // is declared outside because it is needed afterwards.
    auto devices = fillDeviceList(scan, count);
    if (!devices) {
      console.err << "Insufficient memory for pci_list\n";
      return exitOutOfMemory;
    }
    const MapFileContext context{*tokenizer, *devices, options.flags, returnList, console};
    for (const std::string& mapFile : options.mapFiles) {
      // The first map file that fails ends the run, and values found in earlier files are then not
      // returned either.
      if (auto failed = processMapFile(mapFile, context)) return *failed;
    }
  }

  if (!returnList.empty()) {
    if (auto failed = returnValues(returnList, options.verbose, platform, console)) {
      return *failed;
    }
  }
  return exitSuccess;
}

}  // namespace novipar

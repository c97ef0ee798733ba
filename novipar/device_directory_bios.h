#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "novipar/pci_bios.h"

namespace novipar {

// The PCI BIOS realised by a directory laid out like /sys/bus/pci/devices: one folder
// per function, named domain:bus:device.function in hex, each holding the function's
// configuration space in the file "config". The kernel's own view, or a fixture or dump
// of another machine. Only domain 0 is seen, as a PC with one configuration space.
class DeviceDirectoryBios final : public PciBios {
 public:
  static constexpr const char* kernelDirectory = "/sys/bus/pci/devices";
  // The environment variable naming a directory to use in place of the kernel's.
  static constexpr const char* fixtureVariable = "NOVIPAR_PCI_ROOT";

  explicit DeviceDirectoryBios(std::filesystem::path root);

  // Present when the directory exists; the last bus is the highest bus in it.
  [[nodiscard]] BiosInstallation installationCheck() override;
  // Every function has at least the 64-byte standard header: a function without a
  // folder, a config file that cannot be opened or one that ends inside the header fails
  // the read. Bytes beyond the header that cannot be read (withheld from an unprivileged
  // user, or beyond the end of a dump) read as zero.
  [[nodiscard]] std::optional<std::uint16_t> readConfigurationWord(std::uint8_t bus,
                                                                   std::uint8_t deviceFunction,
                                                                   std::uint16_t reg) override;

  static constexpr std::size_t standardHeaderSize = 64;

  // The whole 256-byte configuration space of one function, or nothing when the read
  // fails.
  [[nodiscard]] std::optional<std::array<std::uint8_t, 256>> readConfiguration(
      std::uint8_t bus, std::uint8_t deviceFunction);

 private:
  using Configuration = std::array<std::uint8_t, 256>;
  // Key: bus x 256 + device x 8 + function.
  using FunctionKey = std::uint16_t;

  void indexFunctions();
  [[nodiscard]] static std::optional<Configuration> readConfigFile(
      const std::filesystem::path& folder);

  std::filesystem::path root_;
  bool indexed_ = false;
  bool present_ = false;
  std::map<FunctionKey, std::filesystem::path> functions_;
  // The function read last: its 64 registers are read one after the other.
  std::optional<FunctionKey> cachedKey_;
  std::optional<Configuration> cached_;
};

}  // namespace novipar

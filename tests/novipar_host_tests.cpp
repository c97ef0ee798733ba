// NOVIPAR on this machine: its listing against an independent read of the kernel's
// /sys/bus/pci/devices, and a map file naming the devices the kernel lists.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "novipar/class_names.h"
#include "novipar_test_support.h"

namespace {

using namespace novipar_test;

struct KernelFunction {
  unsigned bus = 0;
  unsigned device = 0;
  unsigned function = 0;
  unsigned vendor = 0;
  unsigned deviceId = 0;
  unsigned classCode = 0;  // base class, subclass, programming interface
  bool multiFunction = false;

  // Tuples compare field by field, so this one key gives both the scan order for sorting and the
  // lookup key in reachable().
  auto key() const { return std::tuple(bus, device, function); }
};

// The kernel writes these files as 0x8086 and a line feed; base 16 accepts the prefix and stops at
// the line feed. Text without a hex digit makes stoul throw, which fails the test.
unsigned readHexFile(const fs::path& path) {
  return static_cast<unsigned>(std::stoul(readFile(path), nullptr, 16));
}

// Domain 0 as the kernel lists it, in bus/device/function order.
std::vector<KernelFunction> readKernelView() {
  std::vector<KernelFunction> functions;
  const fs::path root = "/sys/bus/pci/devices";
  std::error_code error;
  // Without this directory the list stays empty, and the fixture below skips its tests instead of
  // failing them.
  if (!fs::is_directory(root, error)) return functions;
  // Folder names such as 0000:01:05.0 are domain, bus, device and function, in hex. Other domains
  // do not match and are passed over.
  const std::regex name("0000:([0-9a-f]{2}):([0-9a-f]{2})\\.([0-7])");
  for (const auto& entry : fs::directory_iterator(root, error)) {
    std::smatch parts;
    const std::string folder = entry.path().filename().string();
    if (!std::regex_match(folder, parts, name)) continue;
    KernelFunction f;
    f.bus = static_cast<unsigned>(std::stoul(parts[1], nullptr, 16));
    f.device = static_cast<unsigned>(std::stoul(parts[2], nullptr, 16));
    f.function = static_cast<unsigned>(std::stoul(parts[3], nullptr, 16));
    f.vendor = readHexFile(entry.path() / "vendor");
    f.deviceId = readHexFile(entry.path() / "device");
    f.classCode = readHexFile(entry.path() / "class");
    const std::string config = readFile(entry.path() / "config");
    // Offset 0x0E of the configuration space is the header type, and its top bit marks a
    // multi-function device. A config file too short to hold it counts as single-function.
    f.multiFunction = config.size() > 0x0E && (config[0x0E] & 0x80) != 0;
    functions.push_back(f);
  }
  // Directory iteration has no fixed order, while the listing is compared line by line.
  std::sort(functions.begin(), functions.end(),
            [](const KernelFunction& a, const KernelFunction& b) { return a.key() < b.key(); });
  return functions;
}

// The functions a PC scan reaches: function 0 of a device, and each further one while
// every function before it is present with the multi-function bit set.
std::vector<KernelFunction> reachable(const std::vector<KernelFunction>& all) {
  // The pointers refer into the caller's vector, which must not change while the map is in use.
  std::map<std::tuple<unsigned, unsigned, unsigned>, const KernelFunction*> byAddress;
  for (const KernelFunction& f : all) byAddress[f.key()] = &f;
  std::vector<KernelFunction> result;
  for (const KernelFunction& f : all) {
    bool reached = true;
    // Function 0 skips this loop and is always reached. Function 2 needs functions 0 and 1 both
    // present and both with the bit set; the first gap ends the search.
    for (unsigned before = 0; before < f.function && reached; ++before) {
      const auto it = byAddress.find({f.bus, f.device, before});
      reached = it != byAddress.end() && it->second->multiFunction;
    }
    if (reached) result.push_back(f);
  }
  return result;
}

class HostMachine : public testing::Test {
 protected:
  void SetUp() override {
    kernel_ = readKernelView();
    // A skip in SetUp keeps the test body from running, so the tests may rely on a list that is
    // not empty.
    if (kernel_.empty()) GTEST_SKIP() << "no PCI functions in /sys/bus/pci/devices";
  }
  std::vector<KernelFunction> kernel_;
};

TEST_F(HostMachine, VerboseListingAgreesWithTheKernel) {
  const RunResult result = runNoviparBinary({"-v"});
  ASSERT_EQ(result.code, 0) << result.err;
  const auto listed = lines(result.out);
  const auto expected = reachable(kernel_);
  // The three extra lines are the column titles, the rule under them and the count at the end.
  ASSERT_EQ(listed.size(), expected.size() + 3) << result.out;
  EXPECT_EQ(listed[0], "Bus Dev Func Slot Vend Dev. Class Name           Subclass Name       ");
  EXPECT_EQ(listed.back(), std::to_string(expected.size()) + " PCI devices found");
  // The numbers are hex and right-aligned, the two names exactly 20 characters wide, so a missing
  // pad or an uncut name fails the match.
  const std::regex columns(
      " *([0-9A-F]+) +([0-9A-F]+) +([0-9A-F]+) +([0-9A-F]+) ([0-9A-F]{4}) ([0-9A-F]{4}) "
      "(.{20}) (.{20})");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const KernelFunction& f = expected[i];
    std::smatch parts;
    const std::string& line = listed[i + 2];
    ASSERT_TRUE(std::regex_match(line, parts, columns)) << line;
    EXPECT_EQ(std::stoul(parts[1], nullptr, 16), f.bus) << line;
    EXPECT_EQ(std::stoul(parts[2], nullptr, 16), f.device) << line;
    EXPECT_EQ(std::stoul(parts[3], nullptr, 16), f.function) << line;
    // The slot column numbers devices across buses, 32 to a bus: bus 1, device 2 is 1 * 32 + 2 =
    // 34, printed as 22.
    EXPECT_EQ(std::stoul(parts[4], nullptr, 16), f.bus * 32 + f.device) << line;
    EXPECT_EQ(std::stoul(parts[5], nullptr, 16), f.vendor) << line;
    EXPECT_EQ(std::stoul(parts[6], nullptr, 16), f.deviceId) << line;
    // The class file holds 24 bits: 0x020000 gives base class 02 and, after the cast drops the
    // upper bits, subclass 00.
    const auto base = static_cast<std::uint8_t>(f.classCode >> 16);
    const auto sub = static_cast<std::uint8_t>(f.classCode >> 8);
    auto padded = [](std::string_view name) {
      std::string text(name.substr(0, 20));
      text.resize(20, ' ');
      return text;
    };
    EXPECT_EQ(parts[7].str(), padded(novipar::className(base))) << line;
    EXPECT_EQ(parts[8].str(), padded(novipar::subclassName(base, sub))) << line;
  }
}

TEST_F(HostMachine, MapFileNamingTheKernelsDevicesFindsThem) {
  const auto expected = reachable(kernel_);
  // Each vendor/device pair once, in scan order, at most as many as the return list holds.
  std::vector<std::pair<unsigned, unsigned>> pairs;
  for (const KernelFunction& f : expected) {
    const std::pair pair{f.vendor, f.deviceId};
    // Pairs past the twentieth are left out of the map file and of the expected text alike; one
    // more distinct value would end the run with a full return list.
    if (pairs.size() < 20 && std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) {
      pairs.push_back(pair);
    }
  }
  std::string map = "; the devices the kernel lists\n";
  std::string found;
  std::string returning;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto [vendor, deviceId] = pairs[k];
    char text[160];
    // The map file gets lower-case IDs, while the names and the expected output use upper case.
    // Each pair has its own return string, so no two records share a value.
    std::snprintf(text, sizeof text, "ven=%04x \"V%04X\"\nret=\"r%04X_%04X\"\ndev=%04x \"D%04X\"\n",
                  vendor, vendor, vendor, deviceId, deviceId, deviceId);
    map += text;
    // Two identical cards give two Found lines but, without -x, only one value, hence one
    // Returning line for the pair.
    for (const KernelFunction& f : expected) {
      if (f.vendor != vendor || f.deviceId != deviceId) continue;
      std::snprintf(text, sizeof text, "Found V%04X [%04X], D%04X [%04X], %X/%X/%X\n", vendor,
                    vendor, deviceId, deviceId, f.bus, f.device, f.function);
      found += text;
    }
    std::snprintf(text, sizeof text, "Returning PCI%zu=\"r%04X_%04X\"\n", k, vendor, deviceId);
    returning += text;
  }
  TempDir work;
  writeFile(work / "host.map", map);
  // The variable is set so that the values are written to a file, whose lines are counted at the
  // end.
  const RunResult result = runNoviparBinary({"-v", (work / "host.map").string()},
                                            {{"NOVIPAR_ENV_FILE", (work / "pci.env").string()}});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::string countLine = std::to_string(expected.size()) + " PCI devices found\n";
  // Only the text after the count is compared here; the listing before it has a test of its own.
  const std::size_t listingEnd = result.out.find(countLine);
  ASSERT_NE(listingEnd, std::string::npos) << result.out;
  EXPECT_EQ(result.out.substr(listingEnd + countLine.size()), found + returning);
  // None of the values is empty, so each pair gives one export line.
  EXPECT_EQ(lines(readFile(work / "pci.env")).size(), pairs.size());
}

// An unprivileged user reads only the first 64 bytes of each config file; the rest
// counts as zero, and the listing stays the same.
TEST_F(HostMachine, UnprivilegedUserSeesTheSameListing) {
  const auto user = unprivilegedUser();
  if (!user) GTEST_SKIP() << "needs root to run the program as an unprivileged user";
  // The run with full rights is the reference. The IDs, class code and header type all lie in the
  // first 64 bytes, so losing the rest must not change a line.
  const RunResult privileged = runNoviparBinary({"-v"});
  const RunResult unprivileged = runNoviparBinary({"-v"}, {}, user);
  EXPECT_EQ(unprivileged.code, 0) << unprivileged.err;
  EXPECT_EQ(unprivileged.out, privileged.out);
}

}  // namespace

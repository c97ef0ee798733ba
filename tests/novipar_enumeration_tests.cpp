// Enumeration of fixture machines: order, the multi-function rule, the access mechanisms,
// the installation check and the verbose listing.

#include <gtest/gtest.h>

#include "novipar/configuration_access.h"
#include "novipar/function_scan.h"
#include "novipar/listing.h"
#include "novipar_test_support.h"

namespace {

using namespace novipar_test;
using novipar::FunctionAddress;

// Bit 7 of the PCI header type byte, given as the last field of a fixture function. The scan goes
// on to a device's next function while this bit is set.
constexpr std::uint8_t multiFunction = 0x80;

// Gives bus/device/function in decimal, so device 1Fh function 1 on bus 0 is "0/31/1". The
// expected lists and the keys of RecordingAccess::reads both use this form.
std::string addressText(const FunctionAddress& a) {
  return std::to_string(a.bus) + "/" + std::to_string(a.device) + "/" + std::to_string(a.function);
}

// Records every register read on its way to the BIOS.
class RecordingAccess final : public novipar::ConfigurationAccess {
 public:
  // Keeps a reference, so the wrapped access must outlive this object.
  explicit RecordingAccess(novipar::ConfigurationAccess& inner) : inner_(inner) {}
  std::optional<std::uint32_t> readRegister(FunctionAddress address, std::uint8_t reg) override {
    // Counted before the read is passed on, so a read that fails is counted too. That is how an
    // absent function shows up with a count of 1.
    ++reads[addressText(address)];
    return inner_.readRegister(address, reg);
  }
  // Register reads for each function address. Indexing a missing key would insert it with 0, so
  // tests for an untouched function use count(), which leaves the size as it is.
  std::map<std::string, int> reads;

 private:
  novipar::ConfigurationAccess& inner_;
};

// Runs a fresh scan until next() gives nothing and returns the addresses in the order found.
// lastBus is itself scanned: with 0 the scan covers bus 0, with 1 it covers buses 0 and 1.
std::vector<std::string> scanAll(novipar::ConfigurationAccess& access, std::uint8_t lastBus) {
  novipar::FunctionScan scan(access, lastBus);
  std::vector<std::string> found;
  while (const auto function = scan.next()) found.push_back(addressText(function->address));
  return found;
}

// Takes the last bus from the BIOS installation check, as opposed to a number chosen by the test,
// so functions on higher buses are found only if that answer covers them.
std::vector<std::string> scanThroughBios(const FixtureMachine& fixture) {
  novipar::DeviceDirectoryBios bios(fixture.root());
  novipar::BiosConfigurationAccess access(bios);
  return scanAll(access, bios.installationCheck().lastBus);
}

// The functions are added out of order, bus 2 first and function 1 before function 0, while the
// result must be sorted by number. Device 31 needs the multi-function bit on function 0, or 0/31/1
// would not be probed.
TEST(Enumeration, BusThenDeviceThenFunctionWhateverTheFolderOrder) {
  FixtureMachine fixture;
  fixture.add({2, 0, 0, 0x10EC, 0x8139, 2, 0, 0})
      .add({0, 31, 1, 0x8086, 0x2411, 1, 1, 0})
      .add({0, 31, 0, 0x8086, 0x2410, 6, 1, multiFunction})
      .add({0, 1, 0, 0x8086, 0x7190, 6, 4, 0})
      .add({0, 0, 0, 0x8086, 0x7190, 6, 0, 0});
  EXPECT_EQ(scanThroughBios(fixture),
            (std::vector<std::string>{"0/0/0", "0/1/0", "0/31/0", "0/31/1", "2/0/0"}));
}

TEST(Enumeration, FunctionsFollowedOnlyWhileEachHasTheMultiFunctionBit) {
  FixtureMachine fixture;
  // Device 1: all three functions multi-function. Device 2: function 0 single, so its
  // function 1 is never seen. Device 3: function 1 single ends the device before 2.
  fixture.add({0, 1, 0, 0x1106, 0x0586, 6, 1, multiFunction})
      .add({0, 1, 1, 0x1106, 0x0571, 1, 1, multiFunction})
      .add({0, 1, 2, 0x1106, 0x3038, 12, 3, multiFunction})
      .add({0, 2, 0, 0x1000, 0x0001, 1, 0, 0})
      .add({0, 2, 1, 0x1000, 0x0002, 1, 0, 0})
      .add({0, 3, 0, 0x8086, 0x7110, 6, 1, multiFunction})
      .add({0, 3, 1, 0x8086, 0x7111, 1, 1, 0})
      .add({0, 3, 2, 0x8086, 0x7112, 12, 3, 0});
  // Device 1 ends after function 2 although its bit is set, because function 3 is absent. 0/3/1 is
  // listed itself; its clear bit stops the scan before 0/3/2.
  EXPECT_EQ(scanThroughBios(fixture), (std::vector<std::string>{"0/1/0", "0/1/1", "0/1/2", "0/2/0",
                                                                "0/3/0", "0/3/1"}));
}

// Counts reads to pin down how a function is probed: 256 bytes of configuration space are 64
// registers of 4 bytes, and a failed read ends the probe at once.
TEST(Enumeration, AbsentFunctionOneSkipsFunctionsTwoToSevenAndEveryProbeReads64Registers) {
  FixtureMachine fixture;
  fixture.add({0, 4, 0, 0x8086, 0x1234, 6, 0, multiFunction})
      .add({0, 4, 2, 0x8086, 0x1235, 6, 0, 0});
  // A function whose IDs read FFFFh is absent although its registers can be read.
  fixture.addRaw(0, 5, 0, std::string(256, '\xFF'));
  novipar::DeviceDirectoryBios bios(fixture.root());
  novipar::BiosConfigurationAccess access(bios);
  // Sits between the scan and the BIOS access, so each register the scan asks for is counted under
  // its function.
  RecordingAccess recording(access);
  // Bus 0 alone keeps the total at the end small enough to work out by hand. 0/4/2 exists but is
  // not found, since function 1 before it is absent.
  EXPECT_EQ(scanAll(recording, 0), (std::vector<std::string>{"0/4/0"}));
  EXPECT_EQ(recording.reads["0/4/0"], 64);
  EXPECT_EQ(recording.reads["0/4/1"], 1);  // fails at register 0: no folder
  // All 64 reads succeed here, so absence is decided from the IDs after the whole space has been
  // read, unlike 0/4/1, where the first read fails.
  EXPECT_EQ(recording.reads["0/5/0"], 64);
  for (int function = 2; function < 8; ++function) {
    EXPECT_EQ(recording.reads.count("0/4/" + std::to_string(function)), 0u) << function;
  }
  // The header type byte of device 5 also reads FFh, which has the multi-function bit set, yet an
  // absent function 0 ends the device.
  EXPECT_EQ(recording.reads.count("0/5/1"), 0u);
  // Must follow the count() checks above: the indexed lookups name keys that are already present,
  // so the size is still the number of functions probed.
  EXPECT_EQ(recording.reads.size(), 32u + 1u);  // function 0 of each device, and 0/4/1
}

// One scan object serves several passes: two functions, then nothing however often it is asked,
// and after reset() the first function again.
TEST(Enumeration, ScanCanBeRepeatedAfterReset) {
  FixtureMachine fixture;
  fixture.add({0, 7, 0, 0x8086, 0x1234, 6, 0, 0}).add({1, 0, 0, 0x8086, 0x1235, 6, 0, 0});
  novipar::DeviceDirectoryBios bios(fixture.root());
  novipar::BiosConfigurationAccess access(bios);
  novipar::FunctionScan scan(access, 1);
  ASSERT_TRUE(scan.next());
  ASSERT_TRUE(scan.next());
  EXPECT_FALSE(scan.next());
  // Asking again after the end must not wrap round to the first function.
  EXPECT_FALSE(scan.next());
  scan.reset();
  const auto first = scan.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(addressText(first->address), "0/7/0");
}

// The directory's bytes, as the ports of either mechanism give them.
TEST(Enumeration, MechanismsReadTheSameRegistersAndPutThePortsBack) {
  // Compares three routes to the same fixture: BIOS calls, mechanism 1 and mechanism 2. Device 15
  // has four functions, with the multi-function bit on 0 to 2 so that the scan reaches 3; devices
  // 16 and 31 lie beyond what mechanism 2 can address.
  FixtureMachine fixture;
  fixture.add({0, 2, 0, 0x8086, 0x1229, 2, 0, 0})
      .add({0, 15, 3, 0x8086, 0x7113, 6, 0x80, 0})
      .add({0, 15, 0, 0x8086, 0x7110, 6, 1, multiFunction})
      .add({0, 15, 1, 0x8086, 0x7111, 6, 1, multiFunction})
      .add({0, 15, 2, 0x8086, 0x7112, 6, 1, multiFunction})
      .add({0, 16, 0, 0x1002, 0x4752, 3, 0, 0})
      .add({1, 31, 0, 0x1002, 0x4C59, 3, 0, 0});
  novipar::DeviceDirectoryBios bios(fixture.root());
  novipar::SimulatedPorts ports(bios);
  // Preloads the address, enable and forward registers. The address and forward values are
  // distinctive, so an access that leaves its own value behind shows up in the checks after each
  // scan.
  ports.setRegisters(0x12345678, 0x00, 0x5A);

  novipar::Mechanism1Access mechanism1(ports);
  const std::vector<std::string> all{"0/2/0", "0/15/0", "0/15/1", "0/15/2", "0/15/3", "0/16/0",
                                     "1/31/0"};
  EXPECT_EQ(scanAll(mechanism1, 1), all);
  EXPECT_EQ(ports.addressRegister(), 0x12345678u);

  novipar::Mechanism2Access mechanism2(ports);
  // Mechanism 2 has four bits for the device number, so 0/16/0 and 1/31/0 drop out of the same
  // scan that mechanism 1 completes.
  EXPECT_EQ(scanAll(mechanism2, 1),
            (std::vector<std::string>{"0/2/0", "0/15/0", "0/15/1", "0/15/2", "0/15/3"}));
  EXPECT_EQ(ports.enableRegister(), 0x00);
  EXPECT_EQ(ports.forwardRegister(), 0x5A);

  // Must repeat the fixture's entry for 0/15/3 field by field, because the expected bytes are
  // built from this copy and not read from the directory.
  const FixtureFunction sample{0, 15, 3, 0x8086, 0x7113, 6, 0x80, 0};
  const auto expected = FixtureMachine::configuration(sample);
  novipar::BiosConfigurationAccess biosAccess(bios);
  // The list holds pointers because an initializer_list cannot hold references. The accesses have
  // been used for scans already, so this also shows they can be used again.
  for (novipar::ConfigurationAccess* access :
       std::initializer_list<novipar::ConfigurationAccess*>{&biosAccess, &mechanism1, &mechanism2}) {
    // The counter is wider than the register number on purpose: a std::uint8_t would go from 252
    // back to 0 and the loop would not end.
    for (unsigned reg = 0; reg < 256; reg += 4) {
      // Configuration space is little-endian, so the byte at reg is the lowest. Register 0 holds
      // 86 80 13 71 and must read as 0x71138086. The top byte is cast first because 80h or more
      // shifted by 24 does not fit a signed 32-bit int.
      const std::uint32_t want = expected[reg] | (expected[reg + 1] << 8) |
                                 (expected[reg + 2] << 16) |
                                 (static_cast<std::uint32_t>(expected[reg + 3]) << 24);
      EXPECT_EQ(access->readRegister({0, 15, 3}, static_cast<std::uint8_t>(reg)), want) << reg;
    }
  }
}

// Title line and rule as -v prints them. The rule is 64 dashes, shorter than the titles, and
// comparisons are exact, so the trailing blanks count as well.
const std::string listingHeader =
    "Bus Dev Func Slot Vend Dev. Class Name           Subclass Name       \n" +
    std::string(64, '-') + "\n";

// Every function has the 64-byte standard header: a config file that ends inside it is a
// read that fails, and the function is absent. Beyond the header a file may end early
// (a dump taken by an unprivileged user holds 64 bytes): the rest reads as zero.
TEST(Enumeration, ConfigFileShorterThanTheHeaderMakesTheFunctionAbsent) {
  struct Case {
    std::size_t size;
    const char* line;  // device 2's listing line, or "" when it is absent
  };
  // 63 and 64 are the two sides of the header boundary, 65 ends inside the space beyond it, and
  // 256 is a complete file.
  const Case cases[] = {
      {0, ""},
      {2, ""},
      {4, ""},
      {63, ""},
      {64, "  0   2    0    2 10EC 8139 Network              Ethernet            \n"},
      {65, "  0   2    0    2 10EC 8139 Network              Ethernet            \n"},
      {256, "  0   2    0    2 10EC 8139 Network              Ethernet            \n"},
  };
  for (const Case& c : cases) {
    FixtureMachine fixture;
    // Devices 1 and 3 are intact neighbours: their lines must appear whatever the size, which
    // shows that a short file costs its own function and does not stop the scan.
    fixture.add({0, 1, 0, 0x8086, 0x7190, 6, 0, 0})
        .add({0, 2, 0, 0x10EC, 0x8139, 2, 0, 0}, c.size)
        .add({0, 3, 0, 0x8086, 0x2449, 2, 0, 0});
    const RunResult result = runScanner({"-v"}, fixture.root());
    // Device 2 also changes the total: three devices when its file holds the header, two when it
    // does not.
    const bool present = *c.line != '\0';
    EXPECT_EQ(result.out, listingHeader +
                              "  0   1    0    1 8086 7190 Bridge               CPU/PCI             \n" +
                              c.line +
                              "  0   3    0    3 8086 2449 Network              Ethernet            \n" +
                              (present ? "3" : "2") + " PCI devices found\n")
        << c.size << " bytes";
    EXPECT_EQ(result.err, "") << c.size;
    EXPECT_EQ(result.code, 0) << c.size;
  }
}

TEST(Enumeration, BytesBeyondTheEndOfTheFileReadAsZero) {
  FixtureMachine fixture;
  // The extra argument cuts the config file to 64 bytes, exactly the header.
  fixture.add({0, 1, 0, 0x8086, 0x1229, 2, 0, 0}, 64);
  novipar::DeviceDirectoryBios bios(fixture.root());
  // The second argument packs device and function as device * 8 + function, so device 1 function 0
  // is 8.
  const auto configuration = bios.readConfiguration(0, 1 * 8);
  ASSERT_TRUE(configuration);
  const auto expected = FixtureMachine::configuration({0, 1, 0, 0x8086, 0x1229, 2, 0, 0});
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ((*configuration)[i], i < 64 ? expected[i] : 0) << i;
  }
}

// Puts one real function beside three folders that look less and less wrong: one without a config
// file, one whose name is no address, and a complete one in another domain. One line and a count
// of 1 must remain.
TEST(Enumeration, FoldersThatAreNoFunctionOfDomainZeroAreNotSeen) {
  FixtureMachine fixture;
  fixture.add({0, 1, 0, 0x8086, 0x1229, 2, 0, 0});
  fs::create_directories(fixture.root() / "0000:00:04.0");  // no config file
  fs::create_directories(fixture.root() / "not-a-function");
  fixture.add({0, 5, 0, 0x8086, 0x1229, 2, 0, 0});
  // Folder names are domain:bus:device.function in hexadecimal. Renaming after add() leaves a
  // valid config file inside, so the domain is the one thing that can rule this folder out.
  fs::rename(fixture.root() / "0000:00:05.0", fixture.root() / "0001:00:05.0");  // other domain
  const RunResult result = runScanner({"-v"}, fixture.root());
  EXPECT_EQ(result.out, listingHeader +
                            "  0   1    0    1 8086 1229 Network              Ethernet            \n"
                            "1 PCI devices found\n");
  EXPECT_EQ(result.err, "");
}

// A config file that cannot be opened or read fails the read: the function is absent, and
// a multi-function device ends there.
TEST(Enumeration, ConfigFileThatCannotBeReadMakesTheFunctionAbsent) {
  // Each case replaces a good config file. A directory can be opened for reading on Linux but not
  // read, while the broken link fails at the open, so both steps are covered.
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"a directory",
       [](const fs::path& config) {
         // The file has to go first, since create_directory does not replace an existing file.
         fs::remove(config);
         fs::create_directory(config);
       }},
      {"a broken link",
       [](const fs::path& config) {
         fs::remove(config);
         // The relative target is looked up in the folder that holds the link.
         fs::create_symlink("missing", config);
       }},
  };
  for (const auto& [what, make] : cases) {
    FixtureMachine fixture;
    // Functions 0 and 1 carry the multi-function bit, so all three functions of device 1 would be
    // listed if function 1 could be read. With it gone, function 2 is not reached, and the scan
    // goes on with device 2.
    fixture.add({0, 1, 0, 0x8086, 0x2410, 6, 1, multiFunction})
        .add({0, 1, 1, 0x10EC, 0x8139, 2, 0, multiFunction})
        .add({0, 1, 2, 0x8086, 0x2411, 1, 1, 0})
        .add({0, 2, 0, 0x8086, 0x2449, 2, 0, 0});
    make(fixture.root() / "0000:00:01.1" / "config");
    const RunResult result = runScanner({"-v"}, fixture.root());
    EXPECT_EQ(result.out,
              listingHeader +
                  "  0   1    0    1 8086 2410 Bridge               PCI/ISA             \n"
                  "  0   2    0    2 8086 2449 Network              Ethernet            \n"
                  "2 PCI devices found\n")
        << what;
    EXPECT_EQ(result.err, "") << what;
  }
}

// Mode 000: the open fails with EACCES for anyone but root, so the program runs as an
// unprivileged user when the test runs as root.
TEST(Enumeration, ConfigFileTheUserMayNotOpenMakesTheFunctionAbsent) {
  FixtureMachine fixture;
  fixture.add({0, 1, 0, 0x10EC, 0x8139, 2, 0, 0}).add({0, 2, 0, 0x8086, 0x2449, 2, 0, 0});
  fs::permissions(fixture.root() / "0000:00:01.0" / "config", fs::perms::none);
  // Lets other users enter the directory above the fixture root. Without this the unprivileged
  // process could be stopped there, and the test would no longer be about the one file with mode
  // 000.
  fs::permissions(fixture.root().parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                    fs::perms::group_exec | fs::perms::others_read |
                                                    fs::perms::others_exec);
  // Left empty, the program runs as the current user, which is enough when that user is not root.
  std::optional<unsigned> user;
  if (::geteuid() == 0) {
    // Root passes over file modes, so the file would open and the test would prove nothing;
    // without another user to switch to it is skipped.
    user = unprivilegedUser();
    if (!user) GTEST_SKIP() << "cannot run the program as an unprivileged user";
  }
  // Starts the program as its own process, because the user id it runs under is what decides
  // whether the open is refused.
  const RunResult result = runNoviparBinary(
      {"-v"}, {{novipar::DeviceDirectoryBios::fixtureVariable, fixture.root().string()}}, user);
  EXPECT_EQ(result.out, listingHeader +
                            "  0   2    0    2 8086 2449 Network              Ethernet            \n"
                            "1 PCI devices found\n");
  EXPECT_EQ(result.code, 0);
}

// Formats hand-made functions without a scan, so values such as bus FFh or a lone function 7 need
// no neighbours to be reachable.
TEST(Listing, ColumnsAndClassNamesAsFormatted) {
  struct Case {
    FixtureFunction function;
    const char* line;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0, 0x8086, 0x7190, 6, 0, 0},
       "  0   0    0    0 8086 7190 Bridge               CPU/PCI             \n"},
      {{0x01, 0x1F, 7, 0x10DE, 0x0020, 3, 0, 0},
       "  1  1F    7   3F 10DE 0020 Display              VGA                 \n"},
      {{0xFF, 0x1F, 7, 0x0001, 0x000A, 8, 0x80, 0},
       " FF  1F    7 1FFF 0001 000A System Peripheral    Other               \n"},
      {{0x0A, 0x03, 2, 0x1234, 0xABCD, 3, 5, 0},
       "  A   3    2  143 1234 ABCD Display              ???                 \n"},
      {{0x00, 0x05, 0, 0x1234, 0x5678, 13, 0, 0},
       "  0   5    0    5 1234 5678 ???                  ???                 \n"},
      {{0x00, 0x05, 0, 0x1234, 0x5678, 0xFF, 0x80, 0},
       "  0   5    0    5 1234 5678 ???                  ???                 \n"},
      {{0x00, 0x06, 0, 0x1234, 0x5678, 12, 4, 0},
       "  0   6    0    6 1234 5678 Serial Bus           Fiber Channel       \n"},
      {{0x00, 0x07, 0, 0x1234, 0x5678, 11, 0x40, 0},
       "  0   7    0    7 1234 5678 Cpu                  Coproc              \n"},
      {{0x00, 0x08, 0, 0x1234, 0x5678, 5, 1, 0},
       "  0   8    0    8 1234 5678 Memory               Flash memory        \n"},
      {{0x00, 0x09, 0, 0x1234, 0x5678, 10, 0, 0},
       "  0   9    0    9 1234 5678 Docking Station      Generic             \n"},
  };
  for (const Case& c : cases) {
    novipar::PciFunction function;
    // The casts are needed because braces do not allow the fixture's wider integers to narrow to
    // bytes implicitly.
    function.address = {static_cast<std::uint8_t>(c.function.bus),
                        static_cast<std::uint8_t>(c.function.device),
                        static_cast<std::uint8_t>(c.function.function)};
    const auto bytes = FixtureMachine::configuration(c.function);
    // The class names and IDs in the line come from these bytes, laid out just as a fixture's
    // config file would be.
    std::copy(bytes.begin(), bytes.end(), function.configuration.bytes.begin());
    EXPECT_EQ(novipar::listingLine(function), c.line);
  }
  EXPECT_EQ(novipar::listingHeader(),
            "Bus Dev Func Slot Vend Dev. Class Name           Subclass Name       \n"
            "----------------------------------------------------------------\n");
}

// The scanner around the enumeration: installation check, -b and the count.
struct ScanCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int code;
};

// GoogleTest finds this by argument type and prints the name; without it a failing case would be
// shown as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// These strings must stay above the tables that use them: globals in one source file are
// initialised in order of definition, and the tables are built by joining them.
const std::string header = "Bus Dev Func Slot Vend Dev. Class Name           Subclass Name       \n" +
                           std::string(64, '-') + "\n";
const std::string lineDevice2 = "  0   2    0    2 8086 1229 Network              Ethernet            \n";
// Device 16 shows as 10 because the columns are hexadecimal.
const std::string lineDevice16 = "  0  10    0   10 1002 4752 Display              VGA                 \n";
// Slot is 3 * 32 + 0 = 96, shown as 60.
const std::string lineBus3 = "  3   0    0   60 1002 4C59 Display              VGA                 \n";

// All rows run against the same three functions, so they differ only by arguments. With -b2 device
// 16 disappears but bus 3 stays, since its function is device 0: the limit is on the device
// number, not the bus.
const ScanCase scanCases[] = {
    {"SilentScanWithoutMapFilesPrintsNothing", {"-s"}, "", "", 0},
    {"VerboseListsEveryFunctionAndTheCount", {"-v"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n", "", 0},
    {"UpperCaseAndUnknownOptionsAreIgnored", {"-V", "-z", "/v"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n", "", 0},
    {"Mechanism1", {"-b1", "-v"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n", "", 0},
    {"Mechanism2AsSecondArgumentNeverFindsDevices16To31", {"-v", "-b2"},
     header + lineDevice2 + lineBus3 + "2 PCI devices found\n", "", 0},
    {"PlainBypassAsksTheBiosWhichAnswersMechanism1", {"-v", "/b"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n", "", 0},
};

// Empty, but TEST_P needs it to know the parameter type.
class ScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, OutputErrorsAndExitCode) {
  const ScanCase& c = GetParam();
  FixtureMachine fixture;
  // Device 2 is within reach of both mechanisms, device 16 is the first one past mechanism 2, and
  // bus 3 is seen only when the last bus is at least 3.
  fixture.add({0, 2, 0, 0x8086, 0x1229, 2, 0, 0})
      .add({0, 16, 0, 0x1002, 0x4752, 3, 0, 0})
      .add({3, 0, 0, 0x1002, 0x4C59, 3, 0, 0});
  const RunResult result = runScanner(c.arguments, fixture.root());
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanTest, testing::ValuesIn(scanCases),
                         [](const testing::TestParamInfo<ScanCase>& param) { return param.param.name; });

// A BIOS with a given installation answer over a fixture machine; its reads can fail.
class AnsweringBios final : public novipar::PciBios {
 public:
  // The answer and the failure flag are fixed for the object's life, and the fixture behind them
  // is left untouched, so the answer may contradict what the directory holds.
  AnsweringBios(const fs::path& root, novipar::BiosInstallation answer, bool readsFail = false)
      : machine(root), answer_(answer), readsFail_(readsFail) {}
  novipar::BiosInstallation installationCheck() override { return answer_; }
  std::optional<std::uint16_t> readConfigurationWord(std::uint8_t bus, std::uint8_t deviceFunction,
                                                     std::uint16_t reg) override {
    // Fails reads made through this BIOS only. Reads made on `machine` directly still succeed.
    if (readsFail_) return std::nullopt;
    return machine.readConfigurationWord(bus, deviceFunction, reg);
  }
  // Public so that the simulated ports can be built on it, which gives them working registers even
  // while the BIOS reads fail.
  novipar::DeviceDirectoryBios machine;

 private:
  novipar::BiosInstallation answer_;
  bool readsFail_;
};

// A row pairs a BIOS answer with arguments and the expected listing. The exit code is not part of
// it, because 0 is expected for the whole table.
struct BiosCase {
  const char* name;
  novipar::BiosInstallation answer;
  bool readsFail;
  std::vector<std::string> arguments;
  std::string out;
};

void PrintTo(const BiosCase& c, std::ostream* os) { *os << c.name; }

// The second number of the answer is the last bus: with 2 the device on bus 3 is missed. The third
// is a bit set of mechanisms, 01h for mechanism 1 and 02h for mechanism 2. A plain -b picks
// mechanism 2 for 02h, but mechanism 1 for 03h and for 00h. When no function is found, the count
// is printed without the column titles.
const BiosCase biosCases[] = {
    {"BypassTakesMechanism2WhenTheBiosSupportsOnlyIt", {true, 3, 0x02}, false, {"-v", "-b"},
     header + lineDevice2 + lineBus3 + "2 PCI devices found\n"},
    {"BypassPrefersMechanism1", {true, 3, 0x03}, false, {"-v", "-b"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n"},
    {"BypassTakesMechanism1WhenTheBiosNamesNone", {true, 3, 0x00}, false, {"-v", "-bx"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n"},
    {"LastBusComesFromTheBios", {true, 2, 0x01}, false, {"-v"},
     header + lineDevice2 + lineDevice16 + "2 PCI devices found\n"},
    {"BypassReadsThePortsEvenWithABios", {true, 3, 0x01}, true, {"-v", "-b1"},
     header + lineDevice2 + lineDevice16 + lineBus3 + "3 PCI devices found\n"},
    {"FailedBiosReadsMakeEveryFunctionAbsent", {true, 3, 0x01}, true, {"-v"},
     "0 PCI devices found\n"},
};

class BiosTest : public testing::TestWithParam<BiosCase> {};

TEST_P(BiosTest, ListingFollowsTheBiosAnswer) {
  const BiosCase& c = GetParam();
  FixtureMachine fixture;
  fixture.add({0, 2, 0, 0x8086, 0x1229, 2, 0, 0})
      .add({0, 16, 0, 0x1002, 0x4752, 3, 0, 0})
      .add({3, 0, 0, 0x1002, 0x4C59, 3, 0, 0});
  AnsweringBios bios(fixture.root(), c.answer, c.readsFail);
  // Built on the inner machine and not on `bios`, so the row with failing BIOS reads can still
  // list three devices through -b1.
  novipar::SimulatedPortAccess ports(bios.machine);
  ScriptedKeys keys;
  CapturedEnvironment environment;
  std::ostringstream out;
  std::ostringstream err;
  // Calls the scanner directly with these services and streams, since the BIOS here has to be a
  // test object.
  const int code = novipar::runNovipar(c.arguments, {bios, ports, keys, environment}, {out, err});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.str(), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, BiosTest, testing::ValuesIn(biosCases),
                         [](const testing::TestParamInfo<BiosCase>& param) { return param.param.name; });

// The root directory does not exist, which counts as no BIOS. The run stops before any listing, so
// even the count is missing.
TEST(Scanner, NoBiosWithoutBypassEndsWith254) {
  TempDir nowhere;
  const RunResult result = runScanner({"-v"}, nowhere / "none");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "\nNo PCI BIOS detected\n");
  EXPECT_EQ(result.code, 254);
}

// The same missing BIOS is no obstacle once -b1 names a mechanism: the scan runs, the count goes
// to the output, the message to the error stream, and the exit code is 0.
TEST(Scanner, NoBiosWithBypassScansAll256BusesAndFindsNothing) {
  TempDir nowhere;
  const RunResult result = runScanner({"-v", "-b1"}, nowhere / "none");
  EXPECT_EQ(result.out, "0 PCI devices found\n");
  EXPECT_EQ(result.err, "No PCI devices have been found!\n");
  EXPECT_EQ(result.code, 0);
}

// Without -v there is no count on the output; the message on the error stream is the sole sign of
// an empty scan. The test does not create x.map, and the exit code is still 0.
TEST(Scanner, EmptyMachineFindsNothing) {
  FixtureMachine fixture;
  const RunResult result = runScanner({"x.map"}, fixture.root());
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "No PCI devices have been found!\n");
  EXPECT_EQ(result.code, 0);
}

// Where the process may not use the ports, -b says so and ends with 254.
TEST(Scanner, PortsRefusedEndWith254) {
  class RefusingPorts final : public novipar::PortAccess {
   public:
    // A null result means refusal, and the text left in whyNot ends up at the end of the scanner's
    // error line.
    std::unique_ptr<novipar::PortIo> openConfigurationPorts(std::string& whyNot) override {
      whyNot = "Operation not permitted";
      return nullptr;
    }
  };
  FixtureMachine fixture;
  fixture.add({0, 2, 0, 0x8086, 0x1229, 2, 0, 0});
  novipar::DeviceDirectoryBios bios(fixture.root());
  RefusingPorts ports;
  ScriptedKeys keys;
  CapturedEnvironment environment;
  std::ostringstream out;
  std::ostringstream err;
  const int code = novipar::runNovipar(std::vector<std::string>{"-b2"},
                                       {bios, ports, keys, environment}, {out, err});
  EXPECT_EQ(code, 254);
  EXPECT_EQ(out.str(), "");
  // The banner is part of this text because err is the stream the scanner wrote to directly; the
  // expectations on runScanner results leave it out.
  EXPECT_EQ(err.str(), std::string(novipar::bannerLine) +
                           "No access to the PCI configuration ports: Operation not permitted\n");
}

// The real program with a fixture directory named by NOVIPAR_PCI_ROOT, and with -b on
// the host, where the kernel may refuse the ports.
TEST(Scanner, ProgramUsesTheFixtureDirectoryNamedInTheEnvironment) {
  FixtureMachine fixture;
  fixture.add({0, 2, 0, 0x8086, 0x1229, 2, 0, 0}).add({0, 16, 0, 0x1002, 0x4752, 3, 0, 0});
  const std::map<std::string, std::string> environment{
      {novipar::DeviceDirectoryBios::fixtureVariable, fixture.root().string()}};
  const RunResult bios = runNoviparBinary({"-v"}, environment);
  EXPECT_EQ(bios.out, header + lineDevice2 + lineDevice16 + "2 PCI devices found\n");
  // An exact comparison: with devices found, the banner is all the program writes to the error
  // stream.
  EXPECT_EQ(bios.err, novipar::bannerLine);
  EXPECT_EQ(bios.code, 0);
  // With the fixture variable set, -b2 reads the fixture through simulated ports, not the host's.
  // Device 16 is beyond mechanism 2, so one device is left of the two.
  const RunResult ports = runNoviparBinary({"-b2", "-v"}, environment);
  EXPECT_EQ(ports.out, header + lineDevice2 + "1 PCI devices found\n");
  EXPECT_EQ(ports.code, 0);
}

// No environment is given, so the outcome depends on the machine running the test, and both
// outcomes are accepted.
TEST(Scanner, HostPortsEitherScanOrEndWith254) {
  const RunResult result = runNoviparBinary({"-b1", "-v"});
  if (result.code == 254) {
    // Compares the start of the message only, as the reason after it comes from the system.
    EXPECT_TRUE(result.err.starts_with(std::string(novipar::bannerLine) +
                                       "No access to the PCI configuration ports: "))
        << result.err;
    EXPECT_EQ(result.out, "");
  } else {
    EXPECT_EQ(result.code, 0) << result.err;
  }
}

}  // namespace

/*
 * Checks the setup file both ways: building its byte image from two panels and the options, and
 * loading it back from the simulated disk. The fixture's image() makes a valid file, a test may
 * alter its bytes, write() stores it and load() reports a status and, on refusal, the reason. The
 * refusal tests together fix the order of the checks: length, then sum, then magic.
 */
#include <gtest/gtest.h>

#include <string>

#include "dk/core/setup_file.h"
#include "dk/core/default_options.h"
#include "sim_fixture.h"

namespace dk {
namespace {

class SetupFileTest : public testing::SimMachineTest {
 protected:
  SetupFileTest() {
    // The two panels differ from each other, so a load that swapped them would be noticed.
    left = defaultPanelSettings();
    left.path.assign("C:\\WORK");
    left.visible = 0;
    right = defaultPanelSettings();
    right.path.assign("C:\\");
    right.filter_mask.assign("*.c");
    options = defaultOptions();
    options.clock = 1;
  }
  std::string image() {
    const SetupImage bytes = buildSetupImage(left, right, options);
    return std::string(bytes.begin(), bytes.end());
  }
  void write(const std::string& content) { os.addFile("C:\\DK\\DK.INI", content); }
  SetupLoadResult load() {
    std::uint8_t happened = 0;
    DiskCall disk(os, happened);
    return loadSetupFile(disk, "C:\\DK\\");
  }

  PanelSettings left;
  PanelSettings right;
  OptionsBlock options;
};

TEST_F(SetupFileTest, AValidFileGivesBothPanelsAndTheOptions) {
  write(image());
  const SetupLoadResult result = load();
  ASSERT_EQ(result.status, SetupLoad::valid);
  EXPECT_EQ(result.contents.left, left);
  EXPECT_EQ(result.contents.right, right);
  EXPECT_EQ(result.contents.options, options);
}

// Three magic bytes, 88 for the left panel from 3, 88 for the right from 91, options from 179 to
// 458, and the sum in the last two, low byte first.
TEST_F(SetupFileTest, ImageLayout) {
  const std::string bytes = image();
  ASSERT_EQ(bytes.size(), 461u);
  EXPECT_EQ(bytes.substr(0, 3), "QZX");
  EXPECT_EQ(bytes[3 + 2], 0);                 // left visible flag
  EXPECT_EQ(bytes.substr(3 + 20, 8), std::string("C:\\WORK\0", 8));
  EXPECT_EQ(bytes.substr(91 + 7, 4), std::string("*.c\0", 4));
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[179 + 247]), 1);  // option 247
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 459; ++i) sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(bytes[i]));
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[459]), sum & 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[460]), sum >> 8);
}

TEST_F(SetupFileTest, StaleBytesBehindTheTerminatorsAreWrittenAsZeros) {
  // The path ends after seven characters, so byte 60 is leftover; writing zeros there keeps it out
  // of the file.
  left.path.bytes[60] = 'x';
  right.filter_mask.bytes[11] = 'y';
  const std::string bytes = image();
  EXPECT_EQ(bytes[3 + 20 + 60], 0);
  EXPECT_EQ(bytes[91 + 7 + 11], 0);
}

TEST_F(SetupFileTest, OneChangedByteIsRejectedBySum) {
  // The positions touch the magic, a panel, the options and both sum bytes. Even a changed magic
  // byte is reported as a wrong sum.
  for (std::size_t position : {0u, 2u, 10u, 200u, 458u, 459u, 460u}) {
    std::string bytes = image();
    bytes[position] = static_cast<char>(bytes[position] ^ 0x01);
    write(bytes);
    const SetupLoadResult result = load();
    EXPECT_EQ(result.status, SetupLoad::invalid) << position;
    EXPECT_EQ(result.rejection, SetupRejection::sum) << position;
  }
}

TEST_F(SetupFileTest, WrongMagicWithAMatchingSumIsRejectedByMagic) {
  std::string bytes = image();
  bytes[0] = 'R';  // +1
  bytes[1] = 'Y';  // -1: the sum is unchanged
  write(bytes);
  EXPECT_EQ(load().rejection, SetupRejection::magic);
}

TEST_F(SetupFileTest, LengthIsTestedFirst) {
  std::string bytes = image();
  write(bytes.substr(0, 460));
  EXPECT_EQ(load().rejection, SetupRejection::length);
  write(bytes + std::string(1, '\0'));
  EXPECT_EQ(load().rejection, SetupRejection::length);
  write(bytes + "more bytes");
  EXPECT_EQ(load().rejection, SetupRejection::length);
  bytes[0] = 'X';
  write(bytes + std::string(1, '\0'));
  EXPECT_EQ(load().rejection, SetupRejection::length);
  // An empty file exists, so it counts as invalid and not as missing.
  write("");
  EXPECT_EQ(load().status, SetupLoad::invalid);
}

TEST_F(SetupFileTest, MissingFile) {
  const SetupLoadResult result = load();
  EXPECT_EQ(result.status, SetupLoad::missing);
}

}  // namespace
}  // namespace dk

// Damaged disk images and the drives file's image lines: every damage is a
// defined error, and an image DK could not read cleanly is never written.
#include <algorithm>
#include <cstdint>

#include "disk_image_fixture.h"

namespace dk::testing {
namespace {

struct Damage {
  const char* name;
  std::function<void(std::string& image)> apply;
  std::uint8_t code;  // the critical error of the first look at the root
};

std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Sets FAT12 entry `cluster` to `value` in both tables of a 1.44 MB image.
void setFat12(std::string& image, std::uint32_t cluster, std::uint32_t value) {
  for (std::size_t table : {512u, 512u + 9u * 512u}) {
    std::size_t at = table + cluster * 3 / 2;
    std::uint32_t pair = le16(image, at);
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
    image[at] = static_cast<char>(pair);
    image[at + 1] = static_cast<char>(pair >> 8);
  }
}

class BadImage : public DiskImage, public ::testing::WithParamInterface<Damage> {};

TEST_P(BadImage, IsADefinedErrorAndNeverWritten) {
  makeImage();
  work.write("a.bin", randomBytes(5000, 5));
  mcopyIn(work / "a.bin", "A.BIN");  // clusters 2-11
  std::string bytes = fileBytes(image());
  GetParam().apply(bytes);
  std::ofstream(image(), std::ios::binary | std::ios::trunc) << bytes;
  mount();
  critical.otherwise = CriticalAnswer::fail;
  auto names = findNames(*os, "A:\\*.*");
  (void)readFile(*os, "A:\\A.BIN");
  EXPECT_NE(writeFile(*os, "A:\\NEW.TXT", "x"), dos_error::none);
  EXPECT_NE(os->deleteFile("A:\\A.BIN"), dos_error::none);
  ASSERT_FALSE(critical.seen.empty());
  EXPECT_EQ(critical.seen.front().error_code, GetParam().code);
  os.reset();
  EXPECT_EQ(fileBytes(image()), bytes) << "the image was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadImage,
    ::testing::Values(
        Damage{"Truncated", [](std::string& b) { b.resize(100 * 1024); }, critical_code::not_ready},
        Damage{"ZeroSectorsPerCluster", [](std::string& b) { b[13] = 0; }, critical_code::not_ready},
        Damage{"NotABootSector", [](std::string& b) { b.replace(0, 62, 62, '\x42'); }, critical_code::not_ready},
        Damage{"ChainLoops", [](std::string& b) { setFat12(b, 5, 3); }, critical_code::sector_not_found},
        Damage{"ChainLeavesTheDisk", [](std::string& b) { setFat12(b, 5, 0xF00); }, critical_code::sector_not_found},
        Damage{"FileLongerThanItsChain",
               [](std::string& b) {
                 // The size of A.BIN in the root (at 19 * 512) made 3 MB.
                 b[19 * 512 + 28 + 2] = 0x30;
               },
               critical_code::sector_not_found},
        Damage{"TablesDiffer", [](std::string& b) { b[512 + 9 * 512 + 100] = 0x12; }, critical_code::general_failure}),
    [](const auto& damage) { return std::string(damage.param.name); });

// Damage found while a file is being written: what the file staged never
// reaches the image, neither at its close nor when DK lets the image go.
TEST_F(DiskImage, DamageFoundWhileAFileIsWrittenKeepsItsWritesOffTheImage) {
  makeImage();
  work.write("a.bin", randomBytes(5000, 5));
  mcopyIn(work / "a.bin", "A.BIN");  // clusters 2-11
  std::string bytes = fileBytes(image());
  setFat12(bytes, 5, 3);
  std::ofstream(image(), std::ios::binary | std::ios::trunc) << bytes;
  mount();
  critical.otherwise = CriticalAnswer::fail;
  auto handle = os->create("A:\\NEW.TXT", 0);
  ASSERT_TRUE(handle.ok());
  std::vector<std::uint8_t> text(3000, 'n');
  ASSERT_TRUE(os->write(handle.value, text).ok());
  EXPECT_FALSE(readFile(*os, "A:\\A.BIN").ok());  // the chain loops
  (void)os->close(handle.value);
  os.reset();
  EXPECT_TRUE(fileBytes(image()) == bytes) << "the image was changed";
}

TEST(DiskImageDriveMap, ImageLinesOfTheDrivesFile) {
  DriveMap map = DriveMap::parse(
      "A: image ~/floppy.img\nA: removable\nE: image /srv/hd.img partition 2\nF: image /x.img partition 7\n"
      "G: image relative.img\n",
      "", "/home/u");
  ASSERT_NE(map.at(0), nullptr);
  EXPECT_EQ(map.at(0)->image_path, "/home/u/floppy.img");
  EXPECT_EQ(map.at(0)->partition, 0);
  EXPECT_EQ(map.at(0)->kind, OsServices::DriveKind::removable);
  ASSERT_NE(map.at(4), nullptr);
  EXPECT_EQ(map.at(4)->image_path, "/srv/hd.img");
  EXPECT_EQ(map.at(4)->partition, 2);
  EXPECT_EQ(map.at(5), nullptr);
  EXPECT_EQ(map.at(6), nullptr);
  ASSERT_EQ(map.problems().size(), 2u);
  EXPECT_EQ(map.problems()[0].line, 4);
  EXPECT_EQ(map.problems()[1].line, 5);
  // Nothing on the host belongs to an image drive.
  EXPECT_EQ(map.driveOfHostPath("/srv/hd.img")->drive, 2);
}

}  // namespace
}  // namespace dk::testing

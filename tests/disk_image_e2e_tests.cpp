// DK in a terminal with a 1.44 MB floppy image as A:: the panel lists what
// mcopy put in, and the directory tree file lands in the image's root,
// where fsck.fat and mdir find it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using test::TmuxSession;

std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

TEST(DiskImageInTerminal, AFloppyImageAsAIsListedAndGetsItsTreeFile) {
  if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
    GTEST_SKIP() << "dosfstools and mtools are needed";
  testing::TempDirectory home;
  testing::TempDirectory work;
  const std::string image = work / "floppy.img";
  ASSERT_EQ(std::system(("mkfs.fat -C -F 12 -n FLOPPY '" + image + "' 1440 >/dev/null").c_str()), 0);
  work.write("readme.txt", "read me\r\n");
  const std::string mtools = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 ";
  ASSERT_EQ(std::system((mtools + "mcopy -i '" + image + "' '" + (work / "readme.txt") + "' ::README.TXT").c_str()), 0);
  // Enough directories for the tree to be kept in a file.
  ASSERT_EQ(std::system((mtools + "mmd -i '" + image + "' ::GAMES ::GAMES/CHESS ::TOOLS ::TOOLS/OLD ::WORK").c_str()), 0);
  home.write("config/dk/drives", "A: image " + image + "\n");

  TmuxSession dk({DK_BINARY}, {.columns = 80,
                               .rows = 25,
                               .environment = {{"HOME", home.path()},
                                               {"XDG_CONFIG_HOME", home / "config"},
                                               {"XDG_CACHE_HOME", home / "cache"},
                                               {"DK", home.path()},
                                               {"DK_DRIVES", "D=" + work.path()}},
                               .working_directory = work.path()});
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("floppy   img"));
  dk.sendKeys({"M-F1"});
  ASSERT_TRUE(dk.waitForText("Choose left drive"));
  dk.sendText("a");
  ASSERT_TRUE(dk.waitForText(" A:\\ "));
  EXPECT_TRUE(dk.waitForText("readme   txt")) << dk.capture().rowText(3);
  EXPECT_TRUE(dk.waitForText("GAMES")) << [&] {
    std::string all;
    for (int r = 0; r < 25; ++r) all += dk.capture().rowText(r) + "\n";
    return all;
  }();

  if (!dk.waitForText("A:\\>", std::chrono::milliseconds(300))) dk.sendKeys({"Tab"});
  ASSERT_TRUE(dk.waitForText("A:\\>"));
  dk.sendKeys({"M-F10"});
  ASSERT_TRUE(dk.waitForText("Choose Directory"));
  ASSERT_TRUE(dk.waitForText("└── WORK")) << [&] {
    std::string all;
    for (int r = 0; r < 25; ++r) all += dk.capture().rowText(r) + "\n";
    return all;
  }();
  dk.sendKeys({"Escape"});
  ASSERT_TRUE(dk.waitForTextGone("Choose Directory"));
  dk.sendKeys({"F10"});
  ASSERT_TRUE(dk.waitForText("Do you want to quit"));
  dk.sendKeys({"Enter"});
  EXPECT_EQ(dk.waitForExit(), 0);

  const std::string fsck = output("fsck.fat -n '" + image + "'; echo status=$?");
  EXPECT_NE(fsck.find("status=0"), std::string::npos) << fsck;
  const std::string listing = output(mtools + "mdir -a -i '" + image + "' ::");
  EXPECT_NE(listing.find("TREEINFO NCD"), std::string::npos) << listing;
  EXPECT_NE(listing.find("README   TXT         9"), std::string::npos) << listing;
}

}  // namespace
}  // namespace dk

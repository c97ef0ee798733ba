// DK in a terminal with a 1.44 MB floppy image as A:: the panel lists what
// mcopy put in, F5 copies files into it, and the directory tree file lands
// in the image's root, where fsck.fat and mdir find it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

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

const std::string mtools = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 ";

class DiskImageInTerminal : public test::DkTerminalTest {
 protected:
  void SetUp() override {
    if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
      GTEST_SKIP() << "dosfstools and mtools are needed";
    ASSERT_EQ(std::system(("mkfs.fat -C -F 12 -n FLOPPY '" + image + "' 1440 >/dev/null").c_str()), 0);
    home.write("config/dk/drives", "A: image " + image + "\n");
  }
  void start() {
    launch(options({{"DK_DRIVES", "D=" + work.path()}}));
    ASSERT_TRUE(dk->waitForText("Quit"));
  }
  // Alt-F1 or Alt-F2 and the letter; then the panel of `active` is made the current one.
  void chooseDrive(const char* key, const char* letter, const std::string& active) {
    dk->sendKeys({key});
    ASSERT_TRUE(dk->waitForText("drive"));
    dk->sendText(letter);
    ASSERT_TRUE(dk->waitForText(" A:\\ "));
    if (!dk->waitForText(active + ":\\>", std::chrono::milliseconds(300))) dk->sendKeys({"Tab"});
    ASSERT_TRUE(dk->waitForText(active + ":\\>"));
  }
  void expectClean() {
    const std::string fsck = output("fsck.fat -n '" + image + "'; echo status=$?");
    EXPECT_NE(fsck.find("status=0"), std::string::npos) << fsck;
  }

  const std::string image = home / "floppy.img";
};

TEST_F(DiskImageInTerminal, AFloppyImageAsAIsListedAndGetsItsTreeFile) {
  home.write("readme.txt", "read me\r\n");
  ASSERT_EQ(std::system((mtools + "mcopy -i '" + image + "' '" + (home / "readme.txt") + "' ::README.TXT").c_str()), 0);
  // Enough directories for the tree to be kept in a file.
  ASSERT_EQ(std::system((mtools + "mmd -i '" + image + "' ::GAMES ::GAMES/CHESS ::TOOLS ::TOOLS/OLD ::WORK").c_str()), 0);
  start();
  chooseDrive("M-F1", "a", "A");
  EXPECT_TRUE(dk->waitForText("readme   txt")) << screen();
  EXPECT_TRUE(dk->waitForText("GAMES")) << screen();

  dk->sendKeys({"M-F10"});
  ASSERT_TRUE(dk->waitForText("Choose Directory"));
  ASSERT_TRUE(dk->waitForText("└── WORK")) << screen();
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Choose Directory"));
  quit();

  expectClean();
  const std::string listing = output(mtools + "mdir -a -i '" + image + "' ::");
  EXPECT_NE(listing.find("TREEINFO NCD"), std::string::npos) << listing;
  EXPECT_NE(listing.find("README   TXT         9"), std::string::npos) << listing;
}

// F5 of three files from a host drive to the image in the other panel: the
// files are in the image, as mdir and fsck.fat see it.
TEST_F(DiskImageInTerminal, F5CopiesThreeFilesIntoTheImage) {
  work.write("one.txt", "one");
  work.write("three.txt", "three");
  work.write("two.txt", std::string(3000, 'w'));
  start();
  ASSERT_TRUE(dk->waitForText("three    txt"));
  chooseDrive("M-F1", "a", "D");
  dk->sendKeys({"IC", "IC", "IC"});
  ASSERT_TRUE(dk->waitForText("in 3 selected files")) << screen();
  dk->sendKeys({"F5"});
  ASSERT_TRUE(dk->waitForText("Copy 3 files to"));
  ASSERT_TRUE(dk->waitForText("A:\\   "));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("selected file")) << screen();
  quit();

  expectClean();
  const std::string listing = output(mtools + "mdir -i '" + image + "' ::");
  for (const char* line : {"ONE      TXT         3", "THREE    TXT         5", "TWO      TXT      3000"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  EXPECT_EQ(output(mtools + "mtype -i '" + image + "' ::THREE.TXT"), "three");
}

}  // namespace
}  // namespace dk

// DK in a terminal with a 1.44 MB floppy image as A:: the panel lists what
// mcopy put in, F5 copies files into it, the directory tree file lands in
// the image's root, Ctrl-F4 labels it, a full image asks before it gives up
// and F8 frees a tree's clusters, as fsck.fat, mdir and fatlabel see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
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
  // The clusters in use, as fsck.fat counts them ("N files, USED/TOTAL clusters").
  int usedClusters() {
    const std::string fsck = output("fsck.fat -n '" + image + "'");
    std::smatch match;
    if (!std::regex_search(fsck, match, std::regex(R"( files, (\d+)/\d+ clusters)"))) return -1;
    return std::stoi(match[1].str());
  }
  void mcopyIn(const std::string& hostFile, const std::string& target) {
    ASSERT_EQ(std::system((mtools + "mcopy -i '" + image + "' '" + hostFile + "' ::" + target).c_str()), 0);
  }
  // DK started, F5 on the host directory TREE (the only entry of the right
  // panel), to the image in the left one.
  void copyTreeToTheImage() {
    start();
    chooseDrive("M-F1", "a", "D");
    ASSERT_TRUE(dk->waitForText("TREE")) << screen();
    dk->sendKeys({"F5"});
    ASSERT_TRUE(dk->waitForText("Copy \"TREE\" to")) << screen();
    ASSERT_TRUE(dk->waitForText("A:\\   "));
    dk->sendKeys({"Enter"});
  }
  // Whether the left panel (columns 0-39) shows `text` on one of its rows.
  bool leftPanelShows(std::string_view text, bool wanted = true) {
    auto shows = [&](const test::Screen& screen) {
      for (int row = 1; row < 22; ++row)
        if (screen.rowText(row).substr(0, 40).find(text) != std::string::npos) return true;
      return false;
    };
    return shows(dk->waitForScreen([&](const test::Screen& screen) { return shows(screen) == wanted; })) == wanted;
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
  ASSERT_TRUE(leftPanelShows("three    txt", false));
  dk->sendKeys({"IC", "IC", "IC"});
  ASSERT_TRUE(dk->waitForText("in 3 selected files")) << screen();
  dk->sendKeys({"F5"});
  ASSERT_TRUE(dk->waitForText("Copy 3 files to"));
  ASSERT_TRUE(dk->waitForText("A:\\   "));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("selected file")) << screen();
  // Alt-F1 A: again: the panel reads the image and lists the three files.
  chooseDrive("M-F1", "a", "D");
  for (const char* name : {"one      txt", "three    txt", "two      txt"})
    EXPECT_TRUE(leftPanelShows(name)) << name << "\n" << screen();
  quit();

  expectClean();
  const std::string listing = output(mtools + "mdir -i '" + image + "' ::");
  for (const char* line : {"ONE      TXT         3", "THREE    TXT         5", "TWO      TXT      3000"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  EXPECT_EQ(output(mtools + "mtype -i '" + image + "' ::THREE.TXT"), "three");
}

// F5 of a host directory to the image: the tree is in the image with the
// files' sizes, times and attributes, as fsck.fat and mdir see it.
TEST_F(DiskImageInTerminal, F5CopiesATreeIntoTheImage) {
  for (int i = 0; i < 30; ++i)
    work.write("tree/f" + std::to_string(i) + ".txt", std::string(static_cast<std::size_t>(i * 211 % 1800), 'x'));
  work.write("tree/deep/inner.txt", "inner");
  work.write("tree/locked.txt", "locked");
  ASSERT_EQ(std::system(("touch -d '2024-06-01 10:20:30' '" + (work / "tree/f4.txt") + "'").c_str()), 0);
  ASSERT_EQ(std::system(("chmod 444 '" + (work / "tree/locked.txt") + "'").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(copyTreeToTheImage());
  chooseDrive("M-F1", "a", "D");
  ASSERT_TRUE(leftPanelShows("TREE")) << screen();
  quit();

  expectClean();
  const std::string listing = output(mtools + "mdir -/ -a -i '" + image + "' ::");
  for (int i = 0; i < 30; ++i) {
    const std::string name = "F" + std::to_string(i);
    const std::string size = std::to_string(i * 211 % 1800);
    const std::string line = name + std::string(9 - name.size(), ' ') + "TXT" + std::string(10 - size.size(), ' ') + size;
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  }
  EXPECT_NE(listing.find("F4       TXT       844 2024-06-01  10:20"), std::string::npos) << listing;
  EXPECT_NE(listing.find("INNER    TXT         5"), std::string::npos) << listing;
  EXPECT_NE(listing.find("LOCKED   TXT         6"), std::string::npos) << listing;
  EXPECT_EQ(output(mtools + "mtype -i '" + image + "' ::TREE/DEEP/INNER.TXT"), "inner");
  // The attribute letters mattrib shows before the name.
  auto attributes = [&](const std::string& file) {
    const std::string shown = output(mtools + "mattrib -i '" + image + "' ::" + file);
    std::string letters;
    for (char c : shown.substr(0, shown.find("::")))
      if (c != ' ') letters += c;
    return letters;
  };
  EXPECT_EQ(attributes("TREE/LOCKED.TXT"), "AR");
  EXPECT_EQ(attributes("TREE/F9.TXT"), "A");
}

// A tree whose files fill the floppy in the middle: the files that fit are
// in, the question comes for the first that does not, and Abort leaves no
// part of it behind.
TEST_F(DiskImageInTerminal, ATreeThatFillsTheImageAsksForTheFileThatDoesNotFit) {
  home.write("fill.bin", std::string(1400000, 'f'));
  mcopyIn(home / "fill.bin", "FILL.BIN");
  const int used = usedClusters();
  ASSERT_GT(used, 2700);
  for (int i = 0; i < 10; ++i) work.write("tree/f" + std::to_string(i) + ".bin", std::string(10000, 'b'));
  ASSERT_NO_FATAL_FAILURE(copyTreeToTheImage());
  ASSERT_TRUE(dk->waitForText("There isn't enough room to copy")) << screen();
  dk->sendKeys({"Enter"});  // Abort
  ASSERT_TRUE(dk->waitForTextGone("There isn't enough room to copy")) << screen();
  quit();

  expectClean();
  const std::string listing = output(mtools + "mdir -b -i '" + image + "' ::TREE");
  const auto copied = std::count(listing.begin(), listing.end(), '\n');
  EXPECT_GT(copied, 0) << listing;
  EXPECT_LT(copied, 10) << listing;
  // TREE's cluster and twenty for each file copied, nothing for the one that did not fit.
  EXPECT_EQ(usedClusters(), used + 1 + 20 * static_cast<int>(copied)) << listing;
}

// Ctrl-F4 on the image drive writes the label into the image, where
// fatlabel finds it.
TEST_F(DiskImageInTerminal, CtrlF4LabelsTheImage) {
  start();
  chooseDrive("M-F1", "a", "A");
  dk->sendKeys({"C-F4"});
  ASSERT_TRUE(dk->waitForText("Change volume label \"FLOPPY\" to")) << screen();
  ASSERT_TRUE(type("games 2"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForTextGone("Volume Label"));
  dk->sendKeys({"C-F4"});
  ASSERT_TRUE(dk->waitForText("Change volume label \"GAMES2\" to")) << screen();
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("Volume Label"));
  quit();

  EXPECT_EQ(output("fatlabel '" + image + "'"), "GAMES2\n");
  expectClean();
}

// A copy that does not fit the floppy asks what to do; Abort leaves no
// part of the file behind and the image as clean as it was.
TEST_F(DiskImageInTerminal, AFullImageAsksAndAbortLeavesItClean) {
  home.write("fill.bin", std::string(1400000, 'f'));
  mcopyIn(home / "fill.bin", "FILL.BIN");
  const int used = usedClusters();
  ASSERT_GT(used, 2700);
  work.write("big.bin", std::string(200000, 'b'));
  start();
  chooseDrive("M-F1", "a", "D");
  dk->sendKeys({"F5"});
  ASSERT_TRUE(dk->waitForText("Copy \"big.bin\" to")) << screen();
  ASSERT_TRUE(dk->waitForText("A:\\   "));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("There isn't enough room to copy")) << screen();
  EXPECT_TRUE(dk->waitForText("Continue"));
  dk->sendKeys({"Enter"});  // Abort
  ASSERT_TRUE(dk->waitForTextGone("There isn't enough room to copy")) << screen();
  EXPECT_TRUE(leftPanelShows("big      bin", false)) << screen();
  quit();

  expectClean();
  EXPECT_EQ(usedClusters(), used);
  EXPECT_EQ(output(mtools + "mdir -b -i '" + image + "' ::"), "::/FILL.BIN\n");
}

// F8 on a directory tree in the image removes it, and exactly its clusters
// are free again.
TEST_F(DiskImageInTerminal, F8DeletesATreeAndFreesExactlyItsClusters) {
  home.write("a.txt", std::string(5000, 'a'));
  home.write("b.txt", std::string(700, 'b'));
  mcopyIn(home / "b.txt", "KEEP.TXT");
  const int used = usedClusters();
  ASSERT_EQ(std::system((mtools + "mmd -i '" + image + "' ::TREE ::TREE/SUB ::TREE/SUB/DEEP").c_str()), 0);
  for (int i = 0; i < 20; ++i) mcopyIn(home / (i % 2 == 0 ? "a.txt" : "b.txt"), "TREE/SUB/F" + std::to_string(i) + ".TXT");
  mcopyIn(home / "a.txt", "TREE/SUB/DEEP/IN.TXT");
  mcopyIn(home / "b.txt", "TREE/TOP.TXT");
  ASSERT_GT(usedClusters(), used + 100);
  start();
  chooseDrive("M-F1", "a", "A");
  dk->sendKeys({"End"});  // the image lists its entries in directory order
  ASSERT_TRUE(dk->waitForText("TREE         ►SUB-DIR◄")) << screen();
  dk->sendKeys({"F8"});
  ASSERT_TRUE(dk->waitForText("Do you wish to delete the directory"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("The following subdirectory is not empty."));
  ASSERT_TRUE(dk->waitForText("All"));
  dk->sendText("a");  // All: the directories inside are not asked about
  ASSERT_TRUE(leftPanelShows("TREE", false)) << screen();
  EXPECT_TRUE(leftPanelShows("keep     txt")) << screen();
  quit();

  expectClean();
  const std::string listing = output(mtools + "mdir -b -i '" + image + "' ::");
  EXPECT_EQ(listing.find("TREE"), std::string::npos) << listing;
  // A tree file DK kept in the root holds clusters of its own.
  const int tree_file = listing.find("TREEINFO.NCD") == std::string::npos ? 0 : [&] {
    const std::string size = output(mtools + "mdir -a -i '" + image + "' ::TREEINFO.NCD");
    std::smatch match;
    return std::regex_search(size, match, std::regex(R"(TREEINFO NCD +(\d+))")) ? (std::stoi(match[1].str()) + 511) / 512
                                                                                  : -1000;
  }();
  EXPECT_EQ(usedClusters(), used + tree_file) << listing;
}

}  // namespace
}  // namespace dk

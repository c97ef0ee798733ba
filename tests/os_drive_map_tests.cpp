// The drives file and DK_DRIVES: letters, host directories, kinds and labels,
// and the lines that are left out with their reasons.
#include <gtest/gtest.h>

#include "dk/platform/host/os_drive_map.h"

namespace dk {
namespace {

TEST(DriveMapTest, FileAndEnvironmentMapLettersWithKindsAndLabels) {
  auto map = DriveMap::parse(
      "# my drives\nD: /srv/data\nD: label DATA\nA: /media/usb/\nA: removable\nE: label ORPHAN\n",
      "F=~/docs; A=/mnt/stick ;C=", "/home/u");
  ASSERT_NE(map.at(3), nullptr);
  EXPECT_EQ(map.at(3)->host_root, "/srv/data");
  EXPECT_EQ(map.at(3)->label, "DATA");
  ASSERT_NE(map.at(0), nullptr);
  EXPECT_EQ(map.at(0)->host_root, "/mnt/stick");  // the environment wins
  EXPECT_EQ(map.at(0)->kind, OsServices::DriveKind::removable);
  EXPECT_EQ(map.at(5)->host_root, "/home/u/docs");
  EXPECT_EQ(map.at(2), nullptr);  // "C=" removed the default
  EXPECT_EQ(map.at(4), nullptr);  // a label without a directory is no drive
  auto place = map.driveOfHostPath("/srv/data/x/y");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->drive, 3);
  EXPECT_EQ(place->below, "x/y");
  EXPECT_EQ(DriveMap::withLabel("D: /srv\nD: label OLD\n", 3, "NEW"), "D: /srv\nD: label NEW\n");
  EXPECT_EQ(DriveMap().at(2)->host_root, "/");
}

// Lines of the drives file that cannot be used are left out, each kept with
// its number and what is wrong; the lines around them still count.
TEST(DriveMapTest, InvalidLinesAreLeftOutAndReported) {
  struct Case {
    const char* line;
    const char* what;  // "" = a valid line
  };
  const Case cases[] = {
      {"D: /srv/data", ""},
      {"   # only a comment", ""},
      {"", ""},
      {"D: floppy", "\"floppy\" is not a host directory, a kind or a label"},
      {"E: srv/data", "\"srv/data\" is not a host directory, a kind or a label"},
      {"F:", "nothing after \"F:\""},
      {"G /srv/g", "not a drive letter or a device name with a colon"},
      {"1: /srv/one", "not a drive letter or a device name with a colon"},
      {"just words", "not a drive letter or a device name with a colon"},
      {"NUL: /dev/null", "\"NUL\" is not a drive letter or a device that can be mapped"},
      {"LPT9: /dev/lp9", "\"LPT9\" is not a drive letter or a device that can be mapped"},
      {"PRN:", "nothing after \"PRN:\""},
      {"COM2: |", "no command after \"|\""},
      {"LPT2: printout.txt", "\"printout.txt\" is not a host file or \"|\" and a command"},
      {"A: removable", ""},
      {"A: /media/usb", ""},
      {"PRN: | lpr", ""},
  };
  std::string text;
  std::vector<DriveMap::LineProblem> expected;
  int number = 0;
  for (const Case& c : cases) {
    text += std::string(c.line) + "\n";
    ++number;
    if (*c.what != 0) expected.push_back({number, c.what});
  }
  const DriveMap map = DriveMap::parse(text, "", "/home/u");
  EXPECT_EQ(map.problems(), expected);
  ASSERT_NE(map.at(3), nullptr);
  EXPECT_EQ(map.at(3)->host_root, "/srv/data");  // the valid lines still count
  ASSERT_NE(map.at(0), nullptr);
  EXPECT_EQ(map.at(0)->kind, OsServices::DriveKind::removable);
  ASSERT_NE(map.device("PRN"), nullptr);
  EXPECT_EQ(map.device("PRN")->command, "lpr");
  for (DriveNumber d : {DriveNumber{4}, DriveNumber{5}, DriveNumber{6}}) EXPECT_EQ(map.at(d), nullptr) << d;  // E:, F:, G: are no drives
  EXPECT_TRUE(DriveMap::parse("D: /srv\n\n# nothing else\n", "", "/home/u").problems().empty());
}

// Pairs of DK_DRIVES that cannot be used are left out and reported by their
// number among the pairs; empty pairs (";;", a trailing ";") are no pairs.
TEST(DriveMapTest, InvalidEnvironmentPairsAreLeftOutAndReported) {
  const DriveMap map = DriveMap::parse("", "D=/srv/d;;nothing; 1=/x ;E=relative/path;F=~/f;", "/home/u");
  const std::vector<DriveMap::LineProblem> expected{
      {2, "\"nothing\" is not a drive letter, \"=\" and a directory", true},
      {3, "\"1\" is not a drive letter", true},
      {4, "\"relative/path\" is not a host directory", true},
  };
  EXPECT_EQ(map.problems(), expected);
  ASSERT_NE(map.at(3), nullptr);
  EXPECT_EQ(map.at(3)->host_root, "/srv/d");
  ASSERT_NE(map.at(5), nullptr);
  EXPECT_EQ(map.at(5)->host_root, "/home/u/f");
  EXPECT_EQ(map.at(4), nullptr);
}

}  // namespace
}  // namespace dk

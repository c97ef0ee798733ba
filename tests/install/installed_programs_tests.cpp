// The programs as installed: from the DESTDIR install tree and from the
// unpacked Debian package, run away from the build tree with an empty home.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "novipar_test_support.h"
#include "tmux_harness.h"

namespace fs = std::filesystem;

namespace {

// Both installed trees and package.deb are looked up under this one directory. INSTALL_STAGE has
// to be defined when the tests are compiled.
const fs::path stage = INSTALL_STAGE;

using novipar_test::FixtureMachine;
using novipar_test::runProgram;
using novipar_test::TempDir;

// Looks one level deep and gives plain file names, subdirectories included. A directory that does
// not exist makes the iterator throw, which fails the test. The set makes comparisons independent
// of the order in which the file system lists entries.
std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

// The two installed trees: the DESTDIR install and the unpacked package.
class Installed : public ::testing::TestWithParam<const char*> {
 protected:
  [[nodiscard]] fs::path root() const { return stage / GetParam() / "usr"; }
  [[nodiscard]] std::string program(const char* name) const { return (root() / "bin" / name).string(); }
};

// Each value is a directory name under the stage as well as a test parameter, so every TEST_P here
// runs once per tree: "destdir" gives stage/destdir/usr.
INSTANTIATE_TEST_SUITE_P(Trees, Installed, ::testing::Values("destdir", "unpacked"));

TEST_P(Installed, HoldsTheProgramsDataManualPagesAndDocumentation) {
  // Compared as a whole set, so an extra or missing program fails. The data directory of dk is
  // only checked for the names below and may hold more.
  EXPECT_EQ(namesIn(root() / "bin"), (std::set<std::string>{"dk", "novipar", "zolta"}));
  EXPECT_TRUE(namesIn(root() / "share/dk").contains("DK.HLP"));
  EXPECT_TRUE(namesIn(root() / "share/dk").contains("DK.MNU"));
  EXPECT_TRUE(namesIn(root() / "share/dk").contains("DK.EXT"));
  EXPECT_EQ(namesIn(root() / "share/novipar"), (std::set<std::string>{"example.map", "novipar.sh"}));
  for (const char* page : {"dk.1", "novipar.1", "zolta.1"})
    EXPECT_TRUE(fs::is_regular_file(root() / "share/man/man1" / page)) << page;
  EXPECT_TRUE(fs::is_regular_file(root() / "share/doc/dravik-toolkit/README.md"));
}

// A home directory that holds nothing, and no home at all.
TEST_P(Installed, DkShowsItsPanelsAndTheHelpFromTheInstalledHelpFile) {
  TempDir emptyHome;
  for (const std::string& home : {emptyHome.path().string(), std::string()}) {
    SCOPED_TRACE("HOME=" + home);
    TempDir work;
    std::ofstream(work.path() / "notes.txt") << "x";
    // Taken before dk starts, to be compared with the same directory after it has exited.
    const auto dataFiles = namesIn(root() / "share/dk");
    dk::test::TmuxSession dk({program("dk")}, {.environment = {{"HOME", home},
                                                               {"XDG_CONFIG_HOME", ""},
                                                               {"XDG_CACHE_HOME", ""},
                                                               {"DK", ""},
                                                               {"DK_DRIVES", ""}},
                                                .working_directory = work.path().string()});
    ASSERT_TRUE(dk.started());
    // Keys are sent only once the key bar is on the screen. The waits that a later key depends on
    // are ASSERTs, since going on from the wrong screen would only give misleading failures.
    ASSERT_TRUE(dk.waitForText("1Help   2Menu"));
    // The panel pads the name to eight columns and puts a blank before the extension: "notes" and
    // four spaces, then "txt".
    EXPECT_TRUE(dk.waitForText("notes    txt"));
    dk.sendKeys({"F1"});
    ASSERT_TRUE(dk.waitForText("The Dravik Commander, Version 4.0"));
    EXPECT_TRUE(dk.waitForText("The panels"));
    dk.sendKeys({"Escape"});
    // The help has to be gone before F10 is sent, so that the key reaches the panels and not the
    // help window.
    ASSERT_TRUE(dk.waitForTextGone("The panels"));
    dk.sendKeys({"F10"});
    ASSERT_TRUE(dk.waitForText("Do you want to quit the Dravik Commander?"));
    dk.sendKeys({"Enter"});
    EXPECT_EQ(dk.waitForExit(), 0);
    // An installed DK writes nothing beside itself, into its data directory or
    // into the directory it ran in.
    EXPECT_EQ(namesIn(root() / "bin"), (std::set<std::string>{"dk", "novipar", "zolta"}));
    EXPECT_EQ(namesIn(root() / "share/dk"), dataFiles);
    EXPECT_EQ(namesIn(work.path()), std::set<std::string>{"notes.txt"});
  }
}

// Without a menu of its own in the home directory, the installed one.
TEST_P(Installed, DkShowsTheInstalledUserMenu) {
  TempDir home;
  TempDir work;
  dk::test::TmuxSession dk({program("dk")}, {.environment = {{"HOME", home.path().string()},
                                                             {"XDG_CONFIG_HOME", ""},
                                                             {"DK", ""},
                                                             {"DK_DRIVES", ""}},
                                              .working_directory = work.path().string()});
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("1Help   2Menu"));
  dk.sendKeys({"F2"});
  ASSERT_TRUE(dk.waitForText(" User Menu "));
  EXPECT_TRUE(dk.waitForText("View the file in a pager"));
  dk.sendKeys({"Escape"});
  ASSERT_TRUE(dk.waitForTextGone(" User Menu "));
  EXPECT_TRUE(dk::test::quitDk(dk));
}

TEST_P(Installed, DkPrintsItsVersionAndUsage) {
  const auto version = runProgram({program("dk"), "--version"});
  EXPECT_EQ(version.code, 0);
  // The version line is compared exactly, newline included, while of the usage only the first line
  // is fixed.
  EXPECT_EQ(version.out, "dk (The Dravik Commander) 4.0\n");
  const auto usage = runProgram({program("dk"), "--help"});
  EXPECT_EQ(usage.code, 0);
  EXPECT_TRUE(usage.out.starts_with("Usage: dk [COMMAND]\n")) << usage.out;
}

TEST_P(Installed, NoviparListsAMachineAndMatchesTheExampleMap) {
  FixtureMachine machine;
  // These numbers come back in the output checked below: vendor and device as [8086] and [1229],
  // bus, device and function as 0/3/0.
  machine.add({.bus = 0, .device = 3, .function = 0, .vendorId = 0x8086, .deviceId = 0x1229, .baseClass = 2});
  TempDir files;
  const std::string map = (root() / "share/novipar/example.map").string();
  const auto listed = runProgram({program("novipar"), "-v", map},
                                 {{"NOVIPAR_PCI_ROOT", machine.root().string()},
                                  {"NOVIPAR_ENV_FILE", (files / "pci.env").string()}});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find("Found Intel [8086], EtherExpress PRO/100 [1229], 0/3/0"), std::string::npos) << listed.out;
  // The name e100 is expected from the installed example map, so changing its entry for 8086/1229
  // breaks this check and the shell one below.
  EXPECT_NE(novipar_test::readFile(files / "pci.env").find("PCI0='e100'"), std::string::npos);

  // The installed shell function brings the value into the calling shell.
  const auto sourced = runProgram({"/bin/sh", "-c", ". \"$0\"; novipar \"$1\" >/dev/null; echo \"$PCI0\"",
                                   (root() / "share/novipar/novipar.sh").string(), map},
                                  {{"PATH", (root() / "bin").string() + ":/usr/bin:/bin"},
                                   {"NOVIPAR_PCI_ROOT", machine.root().string()}});
  // The script file is passed as $0 and the map as $1. The function's own output is discarded, so
  // only the echo of PCI0 remains, and the tree's bin comes first in PATH so that its novipar is
  // the one found.
  EXPECT_EQ(sourced.out, "e100\n") << sourced.err;
}

TEST_P(Installed, ZoltaTellsByItsExitCode) {
  TempDir files;
  const std::string file = (files / "data.bin").string();
  novipar_test::writeFile(file, "a Serial port");
  // The exit code is 1 when the text is found and 0 when it is not, the reverse of grep. "serial"
  // matches "Serial", so case is ignored.
  EXPECT_EQ(runProgram({program("zolta"), "serial", file}).code, 1);
  EXPECT_EQ(runProgram({program("zolta"), "parallel", file}).code, 0);
  const auto usage = runProgram({program("zolta")});
  EXPECT_EQ(usage.code, 0);
  EXPECT_FALSE(usage.out.empty());
}

// The packages that hold the shared libraries a program needs (libvterm's
// run-time library when DK uses it). ldd shows the dynamic loader by its
// path alone, the others as "name => path".
std::set<std::string> packagesNeededBy(const std::string& binary) {
  // readelf names only the libraries the binary itself asks for, and ldd gives their paths. dpkg
  // may have recorded a path with or without /usr, so both forms are tried. The owner is cut at
  // the first colon or comma: "libc6:amd64: /lib/..." becomes "libc6". A library without an owner
  // stays as "unowned ..." and so fails the check against Depends.
  const auto found = runProgram({"/bin/sh", "-c",
      "for lib in $(readelf -d \"$0\" | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p'); do"
      "  path=$(ldd \"$0\" | awk -v l=\"$lib\" '$1==l {print $3; exit} {n=split($1,a,\"/\"); if (a[n]==l) {print $1; exit}}');"
      "  owner=$(dpkg -S \"$path\" 2>/dev/null || dpkg -S \"/usr$path\" 2>/dev/null ||"
      "          dpkg -S \"${path#/usr}\" 2>/dev/null || echo \"unowned $lib\");"
      "  echo \"${owner%%[:,]*}\";"
      "done", binary});
  const auto lines = novipar_test::lines(found.out);
  // Several libraries can belong to one package, as libc and libm do to libc6; the set keeps one
  // of each.
  return {lines.begin(), lines.end()};
}

TEST(Package, DependsOnTheRunTimeLibrariesOfItsPrograms) {
  const std::string package = (stage / "package.deb").string();
  const auto depends = runProgram({"/usr/bin/dpkg-deb", "-f", package, "Depends"});
  ASSERT_EQ(depends.code, 0) << depends.err;
  std::set<std::string> needed;
  for (const char* name : {"dk", "novipar", "zolta"}) needed.merge(packagesNeededBy((stage / "unpacked/usr/bin" / name).string()));
  // Guards the loop below, which would pass without checking anything if the script had found no
  // packages.
  EXPECT_TRUE(needed.contains("libc6") && needed.contains("libstdc++6"));
  // The blank after the name stops "libc6" from matching "libc6-dev", and relies on a version
  // following, as in "libc6 (>= 2.34)".
  for (const std::string& name : needed)
    EXPECT_NE(depends.out.find(name + " "), std::string::npos) << name << " missing from: " << depends.out;
  // Asked for more than one field, dpkg-deb puts the field name before each value; for Depends
  // alone it printed just the value.
  EXPECT_EQ(runProgram({"/usr/bin/dpkg-deb", "-f", package, "Package", "Version"}).out,
            "Package: dravik-toolkit\nVersion: 4.0\n");
}

}  // namespace

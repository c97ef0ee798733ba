// The programs as installed: from the DESTDIR install tree and from the
// unpacked Debian package, run away from the build tree with an empty home.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tmux_harness.h"

namespace fs = std::filesystem;

namespace {

const fs::path stage = INSTALL_STAGE;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "installed-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Outcome {
  int status = -1;
  std::string output;
};

// Runs a shell command line; its standard output and exit code.
Outcome run(const std::string& command) {
  Outcome result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) result.output.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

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

INSTANTIATE_TEST_SUITE_P(Trees, Installed, ::testing::Values("destdir", "unpacked"));

TEST_P(Installed, HoldsTheProgramsDataManualPagesAndDocumentation) {
  EXPECT_EQ(namesIn(root() / "bin"), (std::set<std::string>{"dk", "novipar", "zolta"}));
  EXPECT_TRUE(namesIn(root() / "share/dk").contains("DK.HLP"));
  EXPECT_EQ(namesIn(root() / "share/novipar"), (std::set<std::string>{"example.map", "novipar.sh"}));
  for (const char* page : {"dk.1", "novipar.1", "zolta.1"})
    EXPECT_TRUE(fs::is_regular_file(root() / "share/man/man1" / page)) << page;
  EXPECT_TRUE(fs::is_regular_file(root() / "share/doc/dravik-toolkit/README.md"));
}

TEST_P(Installed, DkShowsItsPanelsAndTheHelpFromTheInstalledHelpFile) {
  TempDir home;
  TempDir work;
  std::ofstream(work.path() / "notes.txt") << "x";
  dk::test::TmuxSession dk({program("dk")}, {.environment = {{"HOME", home.path().string()},
                                                             {"XDG_CONFIG_HOME", ""},
                                                             {"XDG_CACHE_HOME", ""},
                                                             {"DK", ""},
                                                             {"DK_DRIVES", ""}},
                                              .working_directory = work.path().string()});
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("1Help   2Menu"));
  EXPECT_TRUE(dk.waitForText("notes    txt"));
  dk.sendKeys({"F1"});
  ASSERT_TRUE(dk.waitForText("The Dravik Commander, Version 4.0"));
  EXPECT_TRUE(dk.waitForText("The panels"));
  dk.sendKeys({"Escape"});
  ASSERT_TRUE(dk.waitForTextGone("The panels"));
  dk.sendKeys({"F10"});
  ASSERT_TRUE(dk.waitForText("Do you want to quit the Dravik Commander?"));
  dk.sendKeys({"Enter"});
  EXPECT_EQ(dk.waitForExit(), 0);
  // An installed DK writes nothing beside itself or into its data directory.
  EXPECT_EQ(namesIn(root() / "bin"), (std::set<std::string>{"dk", "novipar", "zolta"}));
  EXPECT_EQ(namesIn(root() / "share/dk"), namesIn(stage / "destdir/usr/share/dk"));
  EXPECT_TRUE(namesIn(work.path()) == std::set<std::string>{"notes.txt"});
}

TEST_P(Installed, DkPrintsItsVersionAndUsage) {
  const Outcome version = run(quoted(program("dk")) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "dk (The Dravik Commander) 4.0\n");
  const Outcome usage = run(quoted(program("dk")) + " --help");
  EXPECT_EQ(usage.status, 0);
  EXPECT_TRUE(usage.output.starts_with("Usage: dk [COMMAND]\n")) << usage.output;
}

TEST_P(Installed, NoviparListsAMachineAndMatchesTheExampleMap) {
  TempDir machine;
  const fs::path function = machine.path() / "0000:00:03.0";
  fs::create_directories(function);
  std::array<char, 64> config{};
  config[0] = static_cast<char>(0x86);
  config[1] = static_cast<char>(0x80);
  config[2] = static_cast<char>(0x29);
  config[3] = static_cast<char>(0x12);
  config[0x0B] = 2;  // network controller
  std::ofstream(function / "config", std::ios::binary).write(config.data(), config.size());
  const fs::path environment = machine.path() / "pci.env";
  const Outcome listed = run("NOVIPAR_PCI_ROOT=" + quoted(machine.path().string()) + " NOVIPAR_ENV_FILE=" +
                         quoted(environment.string()) + " " + quoted(program("novipar")) + " -v " +
                         quoted((root() / "share/novipar/example.map").string()));
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("Found Intel [8086], EtherExpress PRO/100 [1229], 0/3/0"), std::string::npos)
      << listed.output;
  std::ifstream in(environment);
  std::string assignments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(assignments.find("PCI0='e100'"), std::string::npos) << assignments;

  // The installed shell function brings the value into the calling shell.
  const Outcome sourced = run("PATH=" + quoted((root() / "bin").string()) + ":/usr/bin:/bin NOVIPAR_PCI_ROOT=" +
                          quoted(machine.path().string()) + " sh -c '. \"$0\"; novipar \"$1\" >/dev/null; echo \"$PCI0\"' " +
                          quoted((root() / "share/novipar/novipar.sh").string()) + " " +
                          quoted((root() / "share/novipar/example.map").string()));
  EXPECT_EQ(sourced.output, "e100\n");
}

TEST_P(Installed, ZoltaTellsByItsExitCode) {
  TempDir files;
  const fs::path file = files.path() / "data.bin";
  std::ofstream(file) << "a Serial port";
  EXPECT_EQ(run(quoted(program("zolta")) + " serial " + quoted(file.string())).status, 1);
  EXPECT_EQ(run(quoted(program("zolta")) + " parallel " + quoted(file.string())).status, 0);
  const Outcome usage = run(quoted(program("zolta")));
  EXPECT_EQ(usage.status, 0);
  EXPECT_FALSE(usage.output.empty());
}

// The packages that hold the shared libraries a program needs (libvterm's
// run-time library when DK uses it), one a line.
std::set<std::string> packagesNeededBy(const std::string& binary) {
  const Outcome found = run(
      "for lib in $(readelf -d " + quoted(binary) + " | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p'); do"
      "  path=$(ldd " + quoted(binary) + " | awk -v l=\"$lib\" '$1==l {print $3}');"
      "  owner=$(dpkg -S \"$path\" 2>/dev/null || dpkg -S \"/usr$path\" 2>/dev/null || dpkg -S \"${path#/usr}\" 2>/dev/null || echo \"unowned $lib\");"
      "  echo \"${owner%%[:,]*}\";"
      "done");
  std::set<std::string> packages;
  std::size_t at = 0;
  for (std::size_t end; (end = found.output.find('\n', at)) != std::string::npos; at = end + 1)
    packages.insert(found.output.substr(at, end - at));
  return packages;
}

TEST(Package, DependsOnTheRunTimeLibrariesOfItsPrograms) {
  const std::string package = (stage / "package.deb").string();
  const Outcome depends = run("dpkg-deb -f " + quoted(package) + " Depends");
  ASSERT_EQ(depends.status, 0);
  std::set<std::string> needed;
  for (const char* name : {"dk", "novipar", "zolta"}) needed.merge(packagesNeededBy((stage / "unpacked/usr/bin" / name).string()));
  EXPECT_TRUE(needed.contains("libc6"));
  for (const std::string& name : needed)
    EXPECT_NE(depends.output.find(name + " "), std::string::npos) << name << " missing from: " << depends.output;
  const Outcome name = run("dpkg-deb -f " + quoted(package) + " Package Version");
  EXPECT_EQ(name.output, "Package: dravik-toolkit\nVersion: 4.0\n");
}

}  // namespace

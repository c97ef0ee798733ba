// The start-up on the host: the Linux file system as drives, DK= as a host
// or a DOS path, DK.INI and DK.EXT from real files.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dk/core/setup_file.h"
#include "dk/core/startup.h"
#include "dk/core/default_options.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_display.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// The image sum of the program on `os`, as the start-up takes it.
ImageSum imageSumOf(OsServices& os) {
  std::uint8_t happened = 0;
  DiskCall disk(os, happened);
  return computeImageSum(disk, programPath(os));
}


class HostStartupTest : public ::testing::Test {
 protected:
  // D: is the test area; the program file lies in the configuration directory.
  HostSettings settings(std::vector<std::string> environment) {
    HostSettings s = testing::HostMachine::settings(area, config);
    for (auto& v : environment) s.environment.push_back(std::move(v));
    return s;
  }
  std::string setupFile(std::uint8_t clock_option) {
    OptionsBlock o = defaultOptions();
    o.clock = clock_option;
    const SetupImage bytes = buildSetupImage(defaultPanelSettings(), defaultPanelSettings(), o);
    return {bytes.begin(), bytes.end()};
  }
  // Starts DK on the host machine up to the main loop.
  void start(std::vector<std::string> environment) {
    os = std::make_unique<HostOs>(settings(std::move(environment)));
    display = std::make_unique<SimDisplay>(clock, 50);
    program = std::make_unique<Program>(*os, *display);
    code = firstStart(*program, imageSumOf(*os), hooks);
  }

  testing::TempDirectory area;
  testing::TempDirectory config;
  SimClock clock;
  std::unique_ptr<HostOs> os;
  std::unique_ptr<SimDisplay> display;
  std::unique_ptr<Program> program;
  StartupHooks hooks;
  std::optional<int> code;
};

TEST_F(HostStartupTest, HomeFromAHostPathInDkHoldsTheSetupFile) {
  area.write("home/dk.ini", setupFile(1));
  start({"DK=" + area / "home"});
  ASSERT_EQ(code, std::nullopt);
  EXPECT_EQ(program->state.transient.home_directory.text(), "D:\\HOME\\");
  EXPECT_EQ(program->state.options().clock, 1);
}

TEST_F(HostStartupTest, DkWithAndWithoutTheBackslashGiveTheSameHome) {
  area.makeDirectory("home");
  for (const char* value : {"DK=D:\\HOME", "DK=D:\\HOME\\", "DK=d:\\home"}) {
    HostOs machine(settings({value}));
    EXPECT_EQ(findHomeDirectory(machine), "D:\\HOME\\") << value;
  }
}

TEST_F(HostStartupTest, WithoutDkTheUsersConfigurationDirectoryIsTheHome) {
  // A setup file beside the program is another user's: it is not read.
  area.write("bin/dk", "");
  area.write("bin/dk.ini", setupFile(2));
  HostSettings s = settings({});
  s.program_file = area / "bin/dk";
  s.config_directory = config / "made/dk";
  os = std::make_unique<HostOs>(s);
  display = std::make_unique<SimDisplay>(clock, 50);
  program = std::make_unique<Program>(*os, *display);
  code = firstStart(*program, imageSumOf(*os), hooks);
  ASSERT_EQ(code, std::nullopt);
  EXPECT_EQ(program->state.options().clock, defaultOptions().clock);
  const std::string home(program->state.transient.home_directory.text());
  EXPECT_EQ(home, *os->dosPathOf(config / "made/dk") + "\\");
  EXPECT_TRUE(std::filesystem::is_directory(config / "made/dk"));  // created when first needed
  config.write("dk.ini", setupFile(1));
  start({});  // the configuration directory is the fixture's
  EXPECT_EQ(program->state.options().clock, 1);
}

// DK.EXT is read from the home directory, else from beside the program,
// else from the data directory installed with it (share/dk beside bin).
TEST_F(HostStartupTest, TheExtensionTextComesFromTheHomeElseTheInstalledFiles) {
  area.write("usr/bin/dk", "");
  auto extensionText = [&] {
    HostSettings s = settings({"DK=" + area / "home"});
    s.program_file = area / "usr/bin/dk";
    os = std::make_unique<HostOs>(s);
    display = std::make_unique<SimDisplay>(clock, 50);
    program = std::make_unique<Program>(*os, *display);
    code = firstStart(*program, imageSumOf(*os), hooks);
    const auto& text = program->state.carryOver().extension_text;
    return std::string(reinterpret_cast<const char*>(text.data()),
                       static_cast<std::size_t>(std::find(text.begin(), text.end(), end_of_file) - text.begin()));
  };
  area.makeDirectory("home");
  EXPECT_EQ(extensionText(), "");
  area.write("usr/share/dk/dk.ext", "data\r\n");
  EXPECT_EQ(extensionText(), "data\r\n");
  area.write("usr/bin/dk.ext", "beside\r\n");
  EXPECT_EQ(extensionText(), "beside\r\n");
  area.write("home/dk.ext", "home\r\n");
  EXPECT_EQ(extensionText(), "home\r\n");
}

TEST_F(HostStartupTest, AWrongSetupFileSaysSoAndTheDefaultsShowTheWorkingDirectory) {
  area.write("home/dk.ini", setupFile(1).substr(0, 460));
  area.makeDirectory("work");
  start({"DK=" + area / "home"});
  ASSERT_EQ(code, std::nullopt);
  EXPECT_NE(display->teletypeText().find("DK.INI is not correct.\r\n"), std::string::npos);
  EXPECT_EQ(program->state.options(), defaultOptions());
  EXPECT_EQ(program->panels.right().path(), "D:\\");
  EXPECT_EQ(program->panels.left().settings().visible, 0);
}

// Lines of the drives file (and pairs of DK_DRIVES) DK cannot use are
// reported before the panels appear, with the file and the line, and DK goes
// on with the other lines.
TEST_F(HostStartupTest, InvalidLinesOfTheDrivesFileAreReportedAtStartUp) {
  area.makeDirectory("home");
  area.makeDirectory("data");
  HostSettings s = settings({"DK=D:\\HOME"});
  s.drives = DriveMap::parse("# drives\nE: " + (area / "data") + "\nE: floopy\nQ /x\n", "G=here", "/root");
  s.drives.set(3, DriveMapping{area.path(), OsServices::DriveKind::fixed, ""});
  os = std::make_unique<HostOs>(s);
  display = std::make_unique<SimDisplay>(clock, 50);
  program = std::make_unique<Program>(*os, *display);
  code = firstStart(*program, imageSumOf(*os), hooks);
  ASSERT_EQ(code, std::nullopt);
  const std::string file = s.drives_file;
  EXPECT_NE(display->teletypeText().find(file + ", line 3: \"floopy\" is not a host directory, a kind or a label.\r\n" +
                                         file + ", line 4: not a drive letter or a device name with a colon.\r\n" +
                                         "DK_DRIVES, pair 1: \"here\" is not a host directory.\r\n"),
            std::string::npos)
      << display->teletypeText();
  EXPECT_EQ(os->changeDirectory("E:\\"), dos_error::none);  // line 2 still maps E:
}

TEST_F(HostStartupTest, TemporaryDirectoryFromTempElseTheHome) {
  area.makeDirectory("home");
  area.makeDirectory("tmp");
  start({"DK=D:\\HOME", "TEMP=" + area / "tmp"});
  EXPECT_EQ(program->state.transient.temporary_directory.text(), "D:\\TMP");
  start({"DK=D:\\HOME"});
  EXPECT_EQ(program->state.transient.temporary_directory.text(), "D:\\HOME\\");
}

TEST_F(HostStartupTest, ExtensionTextAndImageSumFromRealFiles) {
  area.write("home/dk.ext", "c: edit !.!\r\n");
  start({"DK=D:\\HOME"});
  const auto& text = program->state.carryOver().extension_text;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), 13), "c: edit !.!\r\n");
  EXPECT_EQ(text[13], end_of_file);
  config.write("dk", "AB");
  EXPECT_EQ(imageSumOf(*os).sum, 'A' + 'B');
  EXPECT_EQ(imageSumOf(*os).size, 2u);
}

// The running program's image is what the loader maps of its file: the
// loadable segments its program headers name.
TEST_F(HostStartupTest, TheImageSumOfTheRunningProgramIsTheSumOfItsLoadableSegments) {
  HostSettings s = settings({});
  s.program_file = std::filesystem::read_symlink("/proc/self/exe").string();
  HostOs machine(s);
  std::ifstream in(s.program_file, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), {}};
  Elf64_Ehdr header{};
  ASSERT_GE(file.size(), sizeof header);
  std::memcpy(&header, file.data(), sizeof header);
  std::uint32_t sum = 0;
  std::uint64_t size = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, file.data() + header.e_phoff + static_cast<std::size_t>(i) * sizeof segment, sizeof segment);
    if (segment.p_type != PT_LOAD) continue;
    for (std::uint64_t at = 0; at < segment.p_filesz; ++at) sum += static_cast<std::uint8_t>(file[segment.p_offset + at]);
    size += segment.p_filesz;
  }
  const ImageSum image = imageSumOf(machine);
  EXPECT_GT(image.size, 0u);
  EXPECT_EQ(image.size, size);
  EXPECT_EQ(image.sum, sum & 0xFFFF);
}

}  // namespace
}  // namespace dk

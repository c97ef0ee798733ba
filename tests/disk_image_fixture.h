// A host machine whose A: is a disk image made by mkfs.fat, with the tools
// made independently of DK that check it (mcopy, mdir, fsck.fat).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "sim_fixture.h"

namespace dk::testing {

// Runs a shell command; its standard output (and error) and exit status.
struct Ran {
  int status = -1;
  std::string output;
};
inline Ran run(const std::string& command) {
  Ran out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.output.append(buffer, got);
  int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

inline std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(generator() & 0xFF);
  return out;
}

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A host machine whose A: is the image `image` of the work directory.
class DiskImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v mkfs.fat && command -v mcopy && command -v fsck.fat").status != 0)
      GTEST_SKIP() << "dosfstools and mtools are needed";
  }

  std::string image() const { return work / "disk.img"; }
  // A FAT12 1.44 MB floppy image (or, with `fat16`, a 32 MB FAT16 one).
  void makeImage(bool fat16 = false, const std::string& label = "") {
    std::string command = "mkfs.fat -C " + std::string(fat16 ? "-F 16 " : "-F 12 ") + quoted(image()) +
                          (fat16 ? " 32768" : " 1440") + (label.empty() ? "" : " -n " + label);
    ASSERT_EQ(run(command).status, 0) << command;
  }
  void mount(int partition = 0) {
    HostSettings settings = HostMachine::settings(host, config);
    DriveMapping a;
    a.image_path = image();
    a.partition = partition;
    settings.drives.set(0, a);
    os = std::make_unique<HostOs>(std::move(settings));
    os->setCriticalErrorHandler(critical.handler());
  }
  Ran mtools(const std::string& arguments) {
    return run("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + arguments);
  }
  void mcopyIn(const std::string& hostFile, const std::string& target) {
    ASSERT_EQ(mtools("mcopy -i " + quoted(image()) + " " + quoted(hostFile) + " ::" + target).status, 0);
  }
  void expectClean() {
    Ran fsck = run("fsck.fat -n " + quoted(image()));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
  }

  TempDirectory work;
  TempDirectory host;
  TempDirectory config;
  CriticalErrorRecorder critical;
  std::unique_ptr<HostOs> os;
};

}  // namespace dk::testing

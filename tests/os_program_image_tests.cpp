// The image of a program file on the host: the loadable segments of an ELF
// file, the image sum over them, and the reload's loader answering with it.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dk/core/image_sum.h"
#include "dk/core/environment.h"
#include "dk/platform/host/command_runner.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/host/os_program_image.h"
#include "sim_fixture.h"

namespace dk {
namespace {

namespace fs = std::filesystem;

// A small ELF file: the header and two program headers, a loadable segment
// over the headers (0x000-0x0FF), a note (0x100-0x17F) and a second
// loadable segment (0x200-0x27F); 0x400 bytes, each byte its offset's low
// byte plus one.
struct SmallElf {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x400);
  Elf64_Ehdr header{};
  std::vector<Elf64_Phdr> segments;

  SmallElf() {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_ehsize = sizeof(Elf64_Ehdr);
    segments = {segment(PT_LOAD, 0x000, 0x100), segment(PT_NOTE, 0x100, 0x80), segment(PT_LOAD, 0x200, 0x80)};
  }
  static Elf64_Phdr segment(std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
    Elf64_Phdr p{};
    p.p_type = type;
    p.p_offset = offset;
    p.p_filesz = size;
    p.p_memsz = size;
    return p;
  }
  // The file with the headers as they are now.
  std::string file() const {
    std::vector<std::uint8_t> out = bytes;
    Elf64_Ehdr h = header;
    h.e_phnum = static_cast<std::uint16_t>(segments.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (h.e_phoff + segments.size() * sizeof(Elf64_Phdr) <= out.size())
      std::memcpy(out.data() + h.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr));
    return {out.begin(), out.end()};
  }
};

std::optional<std::vector<host::FileRange>> segmentsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto found = host::loadableSegments(fd, fs::file_size(path));
  ::close(fd);
  return found;
}

std::uint16_t sumOf(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (const char c : bytes) sum += static_cast<std::uint8_t>(c);
  return static_cast<std::uint16_t>(sum);
}

TEST(ProgramImage, TheLoadableSegmentsOfAnElfFileInTheOrderOfItsHeaders) {
  testing::TempDirectory area;
  SmallElf elf;
  area.write("prog", elf.file());
  const auto found = segmentsOf(area / "prog");
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].offset, 0x000u);
  EXPECT_EQ((*found)[0].size, 0x100u);
  EXPECT_EQ((*found)[1].offset, 0x200u);
  EXPECT_EQ((*found)[1].size, 0x80u);
}

// Anything but a well-formed ELF file of this machine is its whole content.
TEST(ProgramImage, AFileThatIsNoWellFormedElfFileHasNoSegments) {
  const std::vector<std::pair<const char*, std::function<void(SmallElf&)>>> cases = {
      {"not ELF", [](SmallElf& e) { e.header.e_ident[1] = 'X'; }},
      {"32-bit", [](SmallElf& e) { e.header.e_ident[EI_CLASS] = ELFCLASS32; }},
      {"other byte order", [](SmallElf& e) { e.header.e_ident[EI_DATA] = ELFDATA2MSB; }},
      {"no program headers", [](SmallElf& e) { e.segments.clear(); }},
      {"no loadable segment", [](SmallElf& e) { e.segments = {SmallElf::segment(PT_NOTE, 0x100, 0x80)}; }},
      {"headers beyond the end", [](SmallElf& e) { e.header.e_phoff = 0x3F0; }},
      {"segment beyond the end", [](SmallElf& e) { e.segments[2].p_filesz = 0x300; }},
      {"segment offset beyond the end", [](SmallElf& e) { e.segments[2].p_offset = ~std::uint64_t{0} - 4; }},
      {"odd header size", [](SmallElf& e) { e.header.e_phentsize = 40; }},
  };
  testing::TempDirectory area;
  for (const auto& [name, spoil] : cases) {
    SmallElf elf;
    spoil(elf);
    area.write("prog", elf.file());
    EXPECT_FALSE(segmentsOf(area / "prog").has_value()) << name;
  }
  area.write("short", "\x7f" "ELF");
  EXPECT_FALSE(segmentsOf(area / "short").has_value());
}

class ProgramImageSum : public ::testing::Test {
 protected:
  ImageSum imageSum(std::string_view program) {
    const HostSettings settings = testing::HostMachine::settings(area, config);
    config.write("dk", program);
    HostOs os(settings);
    std::uint8_t happened = 0;
    DiskCall disk(os, happened);
    return computeImageSum(disk, programPath(os));
  }
  testing::TempDirectory area;
  testing::TempDirectory config;
};

// Only what the loader maps counts: a byte changed outside the loadable
// segments leaves the sum, one changed inside them changes it.
TEST_F(ProgramImageSum, TheImageSumOfAnElfFileCoversItsLoadableSegments) {
  SmallElf elf;
  const std::string file = elf.file();
  const ImageSum image = imageSum(file);
  EXPECT_EQ(image.size, 0x180u);
  EXPECT_EQ(image.sum, static_cast<std::uint16_t>(sumOf(std::string_view(file).substr(0, 0x100)) +
                                                  sumOf(std::string_view(file).substr(0x200, 0x80))));
  std::string outside = file;
  outside[0x120] ^= 0x55;
  outside[0x3FF] ^= 0x55;
  EXPECT_EQ(imageSum(outside).sum, image.sum);
  std::string inside = file;
  inside[0x240] ^= 0x55;
  EXPECT_NE(imageSum(inside).sum, image.sum);
}

// The reload end to end: DK's program file (a copy) started in loader mode
// answers with the image sum its first start took; the same file rewritten
// in place with one byte of its code changed, replaced, or removed does not.
class ReloadLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    program = work / "dk";
    fs::copy_file(DK_BINARY, program);
    first = imageSumOf(program);
  }
  static ImageSum imageSumOf(const fs::path& file) {
    testing::TempDirectory area;
    testing::TempDirectory config;
    HostSettings s = testing::HostMachine::settings(area, config);
    s.program_file = file.string();
    HostOs os(s);
    std::uint8_t happened = 0;
    DiskCall disk(os, happened);
    return computeImageSum(disk, programPath(os));
  }
  LoaderAnswer load() {
    HostCommandRunner runner(-1, -1);
    return runner.startLoader(program.string(), imageEnd(first.size));
  }
  testing::TempDirectory work;
  fs::path program;
  ImageSum first;
};

TEST_F(ReloadLoader, TheSameProgramFileAnswersWithTheSumOfTheFirstStart) {
  ASSERT_GT(first.size, 0u);
  EXPECT_LT(first.size, fs::file_size(program));  // debug information and symbols are not loaded
  const LoaderAnswer answer = load();
  EXPECT_EQ(answer.start, CommandStart::ran);
  EXPECT_EQ(answer.exit_status, 0);
  EXPECT_EQ(answer.image_sum, first.sum);
}

// A padding byte of the ELF header is part of the first loadable segment
// and read by no loader, so the changed file still starts and answers.
TEST_F(ReloadLoader, AProgramFileRewrittenInPlaceWithTheSameSizeIsCaught) {
  const auto size = fs::file_size(program);
  const int fd = ::open(program.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::uint8_t changed = 0x5A;
  ASSERT_EQ(::pwrite(fd, &changed, 1, EI_PAD), 1);
  ::close(fd);
  ASSERT_EQ(fs::file_size(program), size);
  const LoaderAnswer answer = load();
  EXPECT_EQ(answer.start, CommandStart::ran);
  EXPECT_EQ(answer.exit_status, 0);
  EXPECT_NE(answer.image_sum, first.sum);
}

// A replacement that ends at once, before the end word reaches it, costs
// DK nothing either (no SIGPIPE): tried many times, it loses the race often.
TEST_F(ReloadLoader, AReplacedOrMissingProgramFileDoesNotAnswer) {
  fs::remove(program);
  fs::copy_file("/bin/true", program);
  LoaderAnswer answer;
  for (int i = 0; i < 50; ++i) {
    answer = load();
    EXPECT_EQ(answer.start, CommandStart::ran);
    EXPECT_NE(answer.exit_status, 0);
  }
  fs::remove(program);
  answer = load();
  EXPECT_EQ(answer.start, CommandStart::interpreter_missing);
}

}  // namespace
}  // namespace dk

// DK in a terminal where the files it reads are FIFOs, sockets, device
// nodes or links to them: nothing blocks, such a file cannot be opened, and
// DK goes on as without the file.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

enum class Kind { fifo, socket, device, link_to_fifo, link_to_socket, link_to_device };

struct KindCase {
  Kind kind;
  const char* name;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

const KindCase kinds[] = {
    {Kind::fifo, "a FIFO"},
    {Kind::socket, "a socket"},
    {Kind::device, "a character device"},
    {Kind::link_to_fifo, "a link to a FIFO"},
    {Kind::link_to_socket, "a link to a socket"},
    {Kind::link_to_device, "a link to a character device"},
};

// Makes `path` of the kind; an empty text when it was made, else why not.
// The targets of links lie in `aside`. The socket stays bound while the
// returned descriptor (in `socket_fd`) is open, and nobody accepts on it.
std::string make(Kind kind, const std::string& path, const std::string& aside, int& socket_fd) {
  auto fifo = [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; };
  auto socket = [&](const std::string& at) {
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (at.size() >= sizeof address.sun_path) return false;
    at.copy(address.sun_path, at.size());
    return socket_fd >= 0 && ::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           ::listen(socket_fd, 1) == 0;
  };
  auto link = [&](const std::string& target) { return ::symlink(target.c_str(), path.c_str()) == 0; };
  switch (kind) {
    case Kind::fifo:
      return fifo(path) ? "" : "no FIFO";
    case Kind::socket:
      return socket(path) ? "" : "no socket";
    case Kind::device:
      // The zero device: reading it never ends.
      return ::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 5)) == 0 ? "" : "no device node can be made here";
    case Kind::link_to_fifo:
      return fifo(aside + "/fifo") && link(aside + "/fifo") ? "" : "no FIFO";
    case Kind::link_to_socket:
      return socket(aside + "/socket") && link(aside + "/socket") ? "" : "no socket";
    case Kind::link_to_device:
      return link("/dev/zero") ? "" : "no link";
  }
  return "unknown kind";
}

class SpecialFiles : public test::DkTerminalFixture<::testing::TestWithParam<KindCase>> {
 protected:
  ~SpecialFiles() override {
    if (socket_fd >= 0) ::close(socket_fd);
  }
  // Makes `path` of this test's kind (skips the test where it cannot be made).
  void makeSpecial(const std::string& path) {
    const std::string why = make(GetParam().kind, path, aside.path(), socket_fd);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  // DK in the work directory, until its panels show.
  void start(std::string_view shown = "readme   txt") {
    launch(options());
    EXPECT_TRUE(dk->waitForText(shown)) << screen();
  }

  testing::TempDirectory aside;
  int socket_fd = -1;

  void SetUp() override { work.write("readme.txt", "hello"); }
};

// The info panel (Ctrl-L) reads DIRINFO of the current directory: one it
// cannot open fails the read without a critical-error box, and DK goes on.
TEST_P(SpecialFiles, DirinfoInTheInfoPanel) {
  makeSpecial(work / "dirinfo");
  if (HasFatalFailure() || IsSkipped()) return;
  start();
  dk->sendKeys({"C-l"});
  ASSERT_TRUE(dk->waitForText("The Dravik Commander, Version 4.0")) << screen();
  EXPECT_TRUE(dk->waitForText("No `dirinfo' file in this directory")) << screen();
  const std::string shown = screen();
  EXPECT_EQ(shown.find("not ready"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
  dk->sendKeys({"C-l"});
  ASSERT_TRUE(dk->waitForTextGone("The Dravik Commander, Version 4.0")) << screen();
  quit();
}

// The viewer (F3) and the editor (F4) on such an entry: DK still answers.
TEST_P(SpecialFiles, TheViewerAndTheEditorOnTheEntry) {
  std::filesystem::remove(work / "readme.txt");  // the entry is the only one after ".."
  makeSpecial(work / "aaa");
  if (HasFatalFailure() || IsSkipped()) return;
  start("aaa");
  dk->sendKeys({"Down"});
  // What the key opens: the viewer or the editor, or the box saying the file
  // cannot be opened (an error box drops keys typed ahead, so Esc waits for it).
  const auto opened = [&] {
    const std::string shown = screen();
    for (const char* text : {"Can't find the file", "View:", "Edit:"})
      if (shown.find(text) != std::string::npos) return true;
    return false;
  };
  for (const char* key : {"F3", "F4"}) {
    SCOPED_TRACE(key);
    dk->sendKeys({key});
    ASSERT_TRUE(test::eventually(opened)) << screen();
    for (int i = 0; i < 3 && opened(); ++i) {
      dk->sendKeys({"Escape"});
      (void)dk->settledCapture(std::chrono::seconds(1));
    }
    EXPECT_FALSE(opened()) << screen();
    ASSERT_TRUE(dk->waitForText("aaa")) << screen();
  }
  quit();
  struct stat entry {};
  ASSERT_EQ(::lstat((work / "aaa").c_str(), &entry), 0);
  EXPECT_FALSE(S_ISREG(entry.st_mode));  // nothing was saved in its place
}

// DK.INI that cannot be opened: the defaults, as without a setup file.
TEST_P(SpecialFiles, TheSetupFile) {
  makeSpecial(home / "dk.ini");
  if (HasFatalFailure() || IsSkipped()) return;
  start();
  EXPECT_NE(dk->capture().at(40, 0).glyph, " ");  // the right panel
  EXPECT_EQ(screen().find("not ready"), std::string::npos);
  quit();
}

// DK.EXT that cannot be opened: no extension text.
TEST_P(SpecialFiles, TheExtensionFile) {
  makeSpecial(home / "dk.ext");
  if (HasFatalFailure() || IsSkipped()) return;
  start();
  EXPECT_EQ(screen().find("not ready"), std::string::npos);
  quit();
}

// The drives file: the embedded drives.
TEST_P(SpecialFiles, TheDrivesFile) {
  std::filesystem::create_directories(home / "config/dk");
  makeSpecial(home / "config/dk/drives");
  if (HasFatalFailure() || IsSkipped()) return;
  start();
  quit();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles, ::testing::ValuesIn(kinds), [](const auto& param_info) {
  std::string name;
  for (const char* c = param_info.param.name; *c != 0; ++c)
    if (*c != ' ') name += *c == '-' ? '_' : *c;
  return name;
});

}  // namespace
}  // namespace dk

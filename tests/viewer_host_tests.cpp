// The viewer on real files of the host: a sparse file larger than 4 GiB is
// paged and searched to its real end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "sim_fixture.h"
#include "viewer_fixture.h"

namespace dk::testing {
namespace {

using namespace viewer_key;

class ViewerHost : public ::testing::Test, public ViewerFixture {
 protected:
  HostMachine host;
};

constexpr std::uint64_t five_gib = 5ULL << 30;

TEST_F(ViewerHost, AFiveGibibyteFileIsPagedAndSearchedToItsEnd) {
  const std::string file = host.dir / "big.bin";
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(five_gib)), 0);
  const std::string marker = "end marker";
  ASSERT_EQ(::pwrite(fd, marker.data(), marker.size(), static_cast<off_t>(five_gib - 100)),
            static_cast<ssize_t>(marker.size()));
  ::close(fd);

  // End in hex mode shows the last row; then a search from the start finds the marker near the end.
  view(host.os, host.path("BIG.BIN"), std::vector<KeyWord>{f4, end, home, f7} + typing("END MARKER") +
                                         std::vector<KeyWord>{enter});
  EXPECT_EQ(cells(51, 0, 13), "5,368,709,120");
  EXPECT_EQ(cells(0, 23, 10, 2), "13FFFFFF0 ");  // the last row: 9 digits beyond 4 GiB
  EXPECT_EQ(percent(2), "100");
  const std::uint64_t row = (five_gib - 100) & ~std::uint64_t{15};
  char position[16];
  std::snprintf(position, sizeof position, "%09llX", static_cast<unsigned long long>(row));
  EXPECT_EQ(cells(0, 1, 9), position);
  EXPECT_EQ(cells(63 + 12, 1, 4), "end ");
  EXPECT_EQ(cell(63 + 12, 1).attribute, screen.attributeOfRole(1));
  EXPECT_EQ(percent(), "100");  // the window shows the end
}

TEST_F(ViewerHost, AFileThatShrinksWhileViewedShowsZeroBytesPastItsEnd) {
  host.addFile("SHRINK.TXT", std::string(300000, 'a'));
  DialogHooks hooks = scriptedHooks();
  auto scripted = hooks.read_key;
  hooks.read_key = [&, scripted](std::uint8_t context) {
    if (seen.size() == 1) ::truncate((host.dir / "shrink.txt").c_str(), 1000);
    return scripted(context);
  };
  dialogs.setHooks(hooks);
  view(host.os, host.path("SHRINK.TXT"), {f4, end, up, page_up});
  EXPECT_EQ(cells(63, 23, 16, 2), "................");
  EXPECT_EQ(percent(2), "100");
}

}  // namespace
}  // namespace dk::testing

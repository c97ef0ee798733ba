// Writing DK.INI and the save setup command on the simulated machine.

#include "dk/core/setup_save.h"

#include <gtest/gtest.h>

#include <functional>

#include "dialog_fixture.h"
#include "dk/data/dialogs.h"
#include "dk/core/default_options.h"

namespace dk {
namespace {

using testing::typed;

bool showsText(const CellBuffer& buffer, std::string_view text) {
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int c = 0; c < screen_columns; ++c) line.push_back(static_cast<char>(buffer.at(c, row).character));
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

struct SetupSaveTest : ::testing::Test, testing::DialogFixture {
  SetupSaveTest() {
    os.addDrive('A', SimOs::diskette());
    os.addDirectory("C:\\DK");
    errors.install();
  }
  void save(std::string_view home = "C:\\DK\\") { saveSetupCommand(dialogs, disk, errors, home, image); }
  // The boxes shown, by their first text line, in the order their keys were read.
  [[nodiscard]] std::vector<std::string> boxesSeen() const {
    std::vector<std::string> titles;
    for (const CellBuffer& shown : seen) {
      for (std::string_view line : {"Do you wish to save", "Attempt to write on write-protected disk.",
                                    "There was an error while", "Insert diskette for drive B:"})
        if (showsText(shown, line)) titles.emplace_back(line);
    }
    return titles;
  }

  DiskCall disk{os, state->transient.critical_error_happened};
  CriticalErrors errors{dialogs, disk};
  SetupImage image = buildSetupImage(defaultPanelSettings(), defaultPanelSettings(), defaultOptions());
};

TEST_F(SetupSaveTest, SaveWritesTheImageAndCancelWritesNothing) {
  script({keys::right, keys::enter});  // Cancel
  save();
  EXPECT_FALSE(os.exists("C:\\DK\\DK.INI"));
  EXPECT_EQ(contexts.size(), 2u);
  EXPECT_EQ(dialogs.helpTopic(), 53);

  script({keys::esc});
  save();
  EXPECT_FALSE(os.exists("C:\\DK\\DK.INI"));

  script({keys::enter});  // Save, the first button
  save();
  const auto written = os.fileContent("C:\\DK\\DK.INI");
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, std::string(image.begin(), image.end()));
  EXPECT_EQ(os.attributesOf("C:\\DK\\DK.INI"), attribute::archive);
  EXPECT_EQ(boxesSeen(), (std::vector<std::string>{"Do you wish to save"}));
}

TEST_F(SetupSaveTest, AttributesOfTheFileStayAndArchiveIsAdded) {
  os.addFile("C:\\DK\\DK.INI", "old", attribute::hidden);
  script({typed('s')});
  save();
  EXPECT_EQ(os.fileContent("C:\\DK\\DK.INI")->size(), setup_file_size);
  EXPECT_EQ(os.attributesOf("C:\\DK\\DK.INI"), attribute::hidden | attribute::archive);
}

TEST_F(SetupSaveTest, FailuresTheHandlerDidNotReportShowTheSetupError) {
  // A read-only DK.INI keeps its attributes, so creating it fails (code 5).
  os.addFile("C:\\DK\\DK.INI", "old", attribute::read_only);
  script({keys::enter, keys::enter});
  save();
  EXPECT_EQ(boxesSeen(), (std::vector<std::string>{"Do you wish to save", "There was an error while"}));
  EXPECT_EQ(os.fileContent("C:\\DK\\DK.INI"), "old");
  // The error box in the error colours, " Ok " focused.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(showsText(seen[1], "\xBA  saving the setup file   \xBA"));
  EXPECT_EQ(seen[1].at(39, 11).attribute, screen.attributeOfRole(32));
  EXPECT_EQ(seen[1].at(30, 11).attribute, screen.attributeOfRole(31));

  // A missing home directory: the path is not found.
  script({keys::enter, keys::enter});
  save("C:\\NOWHERE\\");
  EXPECT_EQ(boxesSeen(), (std::vector<std::string>{"Do you wish to save", "There was an error while"}));
}

TEST_F(SetupSaveTest, WriteProtectedDisketteAsksRetryAbortAndAbortShowsNothingMore) {
  os.setWriteProtected('A', true);
  // Save; Retry (the protection is still on); Abort.
  script({keys::enter, keys::enter, typed('a')});
  save("A:\\");
  EXPECT_EQ(boxesSeen(), (std::vector<std::string>{"Do you wish to save",
                                                   "Attempt to write on write-protected disk.",
                                                   "Attempt to write on write-protected disk."}));
  EXPECT_TRUE(showsText(seen[1], "Error on drive A"));
  EXPECT_TRUE(showsText(seen[1], " Retry   Abort "));
  EXPECT_EQ(contexts, (std::vector<std::uint8_t>{1, 2, 2}));
  EXPECT_FALSE(os.exists("A:\\DK.INI"));

  // The next save asks again: the wrapper clears the flag the Abort set.
  script({keys::enter, typed('a')});
  save("A:\\");
  EXPECT_EQ(boxesSeen(), (std::vector<std::string>{"Do you wish to save",
                                                   "Attempt to write on write-protected disk."}));

  // Retry after the protection is taken off writes the file.
  std::size_t reads = 0;
  DialogHooks hooks = scriptedHooks();
  auto read = hooks.read_key;
  hooks.read_key = [&](std::uint8_t context) {
    if (++reads == 2) os.setWriteProtected('A', false);
    return read(context);
  };
  dialogs.setHooks(hooks);
  script({keys::enter, keys::enter});
  save("A:\\");
  EXPECT_EQ(reads, 2u);
  EXPECT_EQ(os.fileContent("A:\\DK.INI")->size(), setup_file_size);
}

TEST_F(SetupSaveTest, SharedDisketteCancelledIsAnError) {
  os.addSharedDiskette('A', 'B');
  script({keys::enter, keys::esc, keys::enter});  // Save; Esc on " Change drive "; Ok
  save("B:\\");
  EXPECT_EQ(boxesSeen(), (std::vector<std::string>{"Do you wish to save", "Insert diskette for drive B:",
                                                   "There was an error while"}));
  EXPECT_FALSE(os.exists("B:\\DK.INI"));
}

TEST_F(SetupSaveTest, SaveFileResults) {
  struct Case {
    std::string home;
    std::function<void()> prepare;
    SetupSaveResult expected;
  };
  const Case cases[] = {
      {"C:\\DK\\", {}, {true, dos_error::none}},
      {"C:\\NOWHERE\\", {}, {false, dos_error::path_not_found}},
      {"C:\\DK\\", [&] { os.addFile("C:\\DK\\DK.INI", "", attribute::read_only); }, {false, dos_error::access_denied}},
      {"A:\\", [&] { os.ejectMedium('A'); }, {false, dos_error::critical_error_failed}},
      {"D:\\", [&] { os.addDrive('D', SimDriveSpec{OsServices::DriveKind::fixed, 0, 512, 1, ""}); },
       {false, dos_error::none}},  // full: fewer than 461 bytes written
  };
  for (const Case& c : cases) {
    if (c.prepare) c.prepare();
    script({keys::esc});
    const SetupSaveResult result = saveSetupFile(disk, errors, c.home, image);
    EXPECT_EQ(result.saved, c.expected.saved) << c.home;
    EXPECT_EQ(result.error, c.expected.error) << c.home;
  }
}

TEST_F(SetupSaveTest, AFullDiskOrAWriteFaultMidWayLeavesTheOldSetupFile) {
  const std::string old_setup(setup_file_size, 'o');
  // Room for the old file, not for a second one beside it.
  os.addDrive('D', SimDriveSpec{OsServices::DriveKind::fixed, 512, 512, 1, ""});
  os.addFile("D:\\DK.INI", old_setup, attribute::hidden);
  os.addFile("C:\\DK\\DK.INI", old_setup, 0);
  script({keys::esc});
  const SetupSaveResult full = saveSetupFile(disk, errors, "D:\\", image);
  EXPECT_FALSE(full.saved);
  EXPECT_EQ(os.fileContent("D:\\DK.INI"), old_setup);
  EXPECT_EQ(os.attributesOf("D:\\DK.INI"), attribute::hidden);

  // A write fault in the middle of the save, given up with Abort.
  os.failWrites('C', critical_code::write_fault, 1);
  script({typed('a')});
  const SetupSaveResult faulted = saveSetupFile(disk, errors, "C:\\DK\\", image);
  EXPECT_FALSE(faulted.saved);
  EXPECT_EQ(faulted.error, dos_error::critical_error_failed);
  EXPECT_EQ(os.fileContent("C:\\DK\\DK.INI"), old_setup);
  // The next save goes through and leaves nothing else behind.
  os.clearFaults('C');
  script({keys::esc});
  EXPECT_TRUE(saveSetupFile(disk, errors, "C:\\DK\\", image).saved);
  EXPECT_EQ(os.fileContent("C:\\DK\\DK.INI"), std::string(image.begin(), image.end()));
  EXPECT_EQ(os.listDirectory("C:\\DK"), std::vector<std::string>{"DK.INI"});
  EXPECT_EQ(os.listDirectory("D:\\"), std::vector<std::string>{"DK.INI"});
}

}  // namespace
}  // namespace dk

// The auto-save check of the main loop on the simulated machine: a changed
// setting writes DK.INI at once, a changed directory or active side alone
// does not but is written with the next change.

#include <gtest/gtest.h>

#include "dk/core/main_loop.h"
#include "dk/core/setup_file.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

class AutoSave : public testing::ProgramOnSim {
 protected:
  std::unique_ptr<MainLoop> loop;

  void SetUp() override {
    quietMainLoop();
    state.options().auto_save_setup = 1;
    state.transient.home_directory.assign("C:\\DK\\");
    os.addDirectory("C:\\DK");
    os.addDirectory("C:\\WORK");
    os.addFile("C:\\WORK\\A.TXT", "a");
    state.resident.save_area.lastSetupCopy()[0] = 0;  // as every start-up leaves it
    startIn("C:\\");
    loop = std::make_unique<MainLoop>(program);
  }
  // Runs the main loop over the keys, then F10 and Yes.
  void runKeys(std::initializer_list<KeyWord> keys) {
    display.keys(keys);
    display.keys({keys::f10, keys::enter});
    ASSERT_EQ(loop->run(), Continuation::quit);
  }
  std::optional<SetupContents> written() {
    const auto bytes = os.fileContent("C:\\DK\\DK.INI");
    if (!bytes) return std::nullopt;
    const std::vector<std::uint8_t> image(bytes->begin(), bytes->end());
    const SetupLoadResult result = checkSetupBytes(image);
    if (result.status != SetupLoad::valid) return std::nullopt;
    return result.contents;
  }
};

TEST_F(AutoSave, ASortOrderIsWrittenAtOnceADirectoryOnlyWithTheNextChange) {
  runKeys({});  // the first pass fills the last-setup copy, nothing is written
  EXPECT_FALSE(os.exists("C:\\DK\\DK.INI"));

  runKeys({keys::f9, keys::down, 0x2D78});  // the Right menu, "x": sort by extension
  ASSERT_TRUE(written().has_value());
  EXPECT_EQ(written()->right.sort, panel_sort::extension);
  EXPECT_EQ(written()->right.path.text(), "C:\\");

  // Into WORK and Tab twice: the paths and the active side are not compared.
  panels->left().settings().visible = 1;
  runKeys({});
  ASSERT_EQ(os.deleteFile("C:\\DK\\DK.INI"), dos_error::none);
  for (KeyWord key : {keys::end, keys::enter, keys::tab, keys::tab}) {
    runKeys({key});
    EXPECT_FALSE(os.exists("C:\\DK\\DK.INI")) << key;
  }
  EXPECT_EQ(panels->right().path(), "C:\\WORK");
  EXPECT_FALSE(os.exists("C:\\DK\\DK.INI"));

  // The next change writes the new directory with it.
  const std::uint8_t mini_status = state.options().mini_status;
  runKeys({keys::f9, keys::left, keys::down, 0x316E});  // Options, "n": mini status toggled
  ASSERT_TRUE(written().has_value());
  EXPECT_EQ(written()->right.path.text(), "C:\\WORK");
  EXPECT_EQ(written()->options.mini_status, mini_status == 0 ? 1 : 0);
}

TEST_F(AutoSave, OffWritesNothingAndAFailureIsSilent) {
  state.options().auto_save_setup = 0;
  runKeys({keys::f9, keys::down, 0x2D78});
  EXPECT_FALSE(os.exists("C:\\DK\\DK.INI"));
  // On again, onto a read-only DK.INI: the save fails and nothing is shown.
  state.options().auto_save_setup = 1;
  os.addFile("C:\\DK\\DK.INI", "old", attribute::read_only);
  runKeys({});
  runKeys({keys::f9, keys::down, 0x1F73});  // "s": sort by size
  EXPECT_EQ(os.fileContent("C:\\DK\\DK.INI"), "old");
  EXPECT_EQ(display.rowText(11).find("error"), std::string::npos);
}

}  // namespace
}  // namespace dk

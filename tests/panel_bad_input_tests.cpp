// Panels on both DOS machines when the file system does not hold still:
// directories that vanish, paths and names at their length limits,
// directories that cannot be read. The fall-backs leave a sound record.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dk/core/default_options.h"
#include "dk/panels/panel_commands.h"
#include "dk/panels/panels.h"
#include "dk/platform/sim/sim_display.h"
#include "child_check.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

using Names = std::vector<std::string>;

// What every panel record holds after any read, failed or not.
::testing::AssertionResult soundRecord(const PanelRecord& panel) {
  const std::string_view path = panel.path();
  if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':' || path[2] != '\\')
    return ::testing::AssertionFailure() << "path " << path;
  if (path.size() > 3 && path.back() == '\\') return ::testing::AssertionFailure() << "trailing backslash " << path;
  if (panel.shownCount() > panel.allEnd()) return ::testing::AssertionFailure() << "shown end behind all end";
  if (panel.allEnd() > max_panel_entries) return ::testing::AssertionFailure() << "more than the capacity";
  if (panel.shownCount() != 0 && panel.head.cursor >= panel.shownCount())
    return ::testing::AssertionFailure() << "cursor " << panel.head.cursor << " of " << panel.shownCount();
  if (panel.head.top > panel.head.cursor) return ::testing::AssertionFailure() << "top below the cursor";
  for (const FileEntry& e : panel.entries) {
    const std::string_view name = e.nameView();
    if (name.empty() || name.size() > 12) return ::testing::AssertionFailure() << "name " << name;
  }
  return ::testing::AssertionSuccess();
}

template <class Machine>
class PanelBadInputTest : public testing::DosMachineTest<Machine>, public testing::PanelParts {
 public:
  testing::RecordedDrivePrompts prompts;
  std::vector<char>& prompted = prompts.asked;

  PanelBadInputTest() : PanelParts(this->machine.dos()) {
    disk.connectPrompts(&prompts);
    active().settings().sort = panel_sort::name;
  }

  OsServices& dos() { return this->machine.dos(); }
  // The active panel on `path` (the current directory), read.
  void startIn(const std::string& path) {
    ASSERT_EQ(dos().changeDirectory(path), dos_error::none);
    active().setPath(path);
    active().reread_needed = 1;
    panels->refresh();
  }
  Names names() const { return PanelParts::names(panels->right()); }
  std::string cursorName() { return PanelParts::cursorName(active()); }
  void cursorTo(std::string_view name) {
    auto at = findEntryByName(active(), name);
    ASSERT_TRUE(at.has_value()) << name;
    active().head.cursor = static_cast<std::uint16_t>(*at);
  }
};

TYPED_TEST_SUITE(PanelBadInputTest, testing::Machines, testing::MachineName);

TYPED_TEST(PanelBadInputTest, ADirectoryThatVanishedAfterReadingIsNotEntered) {
  this->machine.addDirectory("SUB");
  this->machine.addFile("A.TXT", "a");
  this->startIn(this->machine.path());
  this->cursorTo("SUB");
  ASSERT_EQ(this->dos().removeDirectory(this->machine.path("SUB")), dos_error::none);
  const Names before = this->names();
  EXPECT_FALSE(enterDirectory(*this->panels));
  EXPECT_EQ(this->active().path(), this->machine.path());
  EXPECT_EQ(this->names(), before);
  EXPECT_EQ(this->cursorName(), "SUB");
  EXPECT_EQ(this->panels->currentDirectory(), this->machine.path());
  EXPECT_TRUE(soundRecord(this->active()));

  reReadActive(*this->panels);  // Ctrl-R: it is gone
  EXPECT_EQ(this->names(), (Names{"a.txt"}));
  EXPECT_TRUE(soundRecord(this->active()));
}

TYPED_TEST(PanelBadInputTest, PathsAndNamesAtTheirLengthLimits) {
  // D:\ or C:\ and 63 characters is the longest current directory.
  const std::vector<std::string> chain{"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD",
                                       "EEEEEEEE", "FFFFFFFF", "GGGGGGG",  "H"};
  std::string relative;
  for (const std::string& d : chain) {
    relative += (relative.empty() ? "" : "\\") + d;
    this->machine.addDirectory(relative);
  }
  this->machine.addDirectory(relative + "\\I");
  for (const char* name : {"ABCDEFGH", "ABCDEFGH.X", "A.ABC", "ABCDEFGH.ABC", "Z"})
    this->machine.addFile(relative + "\\" + name, "");
  this->machine.addDirectory(relative + "\\DIRNAME8.EXT");

  this->startIn(this->machine.path());
  for (const std::string& d : chain) {
    this->cursorTo(d);
    ASSERT_TRUE(enterDirectory(*this->panels)) << d;
    ASSERT_TRUE(soundRecord(this->active()));
  }
  const std::string deepest = this->machine.path() + relative;
  ASSERT_EQ(deepest.size(), 66u);
  EXPECT_EQ(this->active().path(), deepest);
  EXPECT_EQ(this->panels->currentDirectory(), deepest);
  EXPECT_EQ(this->names(), (Names{"..", "DIRNAME8.EXT", "I", "a.abc", "abcdefgh", "abcdefgh.abc", "abcdefgh.x", "z"}));

  // One more level would pass the limit: refused, nothing changes.
  this->cursorTo("I");
  EXPECT_FALSE(enterDirectory(*this->panels));
  EXPECT_EQ(this->active().path(), deepest);
  EXPECT_EQ(this->cursorName(), "I");
  EXPECT_TRUE(soundRecord(this->active()));

  // And back up: the cursor lands on each directory left.
  for (auto d = chain.rbegin(); d != chain.rend(); ++d) {
    this->active().head.cursor = 0;
    ASSERT_TRUE(enterDirectory(*this->panels)) << *d;
    EXPECT_EQ(this->cursorName(), *d);
  }
  EXPECT_EQ(this->active().path(), this->machine.path());
}

TYPED_TEST(PanelBadInputTest, MoreEntriesThanTheCapacityKeepASoundRecord) {
  this->machine.addDirectory("BIG");
  for (int i = 0; i < 2760; ++i) this->machine.addFile("BIG\\F" + std::to_string(i), "");
  this->startIn(this->machine.path() + "BIG");
  EXPECT_EQ(this->active().shownCount(), max_panel_entries);
  EXPECT_EQ(this->active().reread_needed, 0);
  EXPECT_TRUE(soundRecord(this->active()));
  this->panels->moveKey(this->active(), MoveKey::end);
  EXPECT_EQ(std::size_t{this->active().head.cursor}, max_panel_entries - 1);
  auto selected = [this] {
    std::size_t n = 0;
    for (const FileEntry& e : this->active().shownEntries()) n += e.isSelected() ? 1 : 0;
    return n;
  };
  auto reRead = [this] {
    for (FileEntry& e : this->active().shownEntries())
      if (!e.isParent()) e.attributes |= entry_mark::selected;
    this->active().head.cursor = static_cast<std::uint16_t>(max_panel_entries - 1);
    this->active().reread_needed = 1;
    this->panels->refresh();
  };
  // With only the 8,000 bytes of work buffer a re-read of the same directory
  // carries the first 333 entries; the cursor beyond them goes to the last kept one.
  reRead();
  EXPECT_EQ(this->active().shownCount(), max_panel_entries);
  EXPECT_EQ(std::size_t{this->active().head.cursor}, kept_previous_entries - 1);
  EXPECT_EQ(selected(), kept_previous_entries - 1);  // and ".." is never selected
  EXPECT_TRUE(soundRecord(this->active()));
  // With a work buffer that holds them all, every mark and the cursor come back by name.
  this->state.transient.work_buffer.assign((max_panel_entries + 1) * sizeof(FileEntry), 0);
  reRead();
  EXPECT_EQ(this->active().shownCount(), max_panel_entries);
  EXPECT_EQ(std::size_t{this->active().head.cursor}, max_panel_entries - 1);
  EXPECT_EQ(selected(), max_panel_entries - 1);
  EXPECT_TRUE(soundRecord(this->active()));
}

// --- Host: the current directory removed under DK, unreadable directories ---

class HostPanelBadInputTest : public PanelBadInputTest<testing::HostMachine> {};

TEST_F(HostPanelBadInputTest, TheCurrentDirectoryRemovedFromOutside) {
  machine.addDirectory("SUB\\DEEP");
  machine.addFile("SUB\\DEEP\\X.TXT", "x");
  startIn("D:\\SUB\\DEEP");
  std::filesystem::remove_all(machine.dir / "sub");
  reReadActive(*panels);  // Ctrl-R
  panels->refresh();
  EXPECT_EQ(active().path(), "D:\\");
  EXPECT_EQ(panels->currentDirectory(), "D:\\");
  EXPECT_EQ(names(), Names{});
  EXPECT_EQ(active().reread_needed, 0);
  EXPECT_TRUE(prompted.empty());
  EXPECT_TRUE(soundRecord(active()));
}

constexpr std::string_view no_ordinary_user = "no ordinary user to run as";

// Runs as an ordinary user: permissions do not stop root. Returns the check
// that failed, "" when all held.
std::string unreadableDirectories(PanelBadInputTest<testing::HostMachine>& t) {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string(no_ordinary_user);
  if (::geteuid() == 0) return std::string(no_ordinary_user);
  // A read of a directory that cannot be listed fails, keeps only "..",
  // and stays marked for re-reading.
  PanelRecord lone;
  lone.settings() = defaultPanelSettings();
  lone.setPath("D:\\LOCKED");
  PanelServices services = t.panels->services(lone);
  if (readDirectory(lone, false, services) != ReadResult::failed) return "the read of LOCKED did not fail";
  if (lone.reread_needed != 1) return "LOCKED is not marked for re-reading";
  if (lone.shownCount() != 1 || lone.entries[0].nameView() != ".." || !soundRecord(lone))
    return "the record of LOCKED holds more than \"..\" or is unsound";

  // A directory that cannot be searched is not entered: nothing changes.
  t.cursorTo("CLOSED");
  if (enterDirectory(*t.panels) || t.active().path() != "D:\\" || t.cursorName() != "CLOSED")
    return "CLOSED was entered, or the panel moved";
  // One that can be searched but not listed is entered; its read fails and
  // the drive retry prompt is offered; giving up leaves ".." to go back by.
  t.cursorTo("LOCKED");
  if (!enterDirectory(*t.panels) || t.active().path() != "D:\\LOCKED") return "LOCKED was not entered";
  t.panels->refresh();
  if (t.prompted != std::vector<char>{'D'} || t.active().reread_needed != 1)
    return "no retry prompt for drive D after the failed read";
  if (!soundRecord(t.active()) || t.names() != Names{".."}) return "the panel in LOCKED shows more than \"..\"";
  t.active().head.cursor = 0;
  if (!enterDirectory(*t.panels) || t.active().path() != "D:\\" || t.cursorName() != "LOCKED")
    return "\"..\" did not lead back to D:\\ with the cursor on LOCKED";
  return {};
}

TEST_F(HostPanelBadInputTest, UnreadableDirectories) {
  machine.addDirectory("LOCKED");
  machine.addDirectory("CLOSED");
  machine.addFile("LOCKED\\SECRET.TXT", "x");
  machine.addFile("A.TXT", "a");
  startIn("D:\\");
  ASSERT_EQ(names(), (Names{"CLOSED", "LOCKED", "a.txt"}));
  // Everyone may reach the area; LOCKED can be searched but not listed, CLOSED neither.
  std::filesystem::permissions(machine.dir.path(), std::filesystem::perms::all);
  ASSERT_EQ(::chmod((machine.dir / "locked").c_str(), 0311), 0);
  ASSERT_EQ(::chmod((machine.dir / "closed").c_str(), 0), 0);
  // The checks run in a child that gives up root.
  const std::string failed = testing::failedCheckInChild([&] { return unreadableDirectories(*this); });
  ::chmod((machine.dir / "locked").c_str(), 0755);
  ::chmod((machine.dir / "closed").c_str(), 0755);
  if (failed == no_ordinary_user) GTEST_SKIP() << failed;
  EXPECT_EQ(failed, "") << "failed check, run as an ordinary user";
}

}  // namespace
}  // namespace dk

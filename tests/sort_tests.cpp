/*
 * Checks the order and the filtering of a panel's entry list. Each test builds entries in memory,
 * wraps them in a panel with a chosen sort value, runs the sort or filter functions on it and
 * compares the names then shown. The filter tests call applyFilter before sortPanel, so the sort
 * works on what the filter left shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/panels/panel_sort.h"

namespace dk {
namespace {

// The attributes are DOS bits: 0x20 archive, 0x10 directory, 0x04 system, 0x02 hidden. The order
// number decides the place when the panel is unsorted.
FileEntry entry(const char* name, std::uint8_t attributes = 0x20, std::uint16_t order = 0, std::uint16_t date = 0,
                std::uint32_t size = 0) {
  FileEntry e;
  e.setName(name);
  e.attributes = attributes;
  e.order = order;
  e.date = date;
  e.size = size;
  return e;
}

std::vector<std::string> shownNames(const PanelRecord& panel) {
  std::vector<std::string> names;
  for (const FileEntry& e : panel.shownEntries()) names.emplace_back(e.nameView());
  return names;
}

PanelRecord panelWith(std::vector<FileEntry> entries, std::uint8_t sort) {
  PanelRecord panel;
  panel.entries = std::move(entries);
  // Counts the entries after the move, from the panel's own list. With the end at the full count
  // all entries are shown, so a test can sort without filtering first.
  panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());
  panel.settings().sort = sort;
  return panel;
}

using Names = std::vector<std::string>;

// io.sys (0x24) has the system bit, so it precedes alpha despite its name, but still follows the
// directories.
TEST(SortTest, NameOrderPutsDirectoriesParentAndSystemFilesFirst) {
  PanelRecord panel = panelWith({entry("zeta.txt", 0x20, 1), entry("DOCS", 0x10, 2), entry("io.sys", 0x24, 3),
                                 entry("..", 0x10, 0), entry("alpha", 0x20, 4), entry("ADIR", 0x10, 5)},
                                panel_sort::name);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"..", "ADIR", "DOCS", "io.sys", "alpha", "zeta.txt"}));
}

// In a blank-padded name the seventh character of readme.txt is a blank (0x20), lower than the 1
// (0x31) of readme1.
TEST(SortTest, BlankFillSortsLowest) {
  PanelRecord panel =
      panelWith({entry("readme1", 0x20, 1), entry("readme.txt", 0x20, 2), entry("readme", 0x20, 3)}, panel_sort::name);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"readme", "readme.txt", "readme1"}));
}

TEST(SortTest, EachOrderUsesItsKey) {
  // a.zip and d share date 300 and size 5, so both the time and the size case fall back on the
  // name. Size runs from large to small, and d without an extension comes first by extension.
  auto make = [] {
    return std::vector<FileEntry>{entry("b.txt", 0x20, 1, 100, 10), entry("a.zip", 0x20, 2, 300, 5),
                                  entry("c.doc", 0x20, 3, 200, 50), entry("d", 0x20, 4, 300, 5)};
  };
  struct Case {
    std::uint8_t sort;
    Names expected;
  } cases[] = {
      {panel_sort::name, {"a.zip", "b.txt", "c.doc", "d"}},
      {panel_sort::extension, {"d", "c.doc", "b.txt", "a.zip"}},
      {panel_sort::time, {"a.zip", "d", "c.doc", "b.txt"}},  // newest first, then by name
      {panel_sort::size, {"c.doc", "b.txt", "a.zip", "d"}},
      {8, {"b.txt", "a.zip", "c.doc", "d"}},
  };
  for (const Case& c : cases) {
    PanelRecord panel = panelWith(make(), c.sort);
    sortPanel(panel);
    EXPECT_EQ(shownNames(panel), c.expected) << int(c.sort);
  }
}

// The result follows the order numbers 0, 1, 2, 3, so b.txt stays ahead of a.txt.
TEST(SortTest, UnsortedMixesDirectoriesAndFilesAfterParent) {
  PanelRecord panel = panelWith(
      {entry("b.txt", 0x20, 2), entry("SUB", 0x10, 1), entry("..", 0x10, 0), entry("a.txt", 0x20, 3)}, 4);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"..", "SUB", "b.txt", "a.txt"}));
}

// The underscore (0x5F) lies between A (0x41) and a (0x61), and directories are in upper case
// here, files in lower case.
TEST(SortTest, UnderscoreSortsAfterLettersAmongDirectoriesBeforeThemAmongFiles) {
  PanelRecord panel = panelWith({entry("_X", 0x10), entry("A", 0x10), entry("_x.c", 0x20, 2), entry("a.c", 0x20, 3)},
                                panel_sort::name);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"A", "_X", "_x.c", "a.c"}));
}

// A file must pass both tests: main.c fails the second, tool.exe and run.bat the first. Filtered
// entries stay in the list, so the full end is still 5.
TEST(FilterTest, MaskWithExecutablesOnlyLeavesDirectories) {
  PanelRecord panel = panelWith({entry("..", 0x10), entry("SRC", 0x10, 1), entry("main.c", 0x20, 2),
                                 entry("tool.exe", 0x20, 3), entry("run.bat", 0x20, 4)},
                                panel_sort::name);
  panel.setFilterMask("*.c");
  panel.settings().executables_only = 1;
  applyFilter(panel);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"..", "SRC"}));
  EXPECT_EQ(panel.allEnd(), 5u);
}

TEST(FilterTest, HiddenDirectoryDisappearsAndLosesItsMarks) {
  PanelRecord panel = panelWith({entry("..", 0x10), entry("SECRET", 0x10 | 0x02 | 0x40, 1), entry("sys.x", 0x24 | 0x80, 2),
                                 entry("a.txt", 0x20 | 0x40, 3)},
                                panel_sort::name);
  panel.settings().show_hidden = 0;
  applyFilter(panel);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"..", "a.txt"}));
  // The entries behind the shown ones are those filtered out; SECRET came in with 0x40 and sys.x
  // with 0x80.
  for (std::size_t i = panel.shownCount(); i < panel.allEnd(); ++i)
    EXPECT_EQ(panel.entries[i].attributes & entry_mark::both, 0) << panel.entries[i].nameView();
  EXPECT_TRUE(panel.entries[1].isSelected());
}

TEST(FilterTest, ExecutablesOnlyAndCustomMask) {
  PanelRecord panel = panelWith({entry("a.com", 0x20, 1), entry("b.exe", 0x20, 2), entry("c.bat", 0x20, 3),
                                 entry("d.txt", 0x20, 4), entry("exe", 0x20, 5)},
                                panel_sort::name);
  panel.settings().executables_only = 1;
  applyFilter(panel);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"a.com", "b.exe", "c.bat"}));
  panel.settings().executables_only = 0;
  // The second filter brings d.txt back, so it looks at entries hidden before. The file exe fails
  // both times: it has no extension, and its name is longer than one character.
  panel.setFilterMask("?.*");
  applyFilter(panel);
  sortPanel(panel);
  EXPECT_EQ(shownNames(panel), (Names{"a.com", "b.exe", "c.bat", "d.txt"}));
}

TEST(ResortTest, ChangingTheOrderKeepsCursorAndTopOnTheSameNames) {
  PanelRecord panel = panelWith({entry("a", 0x20, 3, 1), entry("b", 0x20, 1, 3), entry("c", 0x20, 2, 2)}, panel_sort::name);
  sortPanel(panel);
  // Set after the first sort because both are indexes into the sorted list. By date the list
  // becomes b, c, a, so c moves from 2 to 1 and b from 1 to 0.
  panel.head.cursor = 2;  // c
  panel.head.top = 1;     // b
  panel.settings().sort = panel_sort::time;
  resortKeepingView(panel);
  EXPECT_EQ(shownNames(panel), (Names{"b", "c", "a"}));
  EXPECT_EQ(std::uint16_t{panel.head.cursor}, 1);
  EXPECT_EQ(std::uint16_t{panel.head.top}, 0);
}

}  // namespace
}  // namespace dk

/*
 * Checks selecting entries singly, by pattern and from restore marks. The tests build a panel in
 * memory with panelOf, call one function and look at the mark bits in the attributes. No disk is
 * read, so names keep the case given here.
 */
#include <gtest/gtest.h>

#include "dk/panels/panel_selection.h"

namespace dk {
namespace {

PanelRecord panelOf(std::initializer_list<std::pair<const char*, std::uint8_t>> entries) {
  PanelRecord panel;
  for (auto [name, attributes] : entries) {
    FileEntry e;
    e.setName(name);
    e.attributes = attributes;
    panel.entries.push_back(e);
  }
  // The entries count as shown only up to shown_end, so it must match the list.
  panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());
  return panel;
}

TEST(PanelSelectionTest, InsertTogglesButNeverTheParent) {
  PanelRecord panel = panelOf({{"..", 0x10}, {"a.txt", 0x20}});
  EXPECT_FALSE(toggleCursorSelection(panel));
  EXPECT_FALSE(panel.entries[0].isSelected());
  panel.head.cursor = 1;
  EXPECT_TRUE(toggleCursorSelection(panel));
  EXPECT_TRUE(panel.entries[1].isSelected());
  EXPECT_TRUE(toggleCursorSelection(panel));
  EXPECT_FALSE(panel.entries[1].isSelected());
}

TEST(PanelSelectionTest, GroupActions) {
  // 0x40 is the selected bit and 0x10 marks a directory, so SRC and b.c start out selected.
  PanelRecord panel = panelOf({{"..", 0x10}, {"SRC", 0x10 | 0x40}, {"a.c", 0x20}, {"b.c", 0x20 | 0x40}, {"c.h", 0x20}});
  EXPECT_TRUE(applyGroup(panel, GroupAction::select, "*.c"));
  EXPECT_TRUE(panel.entries[2].isSelected());
  EXPECT_TRUE(panel.entries[3].isSelected());
  EXPECT_FALSE(panel.entries[4].isSelected());
  EXPECT_TRUE(applyGroup(panel, GroupAction::invert, "*.*"));
  EXPECT_TRUE(panel.entries[1].isSelected());  // directories are skipped
  EXPECT_FALSE(panel.entries[2].isSelected());
  EXPECT_TRUE(panel.entries[4].isSelected());
  // Unlike invert, unselect with this pattern reaches directories too, so SRC loses its mark.
  EXPECT_TRUE(applyGroup(panel, GroupAction::unselect, "*.*"));
  for (const FileEntry& e : panel.entries) EXPECT_FALSE(e.isSelected()) << e.nameView();
  EXPECT_FALSE(applyGroup(panel, GroupAction::select, "*.zip"));
}

TEST(PanelSelectionTest, InvertOnDirectoriesOnlyFindsNoMatch) {
  PanelRecord panel = panelOf({{"..", 0x10}, {"A", 0x10}, {"B", 0x10}});
  EXPECT_FALSE(applyGroup(panel, GroupAction::invert, "*.*"));
  // The result tells whether an entry matched, not whether one changed: nothing was selected here.
  EXPECT_TRUE(applyGroup(panel, GroupAction::unselect, "*.*"));
}

TEST(PanelSelectionTest, RestoreSelectionKeepsTheRestoreMarks) {
  // 0x80 is the restore mark. The ".." has one too and still must not become selected.
  PanelRecord panel = panelOf({{"..", 0x10 | 0x80}, {"a", 0x20 | 0x80}, {"b", 0x20}});
  restoreSelection(panel);
  EXPECT_FALSE(panel.entries[0].isSelected());
  EXPECT_TRUE(panel.entries[1].isSelected());
  EXPECT_TRUE(panel.entries[1].hasRestoreMark());
  EXPECT_FALSE(panel.entries[2].isSelected());
}

}  // namespace
}  // namespace dk

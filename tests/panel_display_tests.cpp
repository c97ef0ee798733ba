/*
 * Checks what the panel drawing code puts into a cell buffer, without a machine or a screen. Tests
 * fill a `PanelRecord` by hand, choose a layout on the painter, wrap the record in a `PanelView`
 * and call the draw functions, then read characters and attributes back from the buffer. The frame
 * has to be drawn before the title, entries or contents, which overwrite parts of it. Geometry,
 * size texts, summaries and titles are also checked directly through the functions that compute
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "dk/panels/panel_draw.h"

namespace dk {
namespace {

// Takes the row before the column, whereas `buffer.at` takes the column first.
std::string rowText(const CellBuffer& buffer, int row, int column, int width) {
  std::string text;
  for (int i = 0; i < width; ++i) text += static_cast<char>(buffer.at(column + i, row).character);
  return text;
}

// Roles as distinct attributes: role r draws with attribute 0x10 + r.
std::uint8_t roleAttribute(int role) { return static_cast<std::uint8_t>(0x10 + role); }

class PanelDisplayTest : public ::testing::Test {
 protected:
  CellBuffer buffer;
  // The painter draws into `buffer`, so the buffer has to be declared, and thus constructed,
  // before it.
  PanelPainter painter{buffer, roleAttribute};
  PanelRecord panel;

  // Numbering starts at 100 to keep the names equally long: the entry at index i is f(100 +
  // i).txt, so a name on the screen tells its index.
  void addEntries(int count) {
    for (int i = 0; i < count; ++i) {
      FileEntry e;
      e.setName("f" + std::to_string(100 + i) + ".txt");
      e.attributes = 0x20;
      panel.entries.push_back(e);
    }
    // The entries are pushed in directly rather than read from a directory, so the end of the
    // shown range must be set by hand.
    panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());
  }
};

TEST_F(PanelDisplayTest, Geometry) {
  struct Case {
    int rows;
    bool full;
    bool menu;
    bool status;
    int top;
    int height;
    int entry_rows;
  } cases[] = {
      {25, false, false, true, 0, 15, 10}, {50, false, false, true, 0, 29, 24}, {43, false, false, false, 0, 25, 22},
      {25, true, false, true, 0, 23, 18},  {25, true, true, true, 1, 22, 17},   {50, true, false, false, 0, 48, 45},
  };
  // A panel loses 3 of its rows to the frame and header, and 5 when the mini status is on: 25 - 3
  // = 22, but 15 - 5 = 10. At full height it leaves two screen rows free, and a menu bar moves the
  // top down by one and costs one more row.
  for (const Case& c : cases) {
    PanelGeometry g = panelGeometry(true, {c.rows, c.full, c.menu, c.status});
    EXPECT_EQ(g.left, 40);
    EXPECT_EQ(g.top, c.top) << c.rows;
    EXPECT_EQ(g.height, c.height) << c.rows << c.full << c.menu;
    EXPECT_EQ(g.entry_rows, c.entry_rows) << c.rows << c.full << c.menu;
  }
}

TEST_F(PanelDisplayTest, BriefPanelOf18RowsShows54Entries) {
  painter.layout = {25, true, false, true};  // 18 entry rows
  addEntries(60);
  PanelView view{panel, false, true};
  drawFrame(painter, view);
  drawEntries(painter, view);
  // Entries fill rows 2 to 19 of one column before the next starts. The three columns begin at 1,
  // 14 and 27 and are 12 cells wide: 8 for the name, a blank and 3 for the extension.
  EXPECT_EQ(rowText(buffer, 2, 1, 12), "f100     txt");
  EXPECT_EQ(rowText(buffer, 2, 14, 12), "f118     txt");  // the 19th entry tops the second column
  EXPECT_EQ(rowText(buffer, 19, 27, 12), "f153     txt");  // the 54th is the last visible
  EXPECT_EQ(buffer.at(1, 2).attribute, roleAttribute(colour_role::panel_cursor));
  EXPECT_EQ(buffer.at(14, 2).attribute, roleAttribute(colour_role::panel));
  // Column 13 is the divider between the first two entry columns; it joins the frame at row 0 and
  // the line above the mini status at row 20.
  EXPECT_EQ(buffer.at(13, 2).character, 0xB3);
  EXPECT_EQ(buffer.at(13, 0).character, 0xD1);
  EXPECT_EQ(buffer.at(13, 20).character, 0xC1);
  EXPECT_EQ(rowText(buffer, 1, 5, 4), "Name");
  EXPECT_EQ(buffer.at(5, 1).attribute, roleAttribute(colour_role::panel_header));
}

TEST_F(PanelDisplayTest, SizesInTheFullFormat) {
  struct Case {
    std::uint32_t size;
    std::uint8_t attributes;
    const char* name;
    const char* text;
  } cases[] = {
      {2147483647u, 0x20, "big", "999999999"},  {999999999u, 0x20, "big", "999999999"},
      {1000, 0x20, "a", "     1000"},           {0, 0x10, "DIR", "\x10SUB-DIR\x11"},
      {0, 0x10, "..", "\x10UP--DIR\x11"},
  };
  for (const Case& c : cases) {
    FileEntry e;
    e.setName(c.name);
    e.attributes = c.attributes;
    e.size = c.size;
    EXPECT_EQ(sizeText(e, false), c.text) << c.size;
  }
}

TEST_F(PanelDisplayTest, SelectionSummary) {
  CountryInfo us;
  EXPECT_EQ(selectionSummary(1, 1, us), "1 byte in 1 selected file");
  EXPECT_EQ(selectionSummary(2048, 2, us), "2,048 bytes in 2 selected files");
  // K stands for 1,000 here and the digits are cut, not rounded: 123,456,789 gives 123,456K.
  // Written in full this line would take 41 characters and the next one 39, more than the 38 cells
  // inside a panel.
  EXPECT_EQ(selectionSummary(123456789, 1234, us), "123,456K bytes in 1,234 selected files");
  EXPECT_EQ(selectionSummary(2 * 0xFFFFFFFFull, 2, us), "8,589,934K bytes in 2 selected files");
}

TEST_F(PanelDisplayTest, MiniStatusShowsTheCursorEntryOrTheSummary) {
  painter.layout = {25, false, false, true};
  FileEntry e;
  e.setName("readme.txt");
  e.attributes = 0x20;
  e.size = 1234;
  // Packed DOS date: 6191 = 12 * 512 + 1 * 32 + 15, that is 1980 + 12, month 1, day 15. The time
  // below packs 9 hours and 5 minutes in the same manner.
  e.date = 6191;
  e.time = (9 << 11) | (5 << 5);
  panel.entries.push_back(e);
  panel.head.shown_end = 1;
  PanelView view{panel, false, true};
  drawMiniStatus(painter, view);
  // A panel of 15 rows has its lower frame at row 14, which puts the mini status at row 13.
  EXPECT_EQ(rowText(buffer, 13, 1, 38), "readme.txt        1234  1-15-92  9:05a");
  panel.entries[0].attributes |= entry_mark::selected;
  drawMiniStatus(painter, view);
  std::string summary = "1,234 bytes in 1 selected file";
  // The summary is centred on column 20: 30 characters start at column 5.
  EXPECT_EQ(rowText(buffer, 13, 20 - static_cast<int>(summary.size()) / 2, static_cast<int>(summary.size())), summary);
  EXPECT_EQ(buffer.at(20, 13).attribute, roleAttribute(colour_role::panel_selected));
}

TEST_F(PanelDisplayTest, Titles) {
  panel.setPath("C:\\WORK");
  EXPECT_EQ(panelTitle(panel, painter), " C:\\WORK ");
  panel.setFilterMask("*.C");
  panel.settings().executables_only = 1;
  EXPECT_EQ(panelTitle(panel, painter), " C:\\WORK\\*.c Progs ");
  panel.setFilterMask("");
  panel.settings().executables_only = 0;
  panel.setPath("C:\\PROJECTS\\TOOLKIT\\SOURCES\\PANELS\\DRAWING");  // 42 characters
  std::string title = panelTitle(panel, painter);
  // The 38 cells are two blanks, the 6 characters of "C:\..." and 30 left for the tail of the
  // path.
  EXPECT_EQ(title.size(), 38u);
  EXPECT_EQ(title.substr(0, 7), " C:\\...");
  EXPECT_EQ(title.substr(title.size() - 9), "\\DRAWING ");
  panel.settings().mode = panel_mode::info;
  EXPECT_EQ(panelTitle(panel, painter), " Info ");
}

TEST_F(PanelDisplayTest, TheLongestTitleIs38CellsAndLeavesTheCorners) {
  const std::string path36 = "C:\\PROJECTS\\TOOLKIT\\SOURCES\\PANEL\\AB";  // 36 characters: kept
  ASSERT_EQ(path36.size(), 36u);
  panel.setPath(path36);
  EXPECT_EQ(panelTitle(panel, painter), " " + path36 + " ");
  panel.setPath(path36 + "C");  // 37: shortened
  std::string title = panelTitle(panel, painter);
  EXPECT_EQ(title.size(), 38u);
  EXPECT_EQ(title.substr(0, 7), " C:\\...");
  EXPECT_EQ(title.substr(title.size() - 5), "\\ABC ");
  // The longest title fills columns 1 to 38 of its panel, so both corners at 0 and 39 must survive
  // it, on either side of the screen.
  for (bool right : {false, true}) {
    PanelView view{panel, right, true};
    drawFrame(painter, view);
    drawTitle(painter, view);
    const int left = right ? 40 : 0;
    EXPECT_EQ(buffer.at(left, 0).character, 0xC9) << right;
    EXPECT_EQ(buffer.at(left + 39, 0).character, 0xBB) << right;
    EXPECT_EQ(buffer.at(left + 1, 0).character, ' ') << right;
    EXPECT_EQ(buffer.at(left + 38, 0).character, ' ') << right;
  }
}

TEST_F(PanelDisplayTest, TitleOfTheRightPanelAvoidsTheClock) {
  panel.setPath("C:\\PROJECTS\\TOOLKIT\\SOURCES\\PANELS\\DRAWING");
  painter.clock_on = true;
  PanelView view{panel, true, true};
  // No frame is drawn here, so the cells beside the title keep their initial state and show
  // exactly where it starts and ends.
  drawTitle(painter, view);
  // 31 cells with the 12-hour clock, centre moved left by 2: columns 43-73.
  EXPECT_EQ(buffer.at(42, 0).character, ' ');
  EXPECT_EQ(buffer.at(44, 0).character, 'C');
  EXPECT_EQ(buffer.at(73, 0).character, ' ');
  EXPECT_EQ(buffer.at(72, 0).character, 'G');
  EXPECT_EQ(buffer.at(43, 0).attribute, roleAttribute(colour_role::panel_cursor));
  EXPECT_NE(buffer.at(74, 0).attribute, roleAttribute(colour_role::panel_cursor));
}

TEST_F(PanelDisplayTest, DrawCursorChangesOnlyTheCursorCells) {
  painter.layout = {25, true, false, true};
  addEntries(30);
  // Index 20 is the third entry of the second column (20 - 18 = 2), so it sits at column 14, row 2
  // + 2 = 4.
  panel.head.cursor = 20;
  PanelView view{panel, false, true};
  drawFrame(painter, view);
  drawEntries(painter, view);
  EXPECT_EQ(buffer.at(14, 4).attribute, roleAttribute(colour_role::panel_cursor));
  // Passing false redraws the entry in its normal colours, and the returned rectangle names the
  // cells that were touched.
  Rect cells = drawCursor(painter, view, false);
  EXPECT_EQ(cells.column, 14);
  EXPECT_EQ(cells.row, 4);
  EXPECT_EQ(cells.width, 12);
  EXPECT_EQ(buffer.at(14, 4).attribute, roleAttribute(colour_role::panel));
}

TEST_F(PanelDisplayTest, InfoPanelWithoutDirinfo) {
  painter.layout = {25, true, false, true};
  panel.settings().mode = panel_mode::info;
  panel.info.drive = 'C';
  // Sectors per cluster, free clusters, bytes per sector, total clusters: 1000 * 8 * 512 gives the
  // 4,096,000 bytes expected below.
  panel.info.free_space = {8, 100, 512, 1000};
  PanelRecord passive;
  passive.settings().visible = 0;
  PanelView view{panel, false, true};
  drawFrame(painter, view);
  drawContents(painter, view, passive);
  std::string none = " No `dirinfo' file in this directory";
  EXPECT_EQ(rowText(buffer, 12, 20 - 18, 36), none);
  EXPECT_EQ(rowText(buffer, 1, 4, 33), "The Dravik Commander, Version 4.0");
  std::string total = "4,096,000 total bytes on drive C:";
  EXPECT_EQ(rowText(buffer, 6, 20 - static_cast<int>(total.size()) / 2, static_cast<int>(total.size())), total);
  EXPECT_EQ(rowText(buffer, 5, 5, 31), "Volume in drive C: has no label");
}

// Host disks of 270 GB and of 8 TB, and two files of 4 GiB and more in the
// passive panel: no count wraps at 32 bits, every byte row follows one rule
// (a number too wide for its row loses three digits and gets "K", and three
// more with "M" when that is still too wide), and no row reaches the frame.
TEST_F(PanelDisplayTest, InfoPanelOnLargeDisks) {
  struct Disk {
    const char* name;
    FreeSpace space;  // 4,096-byte clusters
    std::string total;
    std::string free;
  };
  // A row has 36 cells for text, as a blank stays on each side. 66,053,021 clusters of 4,096 bytes
  // are 270,553,174,016 bytes: 39 characters in full, exactly 36 with K. For 8 TB even the K form
  // takes 38, so M is used. Free space is judged on its own, so the last disk shows M in one row
  // and K in the other.
  const Disk disks[] = {
      {"270 GB", {8, 18'998'443, 512, 66'053'021}, "270,553,174K total bytes on drive C:",
       "77,817,622K bytes free on drive C:"},
      {"270 GB, 83 GB free", {8, 20'464'225, 512, 66'053'021}, "270,553,174K total bytes on drive C:",
       "83,821,465K bytes free on drive C:"},
      {"8 TB", {8, 1'000'000'000, 512, 0x80000000u}, "8,796,093M total bytes on drive C:",
       "4,096,000M bytes free on drive C:"},
      {"8 TB, 900 GB free", {8, 219'726'562, 512, 0x80000000u}, "8,796,093M total bytes on drive C:",
       "899,999,997K bytes free on drive C:"},
  };
  for (const Disk& disk : disks) {
    SCOPED_TRACE(disk.name);
    painter.layout = {25, true, false, true};
    panel.settings().mode = panel_mode::info;
    panel.info.drive = 'C';
    panel.info.free_space = disk.space;
    PanelRecord passive;
    passive.settings().visible = 1;
    for (const char* name : {"big1.iso", "big2.iso"}) {
      FileEntry e;
      e.setName(name);
      e.attributes = 0x20;
      // The usage row counts whole clusters: each file of 4,294,967,295 bytes rounds up to
      // 4,294,967,296, and two of them make the 8,589,934,592 expected below.
      e.size = 0xFFFFFFFF;
      passive.entries.push_back(e);
    }
    passive.head.shown_end = 2;
    PanelView view{panel, false, true};
    drawFrame(painter, view);
    drawContents(painter, view, passive);
    // Reads as many cells as the expected text has, from where a centred text of that length
    // starts; half of an odd length is rounded down, so 35 characters start at column 3.
    auto centred = [&](int row, const std::string& text) {
      return rowText(buffer, row, 20 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size()));
    };
    const std::string used = "2 files use 8,589,934,592 bytes in";
    EXPECT_EQ(centred(6, disk.total), disk.total);
    EXPECT_EQ(centred(7, disk.free), disk.free);
    EXPECT_EQ(centred(8, used), used);
    for (int row = 3; row <= 8; ++row) {
      EXPECT_EQ(buffer.at(0, row).character, 0xBA) << row;  // the frame stays whole
      EXPECT_EQ(buffer.at(39, row).character, 0xBA) << row;
      EXPECT_EQ(buffer.at(1, row).character, ' ') << row;  // and a blank stays beside it
      EXPECT_EQ(buffer.at(38, row).character, ' ') << row;
    }
  }
}

}  // namespace
}  // namespace dk

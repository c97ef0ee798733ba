/*
 * Paints panels into the screen buffer: frame, title, file entries, mini status and the info page.
 * Coordinates come from the panel's geometry plus fixed column offsets, and colours from the
 * painter's role table. The frame goes first because it blanks the interior; the contents then
 * fill it. Moving the cursor needs no full repaint, since drawCursor only recolours cells that
 * drawEntries has already written. Some functions return a rectangle, so callers can learn which
 * cells an area or a cursor covers.
 */
#include "dk/panels/panel_draw.h"

#include "dk/data/glyphs.h"
#include "dk/data/panel_texts.h"

#include <algorithm>
#include <string_view>

#include "dk/panels/number_format.h"
#include "dk/screen/markup.h"

namespace dk {

namespace {

// Offsets from the panel's left edge. Three names of 12 cells take 1-12, 14-25 and 27-38, which
// leaves 13 and 26 for the separators.
constexpr int brief_columns[] = {1, 14, 27};
constexpr int brief_separators[] = {13, 26};
// The full view has the name in 1-12, the size in 14-22, the date in 24-31 and the time in 33-38,
// with a separator in each gap.
constexpr int full_separators[] = {13, 23, 32};

PanelGeometry geometryOf(const PanelPainter& painter, bool right) { return panelGeometry(right, painter.layout); }

void put(PanelPainter& painter, int column, int row, std::uint8_t character, std::uint8_t attribute) {
  // Cells off the screen are dropped, so the helpers built on this may run past an edge. Code that
  // writes to the buffer directly does not have this check.
  if (column < 0 || column >= screen_columns || row < 0 || row >= painter.layout.screen_rows) return;
  painter.buffer.at(column, row) = Cell{character, attribute};
}

void putText(PanelPainter& painter, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char c : text) put(painter, column++, row, static_cast<std::uint8_t>(c), attribute);
}

void fillRow(PanelPainter& painter, int column, int row, int width, std::uint8_t character, std::uint8_t attribute) {
  for (int i = 0; i < width; ++i) put(painter, column + i, row, character, attribute);
}

// The end pieces replace the frame's own side cells, so the frame must be drawn before this row.
void separatorRow(PanelPainter& painter, const PanelGeometry& g, int row, std::uint8_t attribute) {
  put(painter, g.left, row, glyph::separator_left, attribute);
  fillRow(painter, g.left + 1, row, g.width - 2, glyph::single_horizontal, attribute);
  put(painter, g.left + g.width - 1, row, glyph::separator_right, attribute);
}

RoleAttributes rolesNormalAnd(const PanelPainter& painter, int highlighted) {
  return {painter.attribute(colour_role::panel), painter.attribute(highlighted), painter.attribute(highlighted),
          painter.attribute(highlighted)};
}

// Draws a markup line centred on the panel's centre column.
void drawCentred(PanelPainter& painter, const PanelGeometry& g, int row, std::string_view text,
                 const MarkupStrings& strings, int highlighted = colour_role::panel_header) {
  // The width is measured with the same strings that are drawn, so the line stays centred whatever
  // their length. Halves round down: a 9-cell text starts 4 cells left of the centre.
  int width = textWidth(text, strings);
  drawText(painter.buffer, g.centre() - width / 2, row, text, rolesNormalAnd(painter, highlighted), strings,
           g.width - 2);
}

int entryRole(const FileEntry& entry, bool underCursor) {
  if (underCursor) return entry.isSelected() ? colour_role::panel_selected_cursor : colour_role::panel_cursor;
  return entry.isSelected() ? colour_role::panel_selected : colour_role::panel;
}

std::uint8_t markerOf(const FileEntry& entry, bool laptop) {
  // With laptop colours a selected entry also gets a block character, so the selection can be seen
  // by shape and not only by colour. Hidden or system entries keep a different character in both
  // cases.
  if (laptop && entry.isSelected()) return entry.isHiddenOrSystem() ? glyph::full_block : glyph::right_half_block;
  return entry.isHiddenOrSystem() ? glyph::light_shade : ' ';
}

// The 12 name cells: name part in 8, marker, extension in 3; ".." unchanged.
void drawName(PanelPainter& painter, int column, int row, const FileEntry& entry, std::uint8_t attribute) {
  std::string_view name = entry.nameView();
  fillRow(painter, column, row, 12, ' ', attribute);
  // A name that starts with a dot is written whole. Splitting ".." at its first dot would leave
  // the name part empty.
  if (entry.startsWithDot()) {
    putText(painter, column, row, name.substr(0, 12), attribute);
    put(painter, column + 8, row, markerOf(entry, painter.laptop_colours), attribute);
    return;
  }
  auto dot = name.find('.');
  // Without a dot, find returns npos and the minimum becomes 8. "README.TXT" puts README in cells
  // 0-5, the marker in cell 8 and TXT in cells 9-11; the dot itself is not shown.
  putText(painter, column, row, name.substr(0, std::min<std::size_t>(dot, 8)), attribute);
  put(painter, column + 8, row, markerOf(entry, painter.laptop_colours), attribute);
  if (dot != std::string_view::npos) putText(painter, column + 9, row, name.substr(dot + 1, 3), attribute);
}

// The three texts are 9, 8 and 6 cells wide and so fill their columns exactly. The mini status
// uses the same offsets, which lines it up with the columns of a full view.
void drawFullColumns(PanelPainter& painter, int left, int row, const FileEntry& entry, bool sizesKnown,
                     std::uint8_t attribute) {
  putText(painter, left + 14, row, sizeText(entry, sizesKnown), attribute);
  putText(painter, left + 24, row, formatDate(entry.date, painter.country), attribute);
  putText(painter, left + 33, row, formatTime(entry.time, painter.country), attribute);
}

// Cells of the entry at window position `slot` (relative to the top entry).
Rect entryCells(const PanelGeometry& g, const PanelRecord& panel, int slot) {
  // The brief view fills one column downwards before it starts the next: with 18 entry rows, slot
  // 20 is column 1, row 2. The slot must be below three times the entry rows, or the column index
  // leaves the table.
  if (panel.isBrief()) {
    int column = slot / g.entry_rows;
    int row = slot % g.entry_rows;
    return {g.left + brief_columns[column], g.firstEntryRow() + row, 12, 1};
  }
  return {g.left + 1, g.firstEntryRow() + slot, 38, 1};
}

void drawEntry(PanelPainter& painter, const PanelView& view, const PanelGeometry& g, std::size_t index, bool underCursor) {
  const PanelRecord& panel = view.panel;
  const FileEntry& entry = panel.entries[index];
  const std::uint8_t attribute = painter.attribute(entryRole(entry, underCursor));
  Rect cells = entryCells(g, panel, static_cast<int>(index) - panel.head.top);
  drawName(painter, cells.column, cells.row, entry, attribute);
  if (!panel.isBrief()) {
    // The separators take the entry's colour too, so a cursor or selection shows as one unbroken
    // bar of 38 cells.
    for (int separator : full_separators) put(painter, g.left + separator, cells.row, glyph::single_vertical, attribute);
    fillRow(painter, g.left + 14, cells.row, 9, ' ', attribute);
    fillRow(painter, g.left + 24, cells.row, 8, ' ', attribute);
    fillRow(painter, g.left + 33, cells.row, 6, ' ', attribute);
    drawFullColumns(painter, g.left, cells.row, entry, panel.directory_sizes_known != 0, attribute);
  }
}

std::string shortenTitle(std::string_view text, std::size_t maximum) { return shortenPath(text, maximum); }

void drawInfoContents(PanelPainter& painter, const PanelView& view, const PanelRecord& passive) {
  const PanelGeometry g = geometryOf(painter, view.right);
  const InfoPanelState& info = view.panel.info;
  const CountryInfo& country = painter.country;
  auto number = [&](std::uint32_t value) { return formatNumber(value, {}, country); };
  const std::uint32_t cluster =
      static_cast<std::uint32_t>(info.free_space.sectors_per_cluster) * info.free_space.bytes_per_sector;
  const std::string drive(1, info.drive);

  std::string total = number(painter.memory.total);
  drawCentred(painter, g, g.top + 3, panel_text::memory_line, {total, {}, panel_text::memory_total});
  std::string free = number(painter.memory.free);
  drawCentred(painter, g, g.top + 4, panel_text::memory_line, {free, {}, panel_text::memory_free});
  // Without a label the first string stays empty and the closing words change; the drive letter is
  // used in both cases.
  if (info.label.empty())
    drawCentred(painter, g, g.top + 5, panel_text::volume_line, {{}, drive, panel_text::volume_has_no_label});
  else
    drawCentred(painter, g, g.top + 5, panel_text::volume_line, {info.label, drive, panel_text::volume_is});
  // Host disks pass 4 GiB: the products and sums are taken in 64 bits, and
  // a number too wide for its row is shown in K. A row keeps a blank
  // between its text and the frame on both sides.
  const std::size_t row_width = 36;
  std::string totalBytes = formatByteCountToFit(std::uint64_t{info.free_space.total_clusters} * cluster,
                                                panel_text::total_bytes_row.size(), row_width, country);
  drawCentred(painter, g, g.top + 6, panel_text::drive_bytes_line, {totalBytes, drive, panel_text::total_bytes});
  std::string freeBytes = formatByteCountToFit(std::uint64_t{info.free_space.free_clusters} * cluster,
                                               panel_text::bytes_free_row.size(), row_width, country);
  drawCentred(painter, g, g.top + 7, panel_text::drive_bytes_line, {freeBytes, drive, panel_text::bytes_free});

  // The totals describe the other panel, so these two rows stay blank unless it is a visible file
  // list.
  if (passive.isVisible() && passive.isFileList()) {
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    for (const FileEntry& entry : passive.shownEntries()) {
      if (entry.isDirectory()) continue;
      ++files;
      std::uint64_t size = entry.size;
      // Rounds each file up to whole clusters of the info panel's drive: with 2048 bytes, a size
      // of 1 counts as 2048, 2049 as 4096 and 0 stays 0. A cluster size of zero would divide by
      // zero, so plain sizes are added then.
      if (cluster != 0) size = (size + cluster - 1) / cluster * cluster;
      bytes += size;
    }
    const std::string filesWord(files == 1 ? panel_text::file_uses : panel_text::files_use);
    const std::string bytesWord(bytes == 1 ? panel_text::byte_in : panel_text::bytes_in);
    std::string line = "^r^V^r" + filesWord + "^r^W^r" + bytesWord;
    std::string filesText = number(files);
    // The file count and both words are measured first, because the byte count may only use what
    // they leave of the row.
    std::string bytesText =
        formatByteCountToFit(bytes, filesText.size() + filesWord.size() + bytesWord.size(), row_width, country);
    drawCentred(painter, g, g.top + 8, line, {filesText, bytesText, {}});
    std::string title = panelTitle(passive, painter);
    // Takes off the first and last character, the title's padding blanks, before the text is
    // centred again.
    std::string passiveTitle = shortenTitle(std::string_view(title).substr(1, title.size() - 2), 37);
    drawCentred(painter, g, g.top + 9, "^V", {passiveTitle, {}, {}});
  }

  const std::uint8_t normal = painter.attribute(colour_role::panel);
  if (!info.has_dirinfo) {
    drawCentred(painter, g, g.top + 12, panel_text::no_dirinfo, {});
    return;
  }
  // Lines end with CR LF or LF CR; a lone CR or LF is an ordinary character.
  const std::string& text = info.dirinfo;
  // Text starts below the lower separator row and stops above the bottom border; further lines are
  // not shown.
  int row = g.top + 11;
  int column = 0;
  for (std::size_t i = 0; i < text.size() && row < g.bottom(); ++i) {
    char c = text[i];
    bool pair = i + 1 < text.size() && ((c == '\r' && text[i + 1] == '\n') || (c == '\n' && text[i + 1] == '\r'));
    if (pair) {
      // Skips the second character of the pair, which would otherwise be drawn or taken as the
      // start of another pair.
      ++i;
      ++row;
      column = 0;
      continue;
    }
    if (c == '\t') {
      // Moves to the next multiple of 8: from column 3 to 8, and from 8 to 16. The skipped cells
      // keep the blanks drawn by the frame.
      column = (column / 8 + 1) * 8;
      continue;
    }
    // Long lines are cut at 36 cells, not wrapped. The column still counts on, so only a line end
    // brings the text back into view.
    if (column < 36) put(painter, g.left + 2 + column, row, static_cast<std::uint8_t>(c), normal);
    ++column;
  }
}

}  // namespace

std::string sizeText(const FileEntry& entry, bool directorySizesKnown) {
  if (entry.isParent()) return glyph::right_triangle + std::string(panel_text::parent_size) + glyph::left_triangle;
  // Once directory sizes are known, a directory shows its number like a file; ".." keeps its text
  // in either case.
  if (entry.isDirectory() && !directorySizesKnown)
    return glyph::right_triangle + std::string(panel_text::directory_size) + glyph::left_triangle;
  // Nine cells hold at most 999999999, so larger sizes show as nine nines. Without that limit the
  // padding below would get a negative count. A size of 1234 becomes five blanks and "1234".
  std::string digits = entry.size >= 1000000000u ? std::string(9, '9') : std::to_string(entry.size);
  return std::string(9 - digits.size(), ' ') + digits;
}

std::string selectionSummary(std::uint64_t bytes, std::uint32_t files, const CountryInfo& country) {
  // The words after the number are built first, since their length decides how much of the 36
  // cells the byte count may use.
  std::string rest = std::string(bytes == 1 ? panel_text::selected_byte : panel_text::selected_bytes);
  rest += panel_text::selected_in;
  rest += formatNumber(files, {}, country);
  rest += files == 1 ? panel_text::selected_file : panel_text::selected_files;
  return formatByteCount(bytes, rest.size(), 36, country) + rest;
}

std::string panelTitle(const PanelRecord& panel, const PanelPainter& painter) {
  if (panel.mode() == panel_mode::tree) return std::string(panel_text::tree_title);
  if (panel.mode() == panel_mode::info) return std::string(panel_text::info_title);
  std::string text(panel.path());
  std::uint8_t flags = argument_flag::upper_case;
  if (!panel.filterMask().empty()) {
    // A root path already ends in a backslash: "C:\" with the mask "*.TXT" gives "C:\*.TXT", not a
    // doubled backslash.
    if (text.empty() || text.back() != '\\') text += '\\';
    text += panel.filterMask();
    flags = argument_flag::path_case;
  }
  CaseTables cases{*painter.upper, *painter.lower};
  text = prepareArgument(text, flags, 80, cases);
  // Added after the case conversion, so this text keeps its own letters.
  if (panel.settings().executables_only != 0) text += panel_text::executables_only;
  // Everything after the leading blank, the closing blank too, fits in 37
  // cells: the title never covers the frame's corners.
  return " " + shortenTitle(text + " ", 37);
}

Rect panelRect(const PanelPainter& painter, bool right) {
  PanelGeometry g = geometryOf(painter, right);
  return {g.left, g.top, g.width, g.height};
}

Rect entryArea(const PanelPainter& painter, const PanelView& view) {
  PanelGeometry g = geometryOf(painter, view.right);
  return {g.left + 1, g.firstEntryRow(), g.width - 2, g.entry_rows};
}

// One row is skipped below the entries for the separator. drawMiniStatus works out the same row by
// itself, so the two must be changed together.
Rect miniStatusRow(const PanelPainter& painter, const PanelView& view) {
  PanelGeometry g = geometryOf(painter, view.right);
  return {g.left + 1, g.firstEntryRow() + g.entry_rows + 1, g.width - 2, 1};
}

// The order matters: the box and its blank interior come first, then the separators and column
// lines that replace some of those cells, and the title last, over the top border.
void drawFrame(PanelPainter& painter, const PanelView& view) {
  const PanelGeometry g = geometryOf(painter, view.right);
  const std::uint8_t normal = painter.attribute(colour_role::panel);
  const int right = g.left + g.width - 1;
  put(painter, g.left, g.top, glyph::double_top_left, normal);
  fillRow(painter, g.left + 1, g.top, g.width - 2, glyph::double_horizontal, normal);
  put(painter, right, g.top, glyph::double_top_right, normal);
  for (int row = g.top + 1; row < g.bottom(); ++row) {
    put(painter, g.left, row, glyph::double_vertical, normal);
    fillRow(painter, g.left + 1, row, g.width - 2, ' ', normal);
    put(painter, right, row, glyph::double_vertical, normal);
  }
  put(painter, g.left, g.bottom(), glyph::double_bottom_left, normal);
  fillRow(painter, g.left + 1, g.bottom(), g.width - 2, glyph::double_horizontal, normal);
  put(painter, right, g.bottom(), glyph::double_bottom_right, normal);

  const PanelRecord& panel = view.panel;
  if (panel.mode() == panel_mode::tree) {
    separatorRow(painter, g, g.bottom() - 2, normal);
  } else if (panel.mode() == panel_mode::info) {
    drawCentred(painter, g, g.top + 1, panel_text::info_heading, {});
    separatorRow(painter, g, g.top + 2, normal);
    separatorRow(painter, g, g.top + 10, normal);
  } else {
    RoleAttributes header = rolesNormalAnd(painter, colour_role::panel_header);
    if (panel.isBrief())
      drawText(painter.buffer, g.left + 5, g.top + 1, panel_text::brief_header, header);
    else
      drawText(painter.buffer, g.left + 5, g.top + 1, panel_text::full_header, header);
    const int lastLineRow = g.firstEntryRow() + g.entry_rows - 1;
    const bool status = painter.layout.mini_status;
    // Drawn before the column lines, which then put their junction characters into this row.
    if (status) separatorRow(painter, g, lastLineRow + 1, normal);
    // Draws one column line from a junction in the top border down past the last entry. It ends in
    // the mini status separator when there is one, and otherwise in the bottom border.
    auto columnLine = [&](int separator) {
      int column = g.left + separator;
      put(painter, column, g.top, glyph::single_meets_double_top, normal);
      for (int row = g.top + 1; row <= lastLineRow; ++row) put(painter, column, row, glyph::single_vertical, normal);
      if (status)
        put(painter, column, lastLineRow + 1, glyph::single_meets_single_bottom, normal);
      else
        put(painter, column, g.bottom(), glyph::single_meets_double_bottom, normal);
    };
    if (panel.isBrief())
      for (int s : brief_separators) columnLine(s);
    else
      for (int s : full_separators) columnLine(s);
  }
  drawTitle(painter, view);
}

void drawTitle(PanelPainter& painter, const PanelView& view) {
  const PanelGeometry g = geometryOf(painter, view.right);
  std::string title = panelTitle(view.panel, painter);
  int centre = g.centre();
  // Only a right panel on the top screen row has to leave room for the clock. Its title is
  // shortened if needed and moved left as it grows: with the 24-hour clock, 32 characters move the
  // centre by (32 - 30) / 2 + 1 = 2 cells, and 29 do not move it.
  if (g.top == 0 && painter.clock_on && view.right) {
    const bool clock24 = (painter.country.time_format & 1) != 0;
    const std::size_t usable = clock24 ? 32 : 31;
    const int threshold = clock24 ? 30 : 28;
    // The padding blanks are taken off before shortening and put back afterwards, so the result
    // has at most `usable` characters.
    if (title.size() > usable) title = " " + shortenTitle(title.substr(1, title.size() - 2), usable - 2) + " ";
    int length = std::min(static_cast<int>(title.size()), clock24 ? 33 : 32);
    if (length >= threshold) centre -= (length - threshold) / 2 + 1;
  }
  const std::uint8_t attribute = painter.attribute(view.active ? colour_role::panel_cursor : colour_role::panel);
  putText(painter, centre - static_cast<int>(title.size()) / 2, g.top, title, attribute);
}

void drawEntries(PanelPainter& painter, const PanelView& view) {
  const PanelGeometry g = geometryOf(painter, view.right);
  const PanelRecord& panel = view.panel;
  const std::uint8_t normal = painter.attribute(colour_role::panel);
  // Blank the entry cells (the column lines stay).
  for (int row = 0; row < g.entry_rows; ++row) {
    // Blanking every row first clears what an earlier, longer list left behind. The full view also
    // redraws its separators, because drawEntry may have given them a cursor or selection colour.
    if (panel.isBrief()) {
      for (int column : brief_columns) fillRow(painter, g.left + column, g.firstEntryRow() + row, 12, ' ', normal);
    } else {
      fillRow(painter, g.left + 1, g.firstEntryRow() + row, 12, ' ', normal);
      fillRow(painter, g.left + 14, g.firstEntryRow() + row, 9, ' ', normal);
      fillRow(painter, g.left + 24, g.firstEntryRow() + row, 8, ' ', normal);
      fillRow(painter, g.left + 33, g.firstEntryRow() + row, 6, ' ', normal);
      for (int separator : full_separators)
        put(painter, g.left + separator, g.firstEntryRow() + row, glyph::single_vertical, normal);
    }
  }
  const std::size_t perPage = static_cast<std::size_t>(entriesPerPage(panel, g.entry_rows));
  for (std::size_t slot = 0; slot < perPage; ++slot) {
    // Slots count from the top entry, so with top 40 the slot 5 shows entry 45. The loop ends
    // early when the list is shorter than the page.
    std::size_t index = panel.head.top + slot;
    if (index >= panel.shownCount()) break;
    // The passive panel keeps its cursor position but does not show it.
    drawEntry(painter, view, g, index, view.active && index == std::size_t{panel.head.cursor});
  }
}

void drawMiniStatus(PanelPainter& painter, const PanelView& view) {
  if (!painter.layout.mini_status || !view.panel.isFileList()) return;
  const PanelGeometry g = geometryOf(painter, view.right);
  const int row = g.firstEntryRow() + g.entry_rows + 1;
  const std::uint8_t normal = painter.attribute(colour_role::panel);
  fillRow(painter, g.left + 1, row, g.width - 2, ' ', normal);
  const PanelRecord& panel = view.panel;
  std::uint32_t files = 0;
  std::uint64_t bytes = 0;  // selected files of 4 GiB and more would wrap 32 bits
  for (const FileEntry& entry : panel.shownEntries()) {
    if (!entry.isSelected()) continue;
    // A selected directory of unknown size is left out of both sums. If nothing else is selected,
    // the count stays 0 and the row shows the cursor entry instead.
    if (entry.isDirectory() && panel.directory_sizes_known == 0) continue;
    ++files;
    bytes += entry.size;
  }
  if (files != 0) {
    std::string text = selectionSummary(bytes, files, painter.country);
    putText(painter, g.centre() - static_cast<int>(text.size()) / 2, row, text,
            painter.attribute(colour_role::panel_selected));
    // The summary replaces the details of the cursor entry; the row never shows both.
    return;
  }
  const FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr) return;
  putText(painter, g.left + 1, row, entry->nameView(), normal);
  drawFullColumns(painter, g.left, row, *entry, panel.directory_sizes_known != 0, normal);
}

void drawContents(PanelPainter& painter, const PanelView& view, const PanelRecord& passive) {
  switch (view.panel.mode()) {
    case panel_mode::file_list:
      drawEntries(painter, view);
      drawMiniStatus(painter, view);
      break;
    case panel_mode::info:
      drawInfoContents(painter, view, passive);
      break;
    default:
      break;  // the tree lines are drawn by the tree panel
  }
}

// Shows or removes the cursor bar and returns the cells it changed, or an empty rectangle when the
// cursor entry is outside the list or the visible page. The entry must already be drawn, because
// its name and columns are not written again.
Rect drawCursor(PanelPainter& painter, const PanelView& view, bool on) {
  const PanelRecord& panel = view.panel;
  if (panel.head.cursor >= panel.shownCount() || panel.head.cursor < panel.head.top) return {};
  const PanelGeometry g = geometryOf(painter, view.right);
  const int slot = panel.head.cursor - panel.head.top;
  if (slot >= entriesPerPage(panel, g.entry_rows)) return {};
  const FileEntry& entry = panel.entries[panel.head.cursor];
  Rect cells = entryCells(g, panel, slot);
  // With `on` false this gives the entry's ordinary or selected colour, which is how the bar is
  // taken away.
  const std::uint8_t attribute = painter.attribute(entryRole(entry, on));
  // The marker is written again because with laptop colours it depends on the selection, which may
  // have been toggled since the entry was drawn.
  put(painter, cells.column + 8, cells.row, markerOf(entry, painter.laptop_colours), attribute);
  // Only the colours change here. In the full view the 38 cells include the separators, as in
  // drawEntry.
  for (int i = 0; i < cells.width; ++i) painter.buffer.at(cells.column + i, cells.row).attribute = attribute;
  return cells;
}

}  // namespace dk

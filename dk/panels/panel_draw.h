#pragma once
// Drawing a panel into the screen buffer: frame, title, entries, cursor,
// mini status line and the info panel.

#include <cstdint>
#include <functional>
#include <string>

#include "dk/core/dos_types.h"
#include "dk/data/colour_roles.h"
#include "dk/panels/match_pattern.h"
#include "dk/panels/panel_geometry.h"
#include "dk/core/cell.h"

namespace dk {

// Memory figures of the info panel, in bytes.
struct MemoryFacts {
  std::uint32_t total = 0;  // top-of-memory paragraph of the prefix times 16
  std::uint32_t free = 0;   // the data area (or the largest image block) times 16
};

struct PanelPainter {
  CellBuffer& buffer;
  std::function<std::uint8_t(int role)> attribute;
  CountryInfo country{};
  PanelLayout layout{};
  bool clock_on = false;        // option 247
  bool laptop_colours = false;  // option 250 = 2
  const CaseTable* upper = &identityCaseTable();
  const CaseTable* lower = &identityCaseTable();
  MemoryFacts memory{};
};

// Which panel and how it is shown.
struct PanelView {
  const PanelRecord& panel;
  bool right = false;
  bool active = false;
};

// The title text: " C:\WORK\*.c Progs " (file list), " Tree ", " Info ".
[[nodiscard]] std::string panelTitle(const PanelRecord& panel, const PanelPainter& painter);

void drawFrame(PanelPainter& painter, const PanelView& view);
void drawTitle(PanelPainter& painter, const PanelView& view);
// Entries and mini status (file list) or the info text. `passive` is the
// other panel, described by an info panel.
void drawContents(PanelPainter& painter, const PanelView& view, const PanelRecord& passive);
void drawEntries(PanelPainter& painter, const PanelView& view);
void drawMiniStatus(PanelPainter& painter, const PanelView& view);
// Redraws the cursor entry's cells with or without the bar; returns them
// (width 0 when the cursor is past the last shown entry).
Rect drawCursor(PanelPainter& painter, const PanelView& view, bool on);
[[nodiscard]] Rect entryArea(const PanelPainter& painter, const PanelView& view);
[[nodiscard]] Rect miniStatusRow(const PanelPainter& painter, const PanelView& view);
[[nodiscard]] Rect panelRect(const PanelPainter& painter, bool right);

// The selection summary: "1,234K bytes in 12 selected files".
[[nodiscard]] std::string selectionSummary(std::uint64_t bytes, std::uint32_t files, const CountryInfo& country);
// The 9-cell size column: digits, nine nines from 1,000,000,000 up, SUB-DIR, UP--DIR.
[[nodiscard]] std::string sizeText(const FileEntry& entry, bool directorySizesKnown);

}  // namespace dk

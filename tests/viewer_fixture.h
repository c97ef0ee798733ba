#pragma once
// The viewer on the sim display: the dialog fixture's screen and scripted
// keys, a search memory, and the services the viewer is started with.

#include <string>
#include <string_view>
#include <vector>

#include "dialog_fixture.h"
#include "dk/viewers/viewer.h"

namespace dk::testing {

struct ViewerFixture : DialogFixture {
  ViewerFixture() { state->transient.screen_rows = 25; }

  // Views `path` of `dos` with `pressed` (Esc once they are used up); `seen`
  // holds the screen at every key read.
  ViewerOutcome view(OsServices& dos, std::string_view path, std::vector<KeyWord> pressed) {
    script(std::move(pressed));
    ViewerServices services{*state, dos, dialogs, keys, search};
    return runViewer(services, path);
  }
  ViewerOutcome view(std::string_view content, std::vector<KeyWord> pressed) {
    os.addFile("C:\\FILE.TXT", content);
    return view(os, "C:\\FILE.TXT", std::move(pressed));
  }
  // Row `row` of the screen at the k-th key read (the last read by default).
  [[nodiscard]] std::string row(int row, std::size_t k = SIZE_MAX) const {
    const CellBuffer& at = k == SIZE_MAX ? seen.back() : seen.at(k);
    return characters(at, Rect{0, row, screen_columns, 1})[0];
  }
  [[nodiscard]] std::string cells(int column, int row, int width, std::size_t k = SIZE_MAX) const {
    const CellBuffer& at = k == SIZE_MAX ? seen.back() : seen.at(k);
    return characters(at, Rect{column, row, width, 1})[0];
  }
  [[nodiscard]] const Cell& cell(int column, int row, std::size_t k = SIZE_MAX) const {
    const CellBuffer& at = k == SIZE_MAX ? seen.back() : seen.at(k);
    return at.at(column, row);
  }
  // The percentage field and the column field of the status line.
  [[nodiscard]] std::string percent(std::size_t k = SIZE_MAX) const { return cells(75, 0, 3, k); }
  [[nodiscard]] std::string column(std::size_t k = SIZE_MAX) const { return cells(44, 0, 7, k); }

  SearchMemory search;
};

namespace viewer_key {
inline constexpr KeyWord esc = 0x011B, f2 = 0x3C00, f4 = 0x3E00, f7 = 0x4100, shift_f7 = 0x5A00, f10 = 0x4400;
inline constexpr KeyWord up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
inline constexpr KeyWord ctrl_left = 0x7300, ctrl_right = 0x7400;
inline constexpr KeyWord page_up = 0x4900, page_down = 0x5100, home = 0x4700, end = 0x4F00, enter = 0x1C0D;
}  // namespace viewer_key

// The key words that type `text` into an input line.
inline std::vector<KeyWord> typing(std::string_view text) {
  std::vector<KeyWord> out;
  for (char c : text) out.push_back(typed(c));
  return out;
}

inline std::vector<KeyWord> operator+(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace dk::testing

#pragma once
// The editor on the sim display: the viewer fixture's screen, keys and
// search memory, and the editor's services.

#include <string>
#include <string_view>
#include <vector>

#include "dk/viewers/editor.h"
#include "viewer_fixture.h"

namespace dk::testing {

struct EditorFixture : ViewerFixture {
  EditorOutcome edit(OsServices& dos, std::string_view path, std::vector<KeyWord> script_keys,
                     std::size_t capacity = 0) {
    script(std::move(script_keys));
    EditorServices services{{*state, dos, dialogs, keys, search}};
    services.capacity = capacity;
    return runEditor(services, path);
  }
  // Edits C:\FILE.TXT holding `content` and returns what is on the disk afterwards.
  std::string editAndSave(std::string_view content, std::vector<KeyWord> script_keys) {
    os.addFile("C:\\FILE.TXT", content);
    edit(os, "C:\\FILE.TXT", std::move(script_keys) + std::vector<KeyWord>{0x3C00});
    return os.fileContent("C:\\FILE.TXT").value_or("<gone>");
  }
  // The status line's line and column fields at the k-th key read.
  [[nodiscard]] std::string lineField(std::size_t k = SIZE_MAX) const { return cells(46, 0, 5, k); }
  [[nodiscard]] std::string columnField(std::size_t k = SIZE_MAX) const { return cells(56, 0, 5, k); }
  [[nodiscard]] std::string marks(std::size_t k = SIZE_MAX) const { return cells(38, 0, 2, k); }

  struct editor_key {
    static constexpr KeyWord f2 = 0x3C00, shift_f2 = 0x5500, f4 = 0x3E00, f7 = 0x4100, shift_f7 = 0x5A00;
    static constexpr KeyWord shift_f10 = 0x5D00, del = 0x5300, backspace = 0x0E08, ctrl_backspace = 0x0E7F;
    static constexpr KeyWord ctrl_t = 0x1414, ctrl_k = 0x250B, ctrl_y = 0x1519, ctrl_u = 0x1615, ctrl_q = 0x1011;
    static constexpr KeyWord ctrl_a = 0x1E01, ctrl_home = 0x7700, ctrl_end = 0x7500, tab = 0x0F09;
  };
};

}  // namespace dk::testing

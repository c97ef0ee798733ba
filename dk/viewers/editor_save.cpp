/*
 * Writes the edited text to its file, under the same or a new name, and asks about changes when
 * the editor is left. Both saveAs() and leave() can end in save(), whose result tells whether the
 * text was written. Once the progress box is up, the ways out of save() lead through finish(),
 * which closes that box, reports an error and updates the editor's state.
 */
#include "dk/viewers/editor_internal.h"

#include <algorithm>
#include <array>
#include <string>

#include "dk/core/safe_save.h"
#include "dk/data/editor_texts.h"
#include "dk/screen/message_box.h"
#include "dk/viewers/file_start.h"
#include "dk/viewers/viewer_format.h"

namespace dk::editing {

bool Editor::save() {
  // The current line is edited in a buffer of its own and has to be in the text before the text is
  // written.
  storeLine();
  Boxes& boxes = services_.dialogs.boxes();
  const std::string name = shownName(services_, path_, editor_texts::name_maximum);
  boxes.setArgument(1, name);
  boxes.clearOnceFlag();
  (void)boxes.showBoxOnce(editor_texts::saving, 40, 7);
  DiskCall disk(services_.os, services_.state.transient.critical_error_happened);
  bool saved = false;
  DosError error = dos_error::none;
  bool report = false;
  auto finish = [&] {
    boxes.closeBox(SaveAreaId::progress);
    // A cancelled diskette check or a refused overwrite leaves `report` false, so those end
    // without an error box.
    if (report && error != dos_error::critical_error_failed) {
      boxes.setArgument(1, name);
      const std::array<BoxLine, 2> lines{editor_texts::write_error, "^V"};
      BoxTexts texts;
      texts.title = editor_texts::edit_title;
      texts.lines = lines;
      texts.error = true;
      (void)messageBox(services_.dialogs, texts);
    }
    if (saved) {
      text_.modified = false;
      drawStatusFrame();
    }
    const auto& t = services_.state.transient;
    auto full = disk([&](OsServices& os) { return os.canonicalPath(path_); });
    const std::string home = upperCased(t.home_directory.text());
    // The names are joined with no separator added, so the home directory's text has to end in one
    // for a match.
    if (full.ok() && upperCased(full.value) == home + "DK.EXT") {
      auto& extension = services_.state.carryOver().extension_text;
      // One byte is kept back for the 0x1A end mark: longer text is cut, shorter text leaves zeros
      // behind the mark.
      const std::size_t n = std::min<std::size_t>(extension.size() - 1, text_.length());
      std::fill(extension.begin(), extension.end(), 0);
      std::copy_n(text_.bytes().begin(), n, extension.begin());
      extension[n] = 0x1A;
    }
    return saved;
  };
  if (services_.diskette_check && !services_.diskette_check(path_)) return finish();
  std::uint8_t attributes = 0;
  const auto existing = disk([&](OsServices& os) { return os.getAttributes(path_); });
  if (existing.ok()) {
    attributes = existing.value;
  } else if (existing.error != dos_error::file_not_found) {
    error = existing.error;
    report = true;
    return finish();
  }
  // A new file starts from 0 and gets just the archive bit; an existing one also keeps its lower
  // six bits, read-only among them.
  attributes = static_cast<std::uint8_t>((attributes & 0x3F) | attribute::archive);
  if ((attributes & attribute::read_only) != 0) {
    boxes.setArgument(1, name);
    const std::array<BoxLine, 3> lines{"^V", editor_texts::read_only, editor_texts::overwrite};
    BoxTexts texts;
    texts.title = editor_texts::edit_title;
    texts.lines = lines;
    texts.buttons = yes_no_buttons;
    if (questionBox(services_.dialogs, texts) != 0) return finish();
    const DosError cleared = disk([&](OsServices& os) {
      return os.setAttributes(path_, static_cast<std::uint8_t>(attributes & ~attribute::read_only));
    });
    if (cleared != dos_error::none) {
      error = cleared;
      report = true;
      return finish();
    }
    // The attributes on disk have changed by now, so this stays true even if the save below fails.
    written_ = true;
  }
  const SafeSave result = saveFileSafely(disk, path_, text_.bytes(), attributes);
  if (result.saved || result.device) written_ = written_ || result.saved;
  saved = result.saved;
  if (!saved) {
    error = result.error;
    report = true;
    // Puts back the read-only bit that was cleared for the save that failed.
    if ((attributes & attribute::read_only) != 0)
      (void)disk([&](OsServices& os) { return os.setAttributes(path_, attributes); });
  }
  return finish();
}

bool Editor::saveAs() {
  // Zero-filled and one longer than the longest name, so the text read back below ends at a zero.
  std::array<char, editor_texts::name_maximum + 1> name{};
  std::copy_n(path_.begin(), std::min(path_.size(), name.size() - 1), name.begin());
  if (inputBox(services_.dialogs, editor_texts::edit_title, editor_texts::save_as_prompt, name, 64) != 0)
    return false;
  const std::string edited(name.data());
  if (edited.empty()) return false;
  path_ = edited;
  drawStatusFrame();
  return save();
}

bool Editor::leave() {
  if (!text_.modified && !text_.lineChanged()) return true;
  const std::array<BoxLine, 1> lines{editor_texts::changed};
  BoxTexts texts;
  texts.title = editor_texts::edit_title;
  texts.lines = lines;
  texts.buttons = editor_texts::leave_buttons;
  switch (questionBox(services_.dialogs, texts)) {
    // A failed or cancelled save returns false, which keeps the editor open.
    case 0: return save();
    case 1: return true;
    default: return false;
  }
}

}  // namespace dk::editing

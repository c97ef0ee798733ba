#pragma once
// Running a dialog: the box of a template, its controls, the dialog keys and
// the mouse rules, until it is accepted (the chosen button's index, 0 without
// a button row) or cancelled (255).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "dk/screen/box_display.h"
#include "dk/data/dialog_template.h"
#include "dk/screen/key_reader.h"
#include "dk/screen/mouse.h"

namespace dk {

inline constexpr std::uint8_t check_mark_pointer = 0xFB;

// What the caller passes with a dialog.
struct DialogCall {
  std::string_view inserted;                    // ^I
  std::span<const std::string_view> sources;    // texts the box arguments name
  std::span<const DialogVariable> variables;    // what the controls work on
};

class Dialogs;

// The state of the running dialog, as check routines see it.
class DialogRun {
 public:
  // The text in an input line's edit buffer.
  [[nodiscard]] std::string_view inputText(std::size_t control) const;
  [[nodiscard]] const DialogCall& call() const { return call_; }
  [[nodiscard]] bool altF10() const { return alt_f10_; }

 private:
  friend class Dialogs;
  DialogRun(const Dialogs& dialogs, const DialogTemplate& dialog, const DialogCall& call)
      : dialogs_(dialogs), dialog_(dialog), call_(call) {}
  const Dialogs& dialogs_;
  const DialogTemplate& dialog_;
  const DialogCall& call_;
  bool alt_f10_ = false;
};

// What a dialog asks of the parts around it; each may be left empty.
struct DialogHooks {
  // True when the command works on the right panel (panel-relative
  // templates); without it, whether the active panel is the right one.
  std::function<bool()> right_panel;
  // Takes the place of the key reader (tests script the keys with it).
  std::function<KeyWord(std::uint8_t keyBarContext)> read_key;
};

class Dialogs {
 public:
  Dialogs(Boxes& boxes, KeyReader& keys, Mouse& mouse, DialogHooks hooks = {});

  [[nodiscard]] Boxes& boxes() { return boxes_; }
  void setHooks(DialogHooks hooks) { hooks_ = std::move(hooks); }

  // Runs the dialog; returns 0, 1, 2, ... for the accepting button (values
  // are copied out only for 0) or 255 when cancelled.
  std::uint8_t run(const DialogTemplate& dialog, const DialogCall& call = {});

  // Set when the last dialog with flag 8 was accepted by Alt-F10.
  [[nodiscard]] bool altF10Marker() const { return alt_f10_marker_; }
  // The help topic in force (a template's topic stays set after the dialog).
  [[nodiscard]] std::uint8_t helpTopic() const;
  void setHelpTopic(std::uint8_t topic);

  // Read key with help for a key-bar context (FCxxh while a mouse button is down).
  KeyWord readKey(std::uint8_t keyBarContext);
  // Buttons held (bit 0 left, 1 right, 2 middle, swapped for a left-handed
  // mouse) and the cell under the pointer.
  using Pointer = MouseReading;
  [[nodiscard]] Pointer pointer();
  // 0 = the normal pointer, otherwise the character shown.
  void setPointer(std::uint8_t character);
  // Follows the mouse until every button is released; returns the pointer
  // at release and the union of the buttons held.
  Pointer followMouse(const std::function<void(const Pointer&)>& moved);
  // A mouse event over a list whose lines fill `inside` in the box `box`:
  // the left button down on a line gives its row (the button still held);
  // otherwise the release is followed first, and `outside` tells whether
  // the button was let go outside the box.
  struct ListPress {
    std::optional<int> row;
    bool outside = false;
  };
  ListPress pressOnList(Rect inside, Rect box);
  void clearKeyboardBuffer();

  // The two edit buffers of input lines (100 bytes each with their head).
  struct EditBuffer {
    std::array<char, 101> text{};
    std::uint8_t cursor = 0;
    bool first_key_done = false;
  };
  [[nodiscard]] const EditBuffer& editBuffer(int index) const { return edit_buffers_[index & 1]; }

 private:
  class Running;
  Boxes& boxes_;
  KeyReader& keys_;
  Mouse& mouse_;
  DialogHooks hooks_;
  std::array<EditBuffer, 2> edit_buffers_{};
  bool alt_f10_marker_ = false;
  friend class DialogRun;
};

}  // namespace dk

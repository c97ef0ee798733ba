#pragma once
// The user screen on the host: a terminal emulator (libvterm) that is fed
// everything commands print, so that DK can show what the terminal shows as
// 80 x R cells of code page 437 character and PC attribute. It keeps only
// the screen (no scroll-back): its memory does not grow with the output.

#include <string_view>

#include "dk/core/cell.h"

struct VTerm;
struct VTermScreen;

namespace dk {

class UserScreenVterm {
 public:
  UserScreenVterm(int rows, int columns);
  ~UserScreenVterm();
  UserScreenVterm(const UserScreenVterm&) = delete;
  UserScreenVterm& operator=(const UserScreenVterm&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);
  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] int columns() const { return columns_; }
  // The program on it switched to the alternate screen and has not left it.
  [[nodiscard]] bool alternateScreen() const { return alternate_; }
  // The cursor row (0 = top).
  [[nodiscard]] int cursorRow() const;
  [[nodiscard]] int cursorColumn() const;

  // The first 80 columns of `rows` screen rows: rows 0..rows-1, or, when the
  // cursor lies below them, the rows that end with the cursor's row. A
  // character without a code page 437 form shows as "?"; colours become the
  // nearest of the 16 PC colours (default colours: light grey on black).
  void capture(CellBuffer& into, int rows) const;

 private:
  static int propertyChanged(int property, void* value, void* self);
  VTerm* terminal_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  bool alternate_ = false;
};

}  // namespace dk

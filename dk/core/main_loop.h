#pragma once
// The main loop: what DK does between commands while the panels are shown.
// One pass reads a key, looks it up in the panel-mode key table and runs the
// command the table names from the program's command registry; a key no
// entry claims goes to the command line. Every command ends at one of the
// continuation points.

#include "dk/core/continuation.h"
#include "dk/data/key_words.h"

namespace dk {

struct Program;

class MainLoop {
 public:
  explicit MainLoop(Program& program) : program_(program) {}
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs from the given point until quit or a command run.
  Continuation run(Continuation start = Continuation::refresh_panels);
  // Runs the points from `point` on up to waiting for the key (not reading it).
  void continueAt(Continuation point);
  // One key as the pass handles it: speed search, dispatch, command line.
  Continuation handleKey(KeyWord key);


 private:
  void setTreeDeadline();

  Program& program_;
};

// Where the loop is entered after the start-up, which has already read and
// drawn both panels (and asked about a drive it could not read): a pass
// begins with the auto save.
inline constexpr Continuation main_loop_entry = Continuation::auto_save;

// Runs the main loop over the program's parts until the user quits or a
// command is to run.
Continuation runMainLoop(Program& program, Continuation start = main_loop_entry);

}  // namespace dk

#pragma once
// What every file operation shares: the per-entry result, the operation
// state of a copy, move or delete command, and the environment the
// operations work in (disk calls through the wrapper, the diskette check,
// the interrupt keys, the questions and the progress box).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dk/core/disk_call.h"
#include "dk/core/program_state.h"
#include "dk/data/fileop_texts.h"
#include "dk/screen/dialog.h"

namespace dk {

// What one per-entry operation answers: abort ends the whole command,
// not done only skips the entry.
enum class EntryResult : std::uint8_t { done, not_done, abort };

// Handles one entry: `source` is a name relative to the current directory,
// a relative path below it or an absolute path; `attributes` its attribute
// byte (bit 4 a directory).
using EntryOperation = std::function<EntryResult(std::string_view source, std::uint8_t attributes)>;

enum class OperationMode : std::uint8_t { copy = 0, move = 1, copy_and_delete = 2, rename = 3 };
enum class TargetKind : std::uint8_t { undetermined = 0, new_name = 1, existing_directory = 2, existing_file = 3 };

// Reset at the start of every copy, move or delete command.
struct OperationState {
  OperationMode mode = OperationMode::copy;
  bool current_only = false;
  std::string target_spec;  // as typed, at most 64 characters
  TargetKind target_kind = TargetKind::undetermined;
  bool target_is_device = false;
  bool overwrite_all = false;  // also the delete-all flag of delete
  bool changed = false;
  std::uint8_t tree_file_flags = 0;  // bit 0 source drive, bit 1 target drive invalidated
  // Where in the source text the part that names the target starts (0 for
  // panel entries; after the directory of a typed pattern or a tree path).
  std::size_t source_name_start = 0;

  void reset() {
    const OperationMode keptMode = mode;
    const bool keptCurrentOnly = current_only;
    std::string keptSpec = std::move(target_spec);
    *this = OperationState{};
    mode = keptMode;
    current_only = keptCurrentOnly;
    target_spec = std::move(keptSpec);
  }
};

struct FileOpsHooks {
  // The diskette check before a disk access on `path`; false when the user
  // cancelled. Empty: passes.
  std::function<bool(std::string_view path)> diskette_check;
  // Polls the interrupt keys (Esc, Ctrl-C, Ctrl-Break, F10). Empty: none pressed.
  std::function<bool()> interrupted;
  // Invalidates the tree file of a drive (letter).
  std::function<void(char drive)> invalidate_tree_file;
  // The choose-directory dialog on a drive (0 = current): the chosen path.
  std::function<std::optional<std::string>(char drive)> choose_directory;
  // Shows one entry's line again (the live update) after its marks changed.
  std::function<void(std::size_t entry)> show_entry;
};

class FileOpsEnvironment {
 public:
  // On the program's one disk-call wrapper (its prompts answer the diskette
  // check when no hook does).
  FileOpsEnvironment(DiskCall& disk, OsServices& os, ProgramState& state, Dialogs& dialogs, FileOpsHooks hooks = {});
  // With a wrapper of its own on `os`.
  FileOpsEnvironment(OsServices& os, ProgramState& state, Dialogs& dialogs, FileOpsHooks hooks = {});
  FileOpsEnvironment(const FileOpsEnvironment&) = delete;
  FileOpsEnvironment& operator=(const FileOpsEnvironment&) = delete;

  // Every disk call of the file operations goes through this wrapper.
  [[nodiscard]] DiskCall& disk() { return disk_; }
  // For what is not a disk call (country information, the clock).
  [[nodiscard]] OsServices& os() { return os_; }
  [[nodiscard]] ProgramState& state() { return state_; }
  [[nodiscard]] Dialogs& dialogs() { return dialogs_; }
  [[nodiscard]] FileOpsHooks& hooks() { return hooks_; }

  bool disketteCheck(std::string_view path);
  bool interrupted();
  [[nodiscard]] EntryKind entryKind(std::string_view path);
  void invalidateTreeFile(char drive);

  // A question or message box of the file operations; `title` fills a "^I"
  // title, `first` and `second` the "^V" and "^W" lines. Boxes asked while a
  // progress box is shown appear one row lower. The chosen button, 255 for
  // Esc.
  std::uint8_t ask(const fileop_texts::Question& question, std::string_view title, std::string_view first = {},
                   std::string_view second = {}, std::string_view inserted = {});

  // The progress box near the top of the screen: title, text lines and, when
  // `bar` is set, a bar line below them (light shade cells filled with full
  // blocks). Only one at a time; showing another replaces it.
  void showProgress(std::string_view title, std::span<const std::string> lines, bool bar);
  // Fills `filled` of the bar's cells.
  void setProgressBar(std::uint64_t done, std::uint64_t total);
  void closeProgress();
  // Closes it when anything else is shown, unless that is the next progress
  // box, which then simply takes its place (one file of a tree after another).
  void closeProgressLater();
  [[nodiscard]] int progressBarWidth() const { return bar_width_; }
  [[nodiscard]] int progressBarFilled() const { return bar_filled_; }

  // The work buffer: all of it, in whole 512-byte sectors (at least 8,000
  // bytes are always there; a smaller buffer is widened to 8,192).
  [[nodiscard]] std::span<std::uint8_t> workBuffer();

 private:
  OsServices& os_;
  ProgramState& state_;
  Dialogs& dialogs_;
  FileOpsHooks hooks_;
  std::optional<DiskCall> own_disk_;
  DiskCall& disk_;
  bool progress_shown_ = false;
  bool progress_ending_ = false;  // shown, to be closed later
  bool bar_waiting_ = false;      // the bar moved since it was last shown
  std::chrono::steady_clock::time_point bar_shown_at_{};
  // The bar's cells for `done` of `total`; whether any changed.
  bool drawProgressBar(std::uint64_t done, std::uint64_t total);
  void showProgressBar();
  int bar_row_ = -1;
  int bar_column_ = 0;
  int bar_width_ = 0;
  int bar_filled_ = -1;
};

// The current drive and directory as "C:\DOCS" (root "C:\").
[[nodiscard]] std::string currentDirectoryPath(DiskCall& disk);

}  // namespace dk

#pragma once
// The per-entry operation of copy and move: resolving the target of one
// source, choosing between copy and rename, copying a file in work-buffer
// steps with its progress box and questions (existing targets, read-only
// targets, the full disk and continuing on another disk), moving by rename
// or by copy-and-delete, and recursive copying and moving of directories.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/fileops/directory_walk.h"
#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"

namespace dk {

class CopyEngine {
 public:
  // `otherPanelPath` is the other panel's directory (a spec equal to it is a
  // directory); `active` the panel whose entries a rename in place renames.
  CopyEngine(FileOpsEnvironment& env, OperationState& state, std::string otherPanelPath = {},
             PanelRecord* active = nullptr);

  // The per-entry operation.
  EntryResult operator()(std::string_view source, std::uint8_t attributes);
  [[nodiscard]] EntryOperation operation() {
    return [this](std::string_view source, std::uint8_t attributes) { return (*this)(source, attributes); };
  }

  // The target of one source (determining the target kind once per command).
  // Nothing when the diskette check was cancelled or the probe was abandoned.
  std::optional<std::string> resolveTarget(std::string_view source);

  // The title of the command's boxes: " Copy " or " Move ".
  [[nodiscard]] std::string_view title() const;

 private:
  EntryResult fileBranch(std::string_view source, const std::string& target, std::uint8_t attributes);
  EntryResult directoryBranch(std::string_view source, const std::string& target, std::uint8_t attributes);
  EntryResult copyLink(std::string_view source, const std::string& target);
  EntryResult renameFile(std::string_view source, const std::string& target, std::uint8_t attributes);
  EntryResult copyFile(std::string_view source, const std::string& target, std::uint8_t attributes);
  EntryResult deleteSource(std::string_view source);
  // The walk of a directory whose target `made` this copy has just made:
  // its small files go to the machine many at a time.
  WalkResult walkIntoNewDirectory(std::string_view source, const std::string& made);
  struct PendingCopy {
    std::string source;
    std::uint8_t attributes = 0;
  };
  EntryResult copyPending(std::vector<PendingCopy>& pending, const std::string& made);
  bool sameDrive(std::string_view source, std::string_view target);
  // The current directory of the current drive, taken once for each entry
  // the operation is given (nothing the operation does changes it).
  const std::string& currentDirectory();
  bool isItself(std::string_view source, std::string_view target);
  bool isInside(std::string_view source, std::string_view target);
  void renameEntryInPlace(std::string_view source, std::string_view target, bool directory);
  EntryResult okCancel(const fileop_texts::Question& question, std::string_view path, std::string_view title = {});
  void invalidateOnce(char drive, std::uint8_t bit);

  struct FileCopy;
  enum class Opened : std::uint8_t { opened, not_done, abort };
  Opened openTarget(FileCopy& file);
  Opened openForAppend(FileCopy& file);
  EntryResult writeBuffered(FileCopy& file, std::span<const std::uint8_t> data);
  EntryResult fullDisk(FileCopy& file, std::span<const std::uint8_t> rest, std::size_t& position);
  EntryResult finish(FileCopy& file);
  void discardTarget(FileCopy& file);

  FileOpsEnvironment& env_;
  OperationState& state_;
  std::string other_panel_path_;
  PanelRecord* active_;
  std::optional<std::string> current_directory_;
  int depth_ = 0;  // of the entries being dealt with, nested in a tree
};

}  // namespace dk

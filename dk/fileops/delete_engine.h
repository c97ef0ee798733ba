#pragma once
// The per-entry operation of delete: files (asking about read-only ones),
// directories with everything in them (asking about non-empty ones unless
// "All" was chosen), the quick pass that deletes every matching file of one
// directory without questions, and the remove-directory routine.

#include "dk/fileops/directory_walk.h"
#include "dk/fileops/file_operation.h"

namespace dk {

enum class QuickPassResult : std::uint8_t { some_deleted, nothing_deleted, abort };

class DeleteEngine {
 public:
  DeleteEngine(FileOpsEnvironment& env, OperationState& state) : env_(env), state_(state) {}

  EntryResult operator()(std::string_view source, std::uint8_t attributes);
  [[nodiscard]] EntryOperation operation() {
    return [this](std::string_view source, std::uint8_t attributes) { return (*this)(source, attributes); };
  }

  // Deletes, in one pass and without questions, every file of the
  // directory matching the last component of `pattern` that is not
  // read-only (hidden and system files included). A pattern without
  // wildcards does nothing.
  QuickPassResult quickPass(std::string_view pattern);
  // Removes a directory, also when it is the current directory of its drive
  // (that drive's current directory moves to the parent).
  DosError removeDirectory(std::string_view path);

 private:
  EntryResult deleteFile(std::string_view source);
  EntryResult deleteDirectory(std::string_view source);
  void invalidateOnce(std::string_view path);

  FileOpsEnvironment& env_;
  OperationState& state_;
};

}  // namespace dk

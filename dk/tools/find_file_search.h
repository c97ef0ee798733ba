#pragma once
// The search of find file: the start directories of the file-name text, the
// search of one directory for the name pattern (and the containing text),
// and the directory walk over every subdirectory below a start directory.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/fileops/file_operation.h"
#include "dk/tools/find_file_list.h"
#include "dk/tools/tree_scan.h"
#include "dk/viewers/search_pattern.h"

namespace dk {

// The file-name text split: the name pattern and where to search.
struct FindFileStart {
  std::vector<std::string> directories;  // "C:\DOCS", "D:\" (root with its backslash)
  std::string pattern;                   // the last component as typed
};

// Blanks removed; an empty text gives nothing to search. "*:" searches the
// same directory part on every fixed and network drive A: to Z:.
[[nodiscard]] FindFileStart findFileStart(DiskCall& disk, std::string_view fileNameText);

// The mask searched in each directory: the pattern's first 12 characters,
// "*.*" appended when they hold no ".".
[[nodiscard]] std::string findFileMask(std::string_view pattern);

// A directory path of this length or more is not searched.
inline constexpr std::size_t find_file_path_limit = 65;
// The content test reads chunks of at most this size, going back this far
// between chunks; with less memory than `find_content_minimum` free behind
// the list the search stops.
inline constexpr std::size_t find_content_chunk = 32848;
inline constexpr std::size_t find_content_overlap = 80;
inline constexpr std::size_t find_content_minimum = 4000;

enum class ContentResult : std::uint8_t { found, not_found, cannot_open, abort };

// Whether the file at `path` holds the text or byte list of `patterns`,
// read in chunks of `buffer` (80 bytes read again between chunks).
[[nodiscard]] ContentResult fileContains(DiskCall& disk, std::string_view path, const SearchPatterns& patterns,
                                         std::span<std::uint8_t> buffer);

// Why a search ended.
enum class SearchEnd : std::uint8_t { complete, stopped, list_full, no_memory, aborted };

// What the search reports to the screen while it runs.
struct FindFileProgress {
  // A directory is about to be searched.
  std::function<void(std::string_view directory)> scanning;
  // Records were added to the list.
  std::function<void()> added;
  // Polled before each match (true) and between the entries of the walk
  // (false): true stops the search.
  std::function<bool(bool beforeMatch)> stop;
};

struct FindFileSearch {
  FileOpsEnvironment& env;
  FoundList& list;
  std::string mask;               // from findFileMask
  const SearchPatterns* content;  // nothing: no content test
  WalkGuard may_enter;            // empty: every directory
  FindFileProgress progress;

  std::uint32_t found = 0;
  SearchEnd end = SearchEnd::complete;
  bool stopped_by_keys = false;

  // Searches `directory` and everything below it.
  void run(std::string_view directory);

 private:
  EntryResult searchDirectory(std::string_view directory);
};

}  // namespace dk

#pragma once
// The help source: a readable text from which DK.HLP is built.
//
//   # a comment (any line starting with "#")
//   @topics 53              how many topics the index lists (once, first)
//   @topic 3 Internal viewer
//   a line of the page, with the ^-markup of boxes
//   ...
//
// A page runs to the next "@topic" line or the end of the file; blank lines
// at its end are dropped. Every topic from 1 to the declared count must be
// there exactly once; titles and lines are printable ASCII, at most 62 cells
// wide on screen, and use only the markup the program knows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dk::help_source {

struct Topic {
  int number = 0;
  std::string title;
  std::vector<std::string> lines;
};

struct Source {
  std::vector<Topic> topics;  // in number order, 1 first
};

struct Problem {
  int line = 0;  // 0: the file as a whole
  std::string message;
};

struct Parsed {
  Source source;
  std::vector<Problem> problems;
  [[nodiscard]] bool ok() const { return problems.empty(); }
};

inline constexpr int text_width = 62;

[[nodiscard]] Parsed parse(std::string_view text);
// Cells a text takes on screen, or a problem with its markup.
[[nodiscard]] int displayWidth(std::string_view text, std::string* problem);

// The bytes of DK.HLP for the topics: the index page at offset 408, then the
// pages in topic order. Problems (a page over the size limit) are added.
[[nodiscard]] std::vector<std::uint8_t> build(const Source& source, std::vector<Problem>& problems);

}  // namespace dk::help_source

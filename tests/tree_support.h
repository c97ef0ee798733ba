#pragma once
// Helpers of the directory-tree tests: a scan screen that records what it
// was asked to show, a load context over any DOS machine, the tree file
// bytes built by hand from the file layout, and the tree as text lines.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dk/core/disk_call.h"
#include "dk/tools/tree_load.h"

namespace dk::testing {

class RecordingTreeScreen final : public TreeScanScreen {
 public:
  bool interruptKey() override {
    ++polls;
    return interrupt && interrupt(polls);
  }
  void showScanning(char drive, std::size_t count) override {
    events.push_back(std::string("scanning ") + drive + ": " + std::to_string(count));
    ++open;
  }
  void updateScanning(std::size_t count) override { last_count = count; }
  void showSaving() override {
    events.push_back("saving");
    ++open;
  }
  void closeBox() override {
    events.push_back("close");
    --open;
  }
  void beep() override { ++beeps; }

  // Called with the number of polls so far; true: an interrupt key is waiting.
  std::function<bool(int)> interrupt;
  std::vector<std::string> events;
  std::size_t last_count = 0;
  int polls = 0;
  int beeps = 0;
  int open = 0;
};

// A load context on `os` with its own critical-error flags.
struct TreeRig {
  explicit TreeRig(OsServices& os) : disk(os, happened) {}

  TreeLoadContext context() {
    return TreeLoadContext{TreeFileAccess{disk, suppressed, [this] { ++screen.beeps; }, {}}, screen, hidden, guard,
                           {}};
  }
  TreeScanContext scanContext() { return TreeScanContext{disk, screen, hidden, guard}; }
  TreeSource load(char drive) { return loadTree(context(), drive, tree); }

  std::uint8_t happened = 0;
  bool suppressed = false;
  DiskCall disk;
  RecordingTreeScreen screen;
  bool hidden = false;
  WalkGuard guard;
  TreeBuffer tree;
};

// One entry as the file holds it: 12 name bytes, pending, level, flags.
inline std::string entryBytes(std::string_view name, std::uint8_t level, std::uint8_t firstChild,
                              std::uint8_t laterSibling) {
  std::string out(name.substr(0, 12));
  out.resize(12, '\0');
  out += '\0';
  out += static_cast<char>(level);
  out += static_cast<char>(firstChild);
  out += static_cast<char>(laterSibling);
  return out;
}

inline std::string wordBytes(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline unsigned byteSum(std::string_view bytes) {
  unsigned total = 0;
  for (char c : bytes) total += static_cast<unsigned char>(c);
  return total & 0xFFFF;
}

// The whole file around `entries` (16 bytes each), checks computed.
inline std::string treeFileBytes(const std::string& entries) {
  std::string head = std::string("PNCI", 4) + '\0' + wordBytes(static_cast<unsigned>(entries.size() / 16));
  head += wordBytes(byteSum(head));
  return head + entries + wordBytes(byteSum(entries));
}

// Each entry as "level name", the pending flag shown as "*".
inline std::vector<std::string> treeLines(const TreeBuffer& tree) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < tree.count; ++i) {
    const TreeEntry& e = tree.entries[i];
    lines.push_back(std::to_string(e.level) + " " + std::string(e.nameText()) + (e.pending ? "*" : ""));
  }
  return lines;
}

}  // namespace dk::testing

/*
 * Fills the tree buffer depth first without recursion, the buffer itself serving as the work list.
 * Children of the directory being searched are inserted right behind it and marked pending; the
 * main loop then picks the next pending entry around the insertion point, so each parent ends up
 * in front of its subtree. Search, insertion and choice share the insertion index and the path
 * components, which must be moved on together.
 */
#include "dk/tools/tree_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace dk {

namespace {

constexpr std::uint8_t search_attributes = 0x37;

class Scan {
 public:
  Scan(const TreeScanContext& context, char drive, TreeBuffer& tree)
      : c_(context), drive_(drive), tree_(tree) {}

  // With A and B below the root and X below A, the root's search gives A, B; A comes next and X
  // goes in between them, then X and B are searched. A normal end leaves the status as resetToRoot
  // set it.
  void run() {
    tree_.resetToRoot();
    std::size_t current = 0;
    insertion_ = 1;
    for (;;) {
      // A directory that may not be searched simply keeps no children.
      if (searchable() && !searchDirectory(current)) break;
      const auto next = nextToScan();
      if (!next) break;
      current = *next;
      tree_.entries[current].pending = 0;
      tree_.level = tree_.entries[current].level;
      // Cuts the path back to the parent before the new name is added: coming from level 3 to
      // level 1 empties it first. The entry must be at level 1 or deeper.
      components_.resize(tree_.level - 1u);
      components_.emplace_back(tree_.entries[current].nameText());
      insertion_ = current + 1;
    }
    for (std::size_t i = 0; i < tree_.count; ++i) tree_.entries[i].pending = 0;
    if (box_shown_) c_.screen.closeBox();
  }

 private:
  [[nodiscard]] std::string searchPath() const {
    std::string path = "\\";
    for (const auto& part : components_) path += part + "\\";
    return path + "*.*";
  }
  [[nodiscard]] std::string directoryPath() const {
    std::string path{drive_, ':', '\\'};
    for (std::size_t i = 0; i < components_.size(); ++i) path += (i ? "\\" : "") + components_[i];
    return path;
  }

  [[nodiscard]] bool searchable() const {
    if (searchPath().size() > tree_search_path_limit) return false;
    return !c_.may_enter || c_.may_enter(directoryPath());
  }

  // Searches the directory of the current components; false when the scan ends.
  bool searchDirectory(std::size_t scanned) {
    const std::uint8_t level = static_cast<std::uint8_t>(tree_.entries[scanned].level + 1);
    const std::string mask = std::string{drive_, ':'} + searchPath();
    FindRecord record;
    DosError e = c_.disk([&](OsServices& dos) {
      return dos.findFirstInWalk(mask, search_attributes, OsServices::WalkSearch::directory_names_hidden, record);
    });
    while (e == dos_error::none) {
      if (c_.screen.interruptKey()) {
        tree_.status = TreeStatus::interrupted;
        return false;
      }
      if (taken(record)) {
        // Must be tested before insert, which shifts the tail up one slot without a check of its
        // own. A full buffer ends the scan but still counts as complete.
        if (tree_.count >= tree_capacity) {
          c_.screen.beep();
          tree_.status = TreeStatus::complete;
          return false;
        }
        insert(record, level);
      }
      e = c_.disk([&](OsServices& dos) { return dos.findNext(record); });
    }
    if (e == dos_error::critical_error_failed) {
      tree_.status = TreeStatus::critical_abort;
      return false;
    }
    return true;  // the end of the search, or a directory that vanished or cannot be read
  }

  [[nodiscard]] bool taken(const FindRecord& record) const {
    if ((record.attribute & attribute::directory) == 0) return false;
    if ((record.attribute & attribute::hidden) != 0 && !c_.hidden_directories) return false;
    return record.name[0] != '.' && record.name[0] != '\0';
  }

  void insert(const FindRecord& record, std::uint8_t level) {
    auto& entries = tree_.entries;
    std::copy_backward(entries.begin() + insertion_, entries.begin() + tree_.count,
                       entries.begin() + tree_.count + 1);
    TreeEntry& entry = entries[insertion_];
    entry = TreeEntry{};
    entry.setName(std::string_view(record.name.data(), std::min<std::size_t>(12, ::strnlen(record.name.data(), 13))));
    entry.pending = tree_pending;
    entry.level = level;
    // The entry in front is either the sibling inserted just before or the parent one level up, so
    // comparing the levels tells a further child from the first.
    TreeEntry& before = entries[insertion_ - 1];
    if (before.level == level) {
      before.later_sibling = 1;
      entry.first_child = 0;
    } else {
      entry.first_child = 1;
    }
    ++insertion_;
    ++tree_.count;
    if (tree_.count == tree_progress_from && !box_shown_) {
      c_.screen.showScanning(drive_, tree_.count);
      box_shown_ = true;
    } else if (box_shown_) {
      c_.screen.updateScanning(tree_.count);
    }
  }

  // New children form a pending run that ends just before the insertion point; the walk back
  // relies on the parent's flag being clear to stop at the first child. Without children, the
  // entry at the insertion point is the next sibling, or that of an ancestor.
  [[nodiscard]] std::optional<std::size_t> nextToScan() const {
    const auto& entries = tree_.entries;
    if (insertion_ >= 1 && insertion_ - 1 < tree_.count && entries[insertion_ - 1].pending == tree_pending) {
      std::size_t first = insertion_ - 1;
      while (first > 0 && entries[first - 1].pending == tree_pending) --first;
      return first;
    }
    if (insertion_ < tree_.count && entries[insertion_].pending == tree_pending) return insertion_;
    return std::nullopt;
  }

  const TreeScanContext& c_;
  char drive_;
  TreeBuffer& tree_;
  std::size_t insertion_ = 1;
  std::vector<std::string> components_;
  bool box_shown_ = false;
};

}  // namespace

void scanTree(const TreeScanContext& context, char drive, TreeBuffer& tree) { Scan(context, drive, tree).run(); }

}  // namespace dk

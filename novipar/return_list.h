#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novipar {

// What the options add to each returned value, and whether equal values repeat.
struct ReturnFlags {
  bool slot = false;        // -s
  bool bus = false;         // -u
  bool device = false;      // -d
  bool duplicates = false;  // -x
};

// The values found so far; entry k becomes the variable PCIk. Entries fill from 0 upward
// without gaps and live for the whole run.
class ReturnList {
 public:
  static constexpr std::size_t capacity = 20;

  // The entry a new value for returnString goes to: the first empty entry, or without
  // duplicates the first one that already holds returnString. None when all are taken.
  [[nodiscard]] std::optional<std::size_t> entryFor(std::string_view returnString,
                                                    bool duplicates) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!duplicates && entries_[i] == returnString) return i;
    }
    if (entries_.size() < capacity) return entries_.size();
    return std::nullopt;
  }

  [[nodiscard]] bool isEmptyEntry(std::size_t index) const { return index >= entries_.size(); }
  void append(std::string value) { entries_.push_back(std::move(value)); }

  [[nodiscard]] const std::vector<std::string>& entries() const { return entries_; }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

}  // namespace novipar

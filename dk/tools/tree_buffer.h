#pragma once
// The tree buffer: the directory tree of one drive, at most 511 entries of
// 16 bytes in depth-first pre-order (every directory followed by its whole
// subtree, children in the order the directory search returned them). The
// entries have the same bytes in memory and in TREEINFO.NCD.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dk {

struct TreeEntry {
  std::array<char, 12> name{};  // zero-padded; a 12-character name has no terminator; the root holds "\"
  std::uint8_t pending = 0;      // FFh while the directory waits to be scanned
  std::uint8_t level = 0;        // 0 for the root, parent level + 1
  std::uint8_t first_child = 0;  // 1 when directly behind its parent (the root has 1)
  std::uint8_t later_sibling = 0;  // 1 when a later entry with the same parent follows

  [[nodiscard]] std::string_view nameText() const {
    std::size_t length = 0;
    while (length < name.size() && name[length] != '\0') ++length;
    return {name.data(), length};
  }
  void setName(std::string_view text) {
    name.fill('\0');
    for (std::size_t i = 0; i < text.size() && i < name.size(); ++i) name[i] = text[i];
  }
  friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};
static_assert(sizeof(TreeEntry) == 16 && alignof(TreeEntry) == 1);
static_assert(offsetof(TreeEntry, pending) == 12);
static_assert(offsetof(TreeEntry, level) == 13);
static_assert(offsetof(TreeEntry, first_child) == 14);
static_assert(offsetof(TreeEntry, later_sibling) == 15);

inline constexpr std::size_t tree_capacity = 511;
inline constexpr std::uint8_t tree_pending = 0xFF;
// The longest full path of an entry, drive and colon included ("C:\A\B").
inline constexpr std::size_t tree_path_length = 68;

// Why a scan stopped.
enum class TreeStatus : std::uint8_t { complete = 0, critical_abort = 1, interrupted = 2 };

struct TreeBuffer {
  TreeStatus status = TreeStatus::complete;  // only during a scan
  std::uint8_t level = 0;                    // only during a scan
  std::uint16_t count = 0;
  std::array<TreeEntry, tree_capacity> entries{};

  // The tree holding the root entry alone.
  void resetToRoot();
  // The index of the parent of entry `index` (the root is its own parent).
  [[nodiscard]] std::size_t parentOf(std::size_t index) const;
  // The deepest level of any entry.
  [[nodiscard]] std::uint8_t deepestLevel() const;
  // "C:\DOCS\LETTERS" for entry `index` on drive `drive` ("C:\" for the root).
  [[nodiscard]] std::string fullPath(char drive, std::size_t index) const;
  // The entry whose full path on `drive` equals `path` (case-insensitively,
  // a trailing backslash ignored), or count when there is none.
  [[nodiscard]] std::size_t find(char drive, std::string_view path) const;
};

// Whether two full paths name the same directory: case-insensitive, a
// trailing backslash ignored.
[[nodiscard]] bool sameTreePath(std::string_view a, std::string_view b);

}  // namespace dk

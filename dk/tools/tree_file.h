#pragma once
// TREEINFO.NCD, all numbers little-endian:
//   0   4       "PNCI"
//   4   1       zero byte
//   5   2       entry count N
//   7   2       header check: sum of bytes 0-6 modulo 65536
//   9   16 x N  the entries (pending flags 0)
//   9+16N 2     entry check: sum of the entry bytes modulo 65536
// The file is exactly 16 N + 11 bytes long.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dk/tools/tree_buffer.h"

namespace dk {

inline constexpr std::string_view tree_file_name = "TREEINFO.NCD";
inline constexpr std::size_t tree_file_header = 9;
// What load reads at most: a valid file is smaller than this.
inline constexpr std::size_t tree_file_buffer = 8203;

[[nodiscard]] constexpr std::size_t treeFileSize(std::size_t count) { return 16 * count + 11; }

// The bytes of the file for the tree (pending flags written as 0).
[[nodiscard]] std::vector<std::uint8_t> encodeTreeFile(const TreeBuffer& tree);

// Takes the file's bytes into `tree` when every check passes: smaller than
// the buffer, magic and zero byte, header check, length 16 N + 11, entry
// check; and the entries make a tree: the root first (a backslash, level 0,
// alone at level 0), every other level at most one deeper than the entry
// before, names of 8.3 form zero-padded, pending flags 0 and the first-child
// and later-sibling flags as the levels give them. Otherwise false and
// `tree` unchanged.
bool decodeTreeFile(std::span<const std::uint8_t> bytes, TreeBuffer& tree);

// Sets the first-child and later-sibling flags of the first `count`
// entries from their levels.
void computeTreeFlags(std::span<TreeEntry> entries);

}  // namespace dk

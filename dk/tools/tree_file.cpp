/*
 * Converts the directory tree to and from the bytes of its file. Encoding writes the header, the
 * entries and a checksum for each part. Decoding checks sizes and sums before it looks at the
 * entries, works on a local copy, and touches the caller's tree only after the last check. Both
 * sides share the checksum, and computeTreeFlags supplies the flags that the decoder compares with
 * the stored ones.
 */
#include "dk/tools/tree_file.h"

#include <algorithm>
#include <cstring>

namespace dk {

namespace {

constexpr std::uint8_t magic[5] = {'P', 'N', 'C', 'I', 0};

std::uint16_t sum(std::span<const std::uint8_t> bytes) {
  unsigned total = 0;
  for (std::uint8_t b : bytes) total += b;
  return static_cast<std::uint16_t>(total & 0xFFFF);
}

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

bool nameCharacter(char c) {
  // Unsigned, so that characters from 0x80 up pass the range test instead of counting as negative.
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x21 || u == 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

// A name of 1-8 characters, optionally "." and 1-3 more, then zeros only.
bool validName(const TreeEntry& entry) {
  const std::string_view text = entry.nameText();
  for (std::size_t i = text.size(); i < entry.name.size(); ++i)
    if (entry.name[i] != '\0') return false;
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // A dot must be followed by an extension, so "NAME." fails. A second dot lands in the extension
  // and is refused by nameCharacter.
  if (dot != std::string_view::npos && extension.empty()) return false;
  return std::all_of(base.begin(), base.end(), nameCharacter) &&
         std::all_of(extension.begin(), extension.end(), nameCharacter);
}

}  // namespace

// Works from the levels alone. Levels 0, 1, 2, 1 give first-child flags 1, 1, 1, 0 and
// later-sibling flags 0, 1, 0, 0; the search for a sibling ends at the first lower level.
void computeTreeFlags(std::span<TreeEntry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].first_child = i == 0 || entries[i].level > entries[i - 1].level ? 1 : 0;
    entries[i].later_sibling = 0;
    for (std::size_t j = i + 1; j < entries.size() && entries[j].level >= entries[i].level; ++j) {
      if (entries[j].level == entries[i].level) {
        entries[i].later_sibling = 1;
        break;
      }
    }
  }
}

std::vector<std::uint8_t> encodeTreeFile(const TreeBuffer& tree) {
  std::vector<std::uint8_t> out(std::begin(magic), std::end(magic));
  putWord(out, tree.count);
  // The sum is taken before its own two bytes are added, so it covers bytes 0 to 6.
  putWord(out, sum(out));
  const std::size_t first = out.size();
  for (std::size_t i = 0; i < tree.count; ++i) {
    TreeEntry entry = tree.entries[i];
    // Cleared in a copy, as the decoder refuses an entry with a pending flag.
    entry.pending = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&entry);
    out.insert(out.end(), bytes, bytes + sizeof entry);
  }
  putWord(out, sum(std::span(out).subspan(first)));
  return out;
}

bool decodeTreeFile(std::span<const std::uint8_t> bytes, TreeBuffer& tree) {
  if (bytes.size() >= tree_file_buffer || bytes.size() < tree_file_header) return false;
  if (!std::equal(std::begin(magic), std::end(magic), bytes.begin())) return false;
  if (wordAt(bytes, 7) != sum(bytes.first(7))) return false;
  const std::size_t count = wordAt(bytes, 5);
  // The exact length keeps the reads below within the bytes: 511 entries, the most allowed, make
  // 8187.
  if (count < 1 || count > tree_capacity || bytes.size() != treeFileSize(count)) return false;
  const auto entryBytes = bytes.subspan(tree_file_header, 16 * count);
  if (wordAt(bytes, tree_file_header + entryBytes.size()) != sum(entryBytes)) return false;

  std::array<TreeEntry, tree_capacity> entries;
  std::memcpy(entries.data(), entryBytes.data(), entryBytes.size());
  const TreeEntry& root = entries[0];
  if (root.nameText() != "\\" || root.level != 0 || root.pending != 0 ||
      std::any_of(root.name.begin() + 1, root.name.end(), [](char c) { return c != '\0'; }))
    return false;
  for (std::size_t i = 1; i < count; ++i) {
    const TreeEntry& e = entries[i];
    // A level may drop by any amount but rise by only one, or a directory would have no parent.
    if (e.pending != 0 || e.level == 0 || e.level > entries[i - 1].level + 1 || !validName(e)) return false;
  }
  // The flags are recomputed in a second copy, so that a file whose flags disagree with its levels
  // is refused.
  std::array<TreeEntry, tree_capacity> expected = entries;
  computeTreeFlags(std::span(expected).first(count));
  for (std::size_t i = 0; i < count; ++i)
    if (expected[i].first_child != entries[i].first_child || expected[i].later_sibling != entries[i].later_sibling)
      return false;

  std::copy_n(entries.begin(), count, tree.entries.begin());
  tree.count = static_cast<std::uint16_t>(count);
  tree.status = TreeStatus::complete;
  tree.level = 0;
  return true;
}

}  // namespace dk

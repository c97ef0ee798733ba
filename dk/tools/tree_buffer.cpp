/*
 * Answers questions about a directory tree stored as a flat list. No parent links are kept:
 * parents and paths are worked out from the order of the entries and their levels, so these
 * methods rely on the pre-order being intact.
 */
#include "dk/tools/tree_buffer.h"

#include <algorithm>
#include <vector>

namespace dk {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool sameTreePath(std::string_view a, std::string_view b) {
  auto trim = [](std::string_view p) {
    // The length test keeps the backslash of a root such as C:\, which is part of its path.
    if (p.size() > 3 && p.back() == '\\') p.remove_suffix(1);
    return p;
  };
  a = trim(a);
  b = trim(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper(x) == upper(y);
         });
}

void TreeBuffer::resetToRoot() {
  status = TreeStatus::complete;
  level = 0;
  entries[0] = TreeEntry{};
  entries[0].setName("\\");
  entries[0].first_child = 1;
  count = 1;
}

std::size_t TreeBuffer::parentOf(std::size_t index) const {
  if (index == 0 || index >= count) return 0;
  const std::uint8_t own = entries[index].level;
  // In pre-order, the nearest earlier entry with a lower level is the parent.
  for (std::size_t i = index; i-- > 0;)
    if (entries[i].level < own) return i;
  return 0;
}

std::uint8_t TreeBuffer::deepestLevel() const {
  std::uint8_t deepest = 0;
  for (std::size_t i = 0; i < count; ++i) deepest = std::max(deepest, entries[i].level);
  return deepest;
}

std::string TreeBuffer::fullPath(char drive, std::size_t index) const {
  std::string path{drive, ':', '\\'};
  if (index == 0 || index >= count) return path;
  std::vector<std::size_t> chain;
  // Collects the names from the entry up to the root, which is left out because the path already
  // starts with it.
  for (std::size_t i = index; i != 0; i = parentOf(i)) chain.push_back(i);
  for (std::size_t k = chain.size(); k-- > 0;) {
    path += entries[chain[k]].nameText();
    if (k != 0) path += '\\';
  }
  return path;
}

std::size_t TreeBuffer::find(char drive, std::string_view path) const {
  // Walks the path while the entries pass by, building each entry's path once.
  std::vector<std::string> stack;  // stack[l] = path of the last entry of level l
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t l = entries[i].level;
    if (l == 0) {
      stack.assign(1, std::string{drive, ':', '\\'});
    } else {
      // A level with no entry above it cannot be placed, so the search ends as not found.
      if (stack.size() < l) return count;
      // Drops the paths of finished subtrees: after levels 1, 2, 3, an entry of level 2 keeps only
      // the root and its parent.
      stack.resize(l);
      std::string own = stack[l - 1];
      if (l > 1) own += '\\';
      own += entries[i].nameText();
      stack.push_back(std::move(own));
    }
    if (sameTreePath(stack.back(), path)) return i;
  }
  return count;
}

}  // namespace dk

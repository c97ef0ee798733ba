// libFuzzer target: any bytes as TREEINFO.NCD. A file the reader takes must
// be written back byte for byte, hold a well-formed tree, and draw. When the
// first byte is odd the rest are taken as the entries of a file whose
// header, count and checks are made right, so that the checks of the
// entries themselves are reached.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "dk/tools/tree_file.h"
#include "dk/tools/tree_view.h"

namespace {

std::vector<std::uint8_t> withChecks(std::span<const std::uint8_t> entries) {
  const std::size_t count = std::min<std::size_t>(entries.size() / 16, 0xFFFF);
  std::vector<std::uint8_t> file = {'P', 'N', 'C', 'I', 0, static_cast<std::uint8_t>(count & 0xFF),
                                    static_cast<std::uint8_t>(count >> 8)};
  unsigned sum = 0;
  for (std::uint8_t b : file) sum += b;
  file.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  file.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
  sum = 0;
  for (std::size_t i = 0; i < count * 16; ++i) {
    file.push_back(entries[i]);
    sum += entries[i];
  }
  file.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  file.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> made;
  if (size > 0 && (data[0] & 1) != 0) {
    made = withChecks(std::span(data + 1, size - 1));
    data = made.data();
    size = made.size();
  }
  const std::span<const std::uint8_t> bytes(data, size);
  dk::TreeBuffer tree;
  tree.resetToRoot();
  if (!dk::decodeTreeFile(bytes, tree)) {
    if (tree.count != 1) std::abort();  // a refused file leaves the tree alone
    return 0;
  }
  if (tree.count < 1 || tree.count > dk::tree_capacity) std::abort();
  const auto written = dk::encodeTreeFile(tree);
  if (written.size() != size || !std::equal(written.begin(), written.end(), data)) std::abort();
  for (std::size_t i = 1; i < tree.count; ++i) {
    if (tree.entries[i].level == 0 || tree.entries[i].level > tree.entries[i - 1].level + 1) std::abort();
    if (tree.entries[tree.parentOf(i)].level + 1 != tree.entries[i].level) std::abort();
  }
  dk::TreeView view;
  // The cursor goes to an entry of that path (a crafted file may name two siblings alike,
  // or differing in case only).
  const std::string last = tree.fullPath('C', tree.count - 1u);
  if (!dk::sameTreePath(view.placeCursor(tree, 'C', last, "C:\\", 20), last) || view.cursor >= tree.count)
    std::abort();
  static dk::CellBuffer buffer;
  dk::drawTree(buffer, dk::Rect{0, 0, 40, 20}, dk::Rect{0, 21, 40, 1}, tree, view, 'C', "C:\\",
               dk::TreeDrawStyle{});
  return 0;
}

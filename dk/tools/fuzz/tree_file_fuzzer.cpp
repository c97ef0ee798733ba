// libFuzzer target: any bytes as TREEINFO.NCD. A file the reader takes must
// be written back byte for byte, hold a well-formed tree, and draw.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "dk/tools/tree_file.h"
#include "dk/tools/tree_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  // The cursor goes to an entry of that path (a crafted file may name two siblings alike).
  const std::string last = tree.fullPath('C', tree.count - 1u);
  if (view.placeCursor(tree, 'C', last, "C:\\", 20) != last || view.cursor >= tree.count) std::abort();
  static dk::CellBuffer buffer;
  dk::drawTree(buffer, dk::Rect{0, 0, 40, 20}, dk::Rect{0, 21, 40, 1}, tree, view, 'C', "C:\\",
               dk::TreeDrawStyle{});
  return 0;
}

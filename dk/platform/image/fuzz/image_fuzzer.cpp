// Mounts the input as a disk image and walks it: boot sector, partition
// table, allocation tables, every directory reachable from the root and
// every file's chain; then writes into it. Nothing may crash or hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dk/platform/image/fat_volume.h"

namespace {

// Descends depth first, and the depth limit is what ends the recursion when a damaged image makes
// a directory lead back to one of its ancestors. Levels 0 to 8 are listed and a ninth descent
// returns at once.
void walk(dk::fat::Volume& volume, dk::fat::Directory directory, int depth) {
  std::vector<dk::fat::Entry> entries;
  if (depth > 8 || volume.list(directory, entries, true) != dk::fat::Outcome::ok) return;
  for (const dk::fat::Entry& entry : entries) {
    // "." and ".." point back at this directory and its parent, so following them would only
    // repeat the walk until the depth limit.
    if (entry.name[0] == '.') continue;
    if (entry.directory()) {
      walk(volume, dk::fat::Directory{entry.first_cluster}, depth + 1);
      continue;
    }
    std::vector<std::uint8_t> buffer(4096);
    std::size_t moved = 0;
    // The outcome is ignored because a damaged chain is an ordinary answer for fuzzed input; at
    // most the first 4096 bytes are asked for.
    volume.readFile(entry, 0, buffer, moved);
  }
}

// What the volume lists, its listings kept through its own changes, is
// what a mounting of the same file afresh lists.
void compare(dk::fat::Volume& kept, dk::fat::Volume& fresh, dk::fat::Directory directory, int depth) {
  std::vector<dk::fat::Entry> a;
  std::vector<dk::fat::Entry> b;
  if (depth > 8 || kept.list(directory, a, true) != dk::fat::Outcome::ok ||
      fresh.list(directory, b, true) != dk::fat::Outcome::ok)
    return;
  // The trap turns a wrong listing into a crash, which the fuzzer reports. Order counts too, since
  // entries are compared index by index.
  if (a.size() != b.size()) __builtin_trap();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].attributes != b[i].attributes || a[i].first_cluster != b[i].first_cluster ||
        a[i].size != b[i].size || a[i].slot != b[i].slot || a[i].time != b[i].time || a[i].date != b[i].date)
      __builtin_trap();
    // Cluster 0 stands for the root, so descending into such an entry would compare the root
    // again.
    if (a[i].directory() && a[i].name[0] != '.' && a[i].first_cluster != 0)
      compare(kept, fresh, dk::fat::Directory{a[i].first_cluster}, depth + 1);
  }
}

// The commit has to come first: the fresh volume reads the file, where staged changes would still
// be absent. It mounts a duplicate descriptor, as mounting takes over the one it is given, and is
// not writable.
void expectListedAsRead(dk::fat::Volume& volume, int fd, int partition) {
  if (volume.commit() != dk::fat::Outcome::ok) return;
  dk::fat::Volume fresh;
  if (dk::fat::Volume::mountDescriptor(::dup(fd), false, partition, fresh) != dk::fat::Outcome::ok) return;
  compare(volume, fresh, dk::fat::Directory{}, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = ::memfd_create("image", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  // Both passes share one memory file, so partition 1 is mounted on the image as the pass for
  // partition 0 left it.
  for (int partition : {0, 1}) {
    int copy = ::dup(fd);
    dk::fat::Volume volume;
    if (dk::fat::Volume::mountDescriptor(copy, true, partition, volume) != dk::fat::Outcome::ok) continue;
    std::string label;
    volume.label(label);
    walk(volume, dk::fat::Directory{}, 0);
    dk::fat::Entry made;
    made.name = {'F', 'U', 'Z', 'Z', ' ', ' ', ' ', ' ', 'B', 'I', 'N'};
    if (volume.createEntry(dk::fat::Directory{}, made) == dk::fat::Outcome::ok) {
      std::vector<std::uint8_t> bytes(3000, 0xA5);
      std::size_t moved = 0;
      volume.writeFile(made, 0, bytes, moved);
      volume.writeEntry(made);
      // With 512-byte clusters, 3000 bytes take six clusters and the cut to 100 leaves one, so
      // five are freed here and the last by the removal.
      volume.truncateFile(made, 100);
      volume.removeEntry(dk::fat::Directory{}, made);
    }
    dk::fat::Entry directory;
    directory.name = {'D', 'I', 'R', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (volume.makeDirectory(dk::fat::Directory{}, directory) == dk::fat::Outcome::ok) {
      // Enough entries to grow the directory, one written, one moved out and back, then all removed.
      const dk::fat::Directory inside{directory.first_cluster};
      std::vector<dk::fat::Entry> made_inside;
      // With "." and ".." this makes 42 slots, or 1344 bytes: three clusters of 512 bytes. Names
      // stay distinct because the digit changes when the letter wraps: 0 gives FA0, 26 gives FA1,
      // 39 gives FN1.
      for (int i = 0; i < 40; ++i) {
        dk::fat::Entry entry;
        entry.name = {'F', static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>('0' + i / 26),
                      ' ', ' ', ' ', ' ', ' ', 'T', 'X', 'T'};
        if (volume.createEntry(inside, entry) != dk::fat::Outcome::ok) break;
        made_inside.push_back(entry);
      }
      if (!made_inside.empty()) {
        std::vector<std::uint8_t> bytes(700, 0x5A);
        std::size_t moved = 0;
        volume.writeFile(made_inside.front(), 0, bytes, moved);
        volume.writeEntry(made_inside.front());
        // Once moved to the root, the entry is no longer met by the removal loop over `inside`.
        volume.moveEntry(inside, made_inside.front(), dk::fat::Directory{}, made_inside.front().name);
      }
      walk(volume, dk::fat::Directory{}, 0);
      std::vector<dk::fat::Entry> entries;
      // The loop runs over its own copy of the entries, so removals do not disturb the iteration.
      if (volume.list(inside, entries) == dk::fat::Outcome::ok)
        for (const dk::fat::Entry& entry : entries)
          if (entry.name[0] != '.') volume.removeEntry(inside, entry);
      volume.removeEntry(dk::fat::Directory{}, directory);
    }
    volume.setLabel("FUZZED", 0, 0);
    expectListedAsRead(volume, fd, partition);
  }
  ::close(fd);
  return 0;
}

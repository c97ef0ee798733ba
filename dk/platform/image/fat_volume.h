#pragma once
// A FAT12 or FAT16 file system in an image file: a whole-disk floppy image
// or the first FAT12/FAT16 primary partition of a disk with an MBR. The
// allocation table and the directory sectors read so far are kept in
// memory. Changes wait there until a commit, which writes them in the order
// that keeps the disk sound wherever the program may be stopped: file data
// first, then each copy of the table in turn, then the directory sectors.
// Cut short between any two writes, the image holds at most clusters no
// file holds (and, between the copies, tables that differ), as DOS leaves a
// disk. Clusters are freed only after the entries that held them are gone
// from the disk, so a cluster is never reused while an entry on the disk
// still names it.
//
// Every structure is checked before it is trusted: a boot sector that does
// not describe a FAT12/FAT16 volume inside the image is refused at mount, a
// chain that loops, leaves the disk or runs into a free cluster is a
// `damaged` answer, and a volume found damaged once is never written again.

#include <sys/types.h>
#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace dk::fat {

// What a call made of the image.
enum class Outcome {
  ok,
  damaged,    // a structure of the volume is not sound (nothing was changed)
  io_error,   // the image file could not be read or written (or is too short)
  read_only,  // the image file or the volume may not be written
  full,       // no free cluster or directory slot is left
};

struct Geometry {
  std::uint64_t offset = 0;  // of the volume in the image file
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fat_count = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t cluster_count = 0;  // data clusters, numbered 2 .. cluster_count + 1
  bool fat16 = false;
  std::uint8_t media = 0;

  [[nodiscard]] std::uint32_t clusterBytes() const { return bytes_per_sector * sectors_per_cluster; }
  [[nodiscard]] std::uint64_t fatOffset(std::uint32_t copy) const {
    return offset + std::uint64_t{reserved_sectors + copy * sectors_per_fat} * bytes_per_sector;
  }
  [[nodiscard]] std::uint64_t rootOffset() const { return fatOffset(fat_count); }
  [[nodiscard]] std::uint64_t dataOffset() const { return rootOffset() + std::uint64_t{root_entries} * 32; }
  [[nodiscard]] std::uint64_t clusterOffset(std::uint32_t cluster) const {
    return dataOffset() + std::uint64_t{cluster - 2} * clusterBytes();
  }
  [[nodiscard]] std::uint64_t endOffset() const { return offset + std::uint64_t{total_sectors} * bytes_per_sector; }
};

// The geometry of the boot sector `sector` (at least 512 bytes) for a
// volume at `offset` in an image of `imageSize` bytes; nothing when it is
// not a FAT12/FAT16 boot sector whose volume fits the image.
std::optional<Geometry> parseBootSector(std::span<const std::uint8_t> sector, std::uint64_t offset,
                                        std::uint64_t imageSize);
// Where the volume of an image starting with `first` (its first 512 bytes)
// is: the whole image when it starts with a FAT boot sector, else the
// partition table entry `partition` (1-4; 0 = the first FAT12/FAT16 one).
std::optional<std::uint64_t> volumeOffset(std::span<const std::uint8_t> first, int partition);

// A directory entry as it is on the disk, and where it is.
struct Entry {
  std::array<std::uint8_t, 11> name{};  // blank-padded, first byte E5h given back as E5h
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint16_t first_cluster = 0;
  std::uint32_t size = 0;
  std::uint64_t slot = 0;  // offset of the 32-byte entry in the image file

  [[nodiscard]] bool directory() const { return (attributes & 0x10) != 0; }
};

// A directory: the root (cluster 0) or the chain starting at `cluster`.
struct Directory {
  std::uint16_t cluster = 0;
};

// Decodes the 32-byte slot at `slot`; nothing for a free, deleted,
// long-name or end-of-directory slot. `end` is set at the end mark (00h).
std::optional<Entry> decodeEntry(std::span<const std::uint8_t, 32> bytes, std::uint64_t slot, bool& end);

class Volume {
 public:
  Volume() = default;
  // Commits what is staged, unless another program changed the image meanwhile.
  ~Volume();
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;
  Volume(Volume&& other) noexcept;
  Volume& operator=(Volume&& other) noexcept;

  // Opens the image (read-write when it may, else read-only) and checks
  // the boot sector and the allocation tables.
  static Outcome mount(const std::string& path, int partition, Volume& volume);
  // Takes over `fd` (the fuzz target and tests mount memory files).
  static Outcome mountDescriptor(int fd, bool writable, int partition, Volume& volume);

  [[nodiscard]] const Geometry& geometry() const { return geometry_; }
  [[nodiscard]] bool writable() const { return writable_ && !damaged_; }
  [[nodiscard]] bool damaged() const { return damaged_; }
  [[nodiscard]] std::uint32_t freeClusters() const { return free_clusters_; }
  // Whether another program changed the image file since it was read.
  [[nodiscard]] bool changedOutside() const;

  // The volume label entry of the root ("" for none), blank-trimmed.
  Outcome label(std::string& label);
  Outcome setLabel(const std::string& label, std::uint16_t time, std::uint16_t date);

  // The entries of a directory in order ("." and ".." included, labels
  // and long-name parts left out).
  Outcome list(Directory directory, std::vector<Entry>& entries, bool withLabels = false);
  // The entry called `name` (11 blank-padded characters) in `directory`.
  Outcome find(Directory directory, const std::array<std::uint8_t, 11>& name, std::optional<Entry>& entry);

  // The clusters of the chain starting at `first` (empty for 0).
  Outcome chain(std::uint16_t first, std::vector<std::uint16_t>& clusters);
  Outcome readFile(const Entry& file, std::uint64_t position, std::span<std::uint8_t> buffer, std::size_t& moved);

  // Writing. Every call commits before it returns, except createEntry and
  // writeFile, whose changes stay staged until the next commit (a file
  // being written reaches the disk when its entry is written at close, as
  // DOS writes its buffers then).
  Outcome createEntry(Directory directory, Entry& entry);  // entry.name etc. filled; slot set
  Outcome writeEntry(const Entry& entry);
  // Writes what is staged: data, the table copies, the directory sectors.
  Outcome commit();
  // Marks the entry (and the long-name parts before it) deleted and frees its chain.
  Outcome removeEntry(Directory directory, const Entry& entry, bool freeChain = true);
  // Writes `buffer` at `position` of the file, growing its chain; the
  // entry's first cluster and size are brought up to date in `file`, which
  // the caller writes with writeEntry.
  Outcome writeFile(Entry& file, std::uint64_t position, std::span<const std::uint8_t> buffer, std::size_t& moved);
  // Cuts the file at `size` and frees the clusters beyond.
  Outcome truncateFile(Entry& file, std::uint32_t size);
  // A new directory with its "." and ".." entries, entered in `parent`.
  Outcome makeDirectory(Directory parent, Entry& entry);
  // Moves an entry to another directory (or renames it in place).
  Outcome moveEntry(Directory from, const Entry& entry, Directory to, const std::array<std::uint8_t, 11>& name);

 private:
  Outcome loadTables();
  [[nodiscard]] std::uint32_t fatEntry(std::uint32_t cluster) const;
  void setFatEntry(std::uint32_t cluster, std::uint32_t value);
  Outcome allocate(std::uint32_t count, std::vector<std::uint16_t>& clusters);
  void freeChain(const std::vector<std::uint16_t>& clusters);
  // The stretches of a directory's slots: the root, or each cluster.
  struct Run {
    std::uint64_t offset = 0;
    std::uint32_t bytes = 0;
  };
  Outcome runs(Directory directory, std::vector<Run>& out);
  Outcome slots(Directory directory, std::vector<std::uint64_t>& offsets);
  // A directory as read: its stretches in order, its entries (labels
  // included) up to the end mark, and places in the directory's bytes:
  // `end` of the end mark (the directory's size when it has none), and
  // `free_from`, before which no slot is free or deleted. The volume's own
  // changes to the directory are brought into it as they are made.
  struct Listing {
    std::vector<Run> runs;
    std::vector<Entry> entries;
    std::uint64_t end = 0;
    std::uint64_t free_from = 0;
    // The place of the byte at `offset` in the directory; nothing when it is not the directory's.
    [[nodiscard]] std::optional<std::uint64_t> placeOf(std::uint64_t offset) const;
    // The offset in the image of the byte at `place`; nothing past the directory's end.
    [[nodiscard]] std::optional<std::uint64_t> offsetOf(std::uint64_t place) const;
    [[nodiscard]] std::uint64_t size() const;
  };
  // The kept bytes of the 32-byte slot at `offset` (nothing when its sector is not kept).
  [[nodiscard]] const std::uint8_t* keptSlot(std::uint64_t offset) const;
  // Whether a decoded entry names a cluster inside the volume (or none).
  [[nodiscard]] bool sound(const Entry& entry) const {
    return entry.first_cluster == 0 || (entry.first_cluster >= 2 && entry.first_cluster < geometry_.cluster_count + 2);
  }
  // Brings a write of directory bytes into the listings kept; a listing it
  // cannot bring up to date is dropped, to be read again when needed.
  void patchListings(std::uint64_t offset, std::size_t bytes);
  // One slot of the listing written; false when the listing is to be read again.
  [[nodiscard]] bool patch(Listing& listing, std::uint64_t slot, std::uint64_t place);
  // Lists the slots from `place` on up to the next end mark (after the old one was written over).
  [[nodiscard]] bool extend(Listing& listing, std::uint64_t place);
  // Drops the listings of the directories holding image bytes in [offset, offset + bytes)
  // (a cluster made afresh, or taken over by file data).
  void forgetListings(std::uint64_t offset, std::uint64_t bytes);
  // Where the volume's sector holding the byte at `offset` starts.
  [[nodiscard]] std::uint64_t sectorStart(std::uint64_t offset) const {
    return offset - (offset - geometry_.offset) % geometry_.bytes_per_sector;
  }
  // The sectors of a stretch of directory bytes, read if not kept yet.
  Outcome keep(std::uint64_t offset, std::size_t bytes);
  Outcome readAt(std::uint64_t offset, std::span<std::uint8_t> buffer);
  Outcome writeAt(std::uint64_t offset, std::span<const std::uint8_t> buffer);
  // Pieces written one after the other from `offset` on, in as few calls as the system takes.
  Outcome writeAt(std::uint64_t offset, std::span<const iovec> pieces);
  // The changed table sectors of every copy, in copy order.
  Outcome writeTables();
  // Directory bytes, through the kept sectors; a change waits for the commit.
  Outcome directoryRead(std::uint64_t offset, std::span<std::uint8_t> buffer);
  Outcome directoryWrite(std::uint64_t offset, std::span<const std::uint8_t> buffer);
  // A directory cluster made afresh: staged as data (on the disk before the
  // table links it) and kept as its sectors.
  void freshDirectoryCluster(std::uint16_t cluster, std::span<const std::uint8_t> bytes);
  // File data, staged in order; flushData writes it.
  void stageData(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  Outcome flushData(bool stamp = true);
  Outcome readDirectory(Directory directory, Listing& listing);
  // The kept listing of a directory, read when missing.
  Outcome listing(Directory directory, const Listing*& kept);
  Outcome damage() {
    damaged_ = true;
    return Outcome::damaged;
  }
  void noteStamp();
  [[nodiscard]] std::uint32_t endMark() const { return geometry_.fat16 ? 0xFFFF : 0xFFF; }
  [[nodiscard]] bool isEnd(std::uint32_t value) const { return value >= (geometry_.fat16 ? 0xFFF8u : 0xFF8u); }

  int fd_ = -1;
  bool writable_ = false;
  bool damaged_ = false;
  Geometry geometry_{};
  std::vector<std::uint8_t> table_;       // the first allocation table
  std::vector<bool> dirty_sectors_;       // of the table, to be written to every copy
  std::uint32_t dirty_from_ = UINT32_MAX;  // the changed sectors lie in [dirty_from_, dirty_to_)
  std::uint32_t dirty_to_ = 0;
  // Directory sectors read so far, by their offset in the image file; the
  // changed ones wait in `dirty_` (in offset order) for the commit.
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> sectors_;
  std::set<std::uint64_t> dirty_;
  // File data not yet written, in the order it came: where each piece goes
  // and where it is in `staged_`.
  struct Piece {
    std::uint64_t offset = 0;
    std::size_t from = 0;
    std::size_t bytes = 0;
  };
  std::vector<Piece> data_;
  std::vector<std::uint8_t> staged_;
  std::uint32_t free_clusters_ = 0;
  std::uint32_t next_free_ = 2;
  std::map<std::uint16_t, Listing> listed_;  // by the directory's first cluster (0 for the root)
  struct Stamp {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    std::int64_t size = 0;
  } stamp_{};
};

}  // namespace dk::fat

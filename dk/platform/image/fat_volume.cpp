/*
 * Mounts a FAT12 or FAT16 volume inside an image file and reads and changes its files through a
 * write-behind store. The allocation table is held whole in memory, directory sectors are kept as
 * they are touched, and file data is staged as pieces. commit() brings them to the disk in a fixed
 * order, data, then table, then directory sectors, so that an entry does not arrive before what it
 * names. A stamp of the image's time and size, renewed after the volume's own writes, shows
 * whether something else changed the file. Damage found on the way stops further commits.
 */
#include "dk/platform/image/fat_volume.h"

#include "dk/platform/image/fat_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace dk::fat {
namespace {

using namespace records;

// v & (v - 1) clears the lowest set bit: 8 leaves 0, 12 leaves 8. Zero has no bit set and is ruled
// out by itself.
bool powerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// File data staged beyond this is written ahead of the commit.
constexpr std::size_t staged_data_limit = 1 << 20;

}  // namespace

// Gives a geometry only if all fields agree with each other and with the image's size. For 2880
// sectors of 512 bytes with 1 reserved, 2 tables of 9 and 224 root entries, the areas before the
// clusters take 1 + 18 + 14 = 33 sectors. With one sector per cluster that leaves 2847 clusters,
// so the table entries have 12 bits.
std::optional<Geometry> parseBootSector(std::span<const std::uint8_t> b, std::uint64_t offset,
                                        std::uint64_t imageSize) {
  if (b.size() < 512) return std::nullopt;
  if (b[0] != 0xEB && b[0] != 0xE9) return std::nullopt;
  Geometry g;
  g.offset = offset;
  g.bytes_per_sector = le16(b, 11);
  g.sectors_per_cluster = b[13];
  g.reserved_sectors = le16(b, 14);
  g.fat_count = b[16];
  g.root_entries = le16(b, 17);
  // The 16-bit count is zero when the volume is too large for it; the 32-bit field counts then.
  g.total_sectors = le16(b, 19) != 0 ? le16(b, 19) : le32(b, 32);
  g.media = b[21];
  g.sectors_per_fat = le16(b, 22);
  // These checks come before the arithmetic below, which divides by the sector and cluster sizes
  // and would fail on zero.
  if (g.bytes_per_sector < 512 || g.bytes_per_sector > 4096 || !powerOfTwo(g.bytes_per_sector)) return std::nullopt;
  if (!powerOfTwo(g.sectors_per_cluster) || g.clusterBytes() > 65536) return std::nullopt;
  if (g.reserved_sectors == 0 || g.fat_count == 0 || g.fat_count > 4 || g.sectors_per_fat == 0) return std::nullopt;
  // A FAT32 volume has zero here and is turned away. The root must also fill whole sectors, or the
  // start of the clusters would be rounded wrongly.
  if (g.root_entries == 0 || (g.root_entries * 32) % g.bytes_per_sector != 0) return std::nullopt;
  const std::uint64_t meta = std::uint64_t{g.reserved_sectors} + std::uint64_t{g.fat_count} * g.sectors_per_fat +
                             g.root_entries * 32 / g.bytes_per_sector;
  // Keeps the unsigned subtraction below from wrapping round.
  if (g.total_sectors <= meta) return std::nullopt;
  const std::uint64_t clusters = (g.total_sectors - meta) / g.sectors_per_cluster;
  // The cluster count alone decides the kind of table: 12-bit entries below 4085, 16-bit from
  // there up to 65524.
  if (clusters == 0 || clusters >= 65525) return std::nullopt;
  g.cluster_count = static_cast<std::uint32_t>(clusters);
  g.fat16 = clusters >= 4085;
  // The table must hold an entry for every cluster.
  const std::uint64_t table_bits = std::uint64_t{g.sectors_per_fat} * g.bytes_per_sector * 8;
  // Two more than the clusters, because numbering starts at 2 and the first two entries stand for
  // no cluster.
  if (table_bits < (clusters + 2) * (g.fat16 ? 16 : 12)) return std::nullopt;
  // Every cluster inside the image file (a truncated image is not a volume).
  if (g.clusterOffset(g.cluster_count + 2) > imageSize) return std::nullopt;
  return g;
}

// Partition 0 means the image as a whole, or failing that its first FAT partition; 1 to 4 name one
// entry of the partition table. The image size is unknown here, so the largest number stands in
// for it, and mountDescriptor() parses again with the real one.
std::optional<std::uint64_t> volumeOffset(std::span<const std::uint8_t> first, int partition) {
  if (first.size() < 512) return std::nullopt;
  if (partition == 0 && parseBootSector(first, 0, ~std::uint64_t{0})) return 0;
  if (first[510] != 0x55 || first[511] != 0xAA || partition < 0 || partition > 4) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    // The four 16-byte entries start at byte 446, so the second is at 462.
    const std::size_t at = 446 + static_cast<std::size_t>(i) * 16;
    const std::uint8_t type = first[at + 4];
    const bool fat = type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
    const std::uint32_t start = le32(first, at + 8);
    if (partition != 0 && i + 1 != partition) continue;
    // The start is counted in 512-byte sectors, whatever the volume's own sector size: start 63
    // gives offset 32256.
    if (fat && start != 0) return std::uint64_t{start} * 512;
    // A partition asked for by number is not replaced by another one; with 0 the search goes on.
    if (partition != 0) return std::nullopt;
  }
  return std::nullopt;
}

// Nullopt has two meanings that `end` tells apart: with `end` set nothing follows in the
// directory, without it only this slot is to be skipped, being deleted or part of a long name.
std::optional<Entry> decodeEntry(std::span<const std::uint8_t, 32> b, std::uint64_t slot, bool& end) {
  end = b[0] == 0x00;
  if (end || b[0] == deleted || b[11] == long_name) return std::nullopt;
  Entry e;
  std::copy_n(b.begin(), 11, e.name.begin());
  // A name that really begins with 0xE5 is stored with 0x05, since 0xE5 marks a deleted slot.
  // encodeEntry() does the reverse.
  if (e.name[0] == 0x05) e.name[0] = deleted;
  e.attributes = b[11];
  e.time = static_cast<std::uint16_t>(le16(b, 22));
  e.date = static_cast<std::uint16_t>(le16(b, 24));
  e.first_cluster = static_cast<std::uint16_t>(le16(b, 26));
  e.size = le32(b, 28);
  e.slot = slot;
  return e;
}

// --- Mounting ------------------------------------------------------------------

Volume::~Volume() {
  if (fd_ < 0) return;
  // Staged changes are given up when the image was changed by something else, since they rest on a
  // state that is gone. A failed commit cannot be reported from here; callers who need to know
  // must commit before.
  if (!changedOutside()) (void)commit();
  ::close(fd_);
}

// Goes through the assignment, so a new member needs to be moved only there.
Volume::Volume(Volume&& other) noexcept { *this = std::move(other); }

Volume& Volume::operator=(Volume&& other) noexcept {
  if (this == &other) return *this;
  // The volume held so far is finished first, just as the destructor would do it.
  if (fd_ >= 0) {
    if (!changedOutside()) (void)commit();
    ::close(fd_);
  }
  // Leaves the other with no descriptor, so its destructor neither commits nor closes.
  fd_ = std::exchange(other.fd_, -1);
  writable_ = other.writable_;
  damaged_ = other.damaged_;
  geometry_ = other.geometry_;
  table_ = std::move(other.table_);
  dirty_sectors_ = std::move(other.dirty_sectors_);
  dirty_from_ = other.dirty_from_;
  dirty_to_ = other.dirty_to_;
  free_clusters_ = other.free_clusters_;
  next_free_ = other.next_free_;
  stamp_ = other.stamp_;
  listed_ = std::move(other.listed_);
  sectors_ = std::move(other.sectors_);
  dirty_ = std::move(other.dirty_);
  data_ = std::move(other.data_);
  staged_ = std::move(other.staged_);
  return *this;
}

Outcome Volume::mount(const std::string& path, int partition, Volume& volume) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool writable = fd >= 0;
  // Only a refusal of write access leads to a read-only mount; a missing file, for example, fails
  // at once.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Outcome::io_error;
  return mountDescriptor(fd, writable, partition, volume);
}

Outcome Volume::mountDescriptor(int fd, bool writable, int partition, Volume& volume) {
  Volume v;
  // The local volume owns the descriptor from here on, so every early return closes it. `volume`
  // is replaced only when all has succeeded.
  v.fd_ = fd;
  v.writable_ = writable;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Outcome::io_error;
  std::vector<std::uint8_t> first(512);
  if (v.readAt(0, first) != Outcome::ok) return Outcome::damaged;
  auto offset = volumeOffset(first, partition);
  if (!offset) return Outcome::damaged;
  std::vector<std::uint8_t> boot(4096);
  auto size = static_cast<std::uint64_t>(info.st_size);
  if (*offset + 512 > size) return Outcome::damaged;
  // 4096 bytes is the largest sector size accepted; near the end of the image fewer are read, but
  // at least the 512 that the parser needs.
  boot.resize(std::min<std::uint64_t>(4096, size - *offset));
  if (v.readAt(*offset, boot) != Outcome::ok) return Outcome::damaged;
  auto geometry = parseBootSector(boot, *offset, size);
  if (!geometry) return Outcome::damaged;
  v.geometry_ = *geometry;
  // Needs geometry_ to be set, since it finds the tables through it.
  if (Outcome o = v.loadTables(); o != Outcome::ok) return o;
  v.noteStamp();
  volume = std::move(v);
  return Outcome::ok;
}

Outcome Volume::loadTables() {
  const std::size_t bytes = std::size_t{geometry_.sectors_per_fat} * geometry_.bytes_per_sector;
  table_.assign(bytes, 0);
  if (readAt(geometry_.fatOffset(0), table_) != Outcome::ok) return Outcome::damaged;
  // Copies that differ from the first: readable, but not to be written.
  std::vector<std::uint8_t> copy(bytes);
  for (std::uint32_t c = 1; c < geometry_.fat_count; ++c) {
    if (readAt(geometry_.fatOffset(c), copy) != Outcome::ok) return Outcome::damaged;
    // Mounting still succeeds, as the first copy can be read; the flag makes commit() refuse.
    if (copy != table_) damaged_ = true;
  }
  dirty_sectors_.assign(geometry_.sectors_per_fat, false);
  // An empty range is written as from the largest number to 0, so that min and max in
  // setFatEntry() work without a special case.
  dirty_from_ = UINT32_MAX;
  dirty_to_ = 0;
  free_clusters_ = 0;
  // Cluster numbers run from 2 to cluster_count + 1. setFatEntry() keeps the count right from here
  // on.
  for (std::uint32_t c = 2; c < geometry_.cluster_count + 2; ++c)
    if (fatEntry(c) == 0) ++free_clusters_;
  return Outcome::ok;
}

void Volume::noteStamp() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return;
  stamp_ = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

bool Volume::changedOutside() const {
  struct stat info {};
  // A file that cannot be examined counts as changed, which keeps staged data from being written
  // to it.
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return true;
  return info.st_mtim.tv_sec != stamp_.seconds || info.st_mtim.tv_nsec != stamp_.nanoseconds ||
         info.st_size != stamp_.size;
}

// --- Bytes -------------------------------------------------------------------------

Outcome Volume::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes means the file ended before the buffer was full, which is an error here: callers
    // get all they asked for or a failure.
    if (got <= 0) return Outcome::io_error;
    done += static_cast<std::size_t>(got);
  }
  return Outcome::ok;
}

Outcome Volume::writeAt(std::uint64_t offset, std::span<const std::uint8_t> buffer) {
  if (!writable_) return Outcome::read_only;
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t put = ::pwrite(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Outcome::io_error;
    done += static_cast<std::size_t>(put);
  }
  return Outcome::ok;
}

Outcome Volume::writeAt(std::uint64_t offset, std::span<const iovec> pieces) {
  if (!writable_) return Outcome::read_only;
  // A copy, because a partial write moves the start and length of the pieces still to go.
  std::vector<iovec> left(pieces.begin(), pieces.end());
  std::size_t first = 0;
  for (;;) {
    while (first < left.size() && left[first].iov_len == 0) ++first;
    if (first == left.size()) return Outcome::ok;
    // The system takes at most IOV_MAX pieces in a call; the rest go in the next round.
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    ssize_t put = ::pwritev(fd_, left.data() + first, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Outcome::io_error;
    offset += static_cast<std::uint64_t>(put);
    // Past the pieces written whole, into the one written in part.
    for (auto done = static_cast<std::size_t>(put); done > 0 && first < left.size();) {
      // If 700 bytes of two 512-byte pieces were written, the first is used up and 188 come off
      // the second, leaving 324 for the next call.
      const std::size_t piece = std::min(done, left[first].iov_len);
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + piece;
      left[first].iov_len -= piece;
      done -= piece;
      if (left[first].iov_len == 0) ++first;
    }
  }
}

Outcome Volume::keep(std::uint64_t offset, std::size_t bytes) {
  const std::uint32_t bps = geometry_.bytes_per_sector;
  const std::uint64_t first = sectorStart(offset);
  const std::uint64_t end = offset + bytes;
  // The sectors not kept yet, read a run at a time.
  for (std::uint64_t at = first; at < end;) {
    // A sector already in memory is not read again: it may hold changes the disk does not have
    // yet.
    if (sectors_.count(at) != 0) {
      at += bps;
      continue;
    }
    std::uint64_t stop = at;
    while (stop < end && sectors_.count(stop) == 0) stop += bps;
    std::vector<std::uint8_t> run(static_cast<std::size_t>(stop - at));
    if (Outcome o = readAt(at, run); o != Outcome::ok) return o;
    for (std::uint64_t s = at; s < stop; s += bps)
      sectors_.emplace(s, std::vector<std::uint8_t>(run.begin() + static_cast<std::ptrdiff_t>(s - at),
                                                    run.begin() + static_cast<std::ptrdiff_t>(s - at + bps)));
    at = stop;
  }
  return Outcome::ok;
}

Outcome Volume::directoryRead(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const std::uint32_t bps = geometry_.bytes_per_sector;
  // Going through the kept sectors makes changes that are only staged visible to the reader.
  if (Outcome o = keep(offset, buffer.size()); o != Outcome::ok) return o;
  for (std::size_t done = 0; done < buffer.size();) {
    const std::uint64_t at = offset + done;
    const std::vector<std::uint8_t>& sector = sectors_.at(sectorStart(at));
    const std::size_t within = static_cast<std::size_t>(at - sectorStart(at));
    const std::size_t piece = std::min<std::size_t>(buffer.size() - done, bps - within);
    std::copy_n(sector.begin() + static_cast<std::ptrdiff_t>(within), piece, buffer.begin() + static_cast<std::ptrdiff_t>(done));
    done += piece;
  }
  return Outcome::ok;
}

Outcome Volume::directoryWrite(std::uint64_t offset, std::span<const std::uint8_t> buffer) {
  if (!writable_) return Outcome::read_only;
  const std::uint32_t bps = geometry_.bytes_per_sector;
  // Every sector touched is kept first, so a part of one keeps the rest.
  if (Outcome o = keep(offset, buffer.size()); o != Outcome::ok) return o;
  for (std::size_t done = 0; done < buffer.size();) {
    const std::uint64_t at = offset + done;
    const std::uint64_t start = sectorStart(at);
    std::vector<std::uint8_t>& sector = sectors_.at(start);
    const std::size_t within = static_cast<std::size_t>(at - start);
    const std::size_t piece = std::min<std::size_t>(buffer.size() - done, bps - within);
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(done), piece, sector.begin() + static_cast<std::ptrdiff_t>(within));
    // Only the sector's start is noted; its bytes stay in sectors_ until commit() writes them.
    dirty_.insert(start);
    done += piece;
  }
  // Comes after the copying, because the listings are patched from the sectors in memory.
  patchListings(offset, buffer.size());
  return Outcome::ok;
}

void Volume::freshDirectoryCluster(std::uint16_t cluster, std::span<const std::uint8_t> bytes) {
  const std::uint32_t bps = geometry_.bytes_per_sector;
  const std::uint64_t start = geometry_.clusterOffset(cluster);
  // The first contents go out as data, so on commit they are on the disk before the table and the
  // entry that lead to them. This must come before the sectors are kept below, since staging drops
  // kept sectors in its range.
  stageData(start, bytes);
  forgetListings(start, bytes.size());
  for (std::size_t s = 0; s < bytes.size(); s += bps) {
    sectors_[start + s].assign(bytes.begin() + static_cast<std::ptrdiff_t>(s),
                               bytes.begin() + static_cast<std::ptrdiff_t>(s + bps));
    // The staged data already covers this sector. A later directoryWrite() marks it again, and it
    // is then written after the data.
    dirty_.erase(start + s);
  }
}

void Volume::stageData(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // A cluster that once held a directory holds file data now.
  const std::uint32_t bps = geometry_.bytes_per_sector;
  if (!sectors_.empty())
    for (std::uint64_t s = sectorStart(offset); s < offset + bytes.size(); s += bps)
      if (sectors_.erase(s) != 0) {
        // Otherwise the next commit would write the old directory sector over the new file data.
        dirty_.erase(s);
        forgetListings(s, bps);
      }
  // Bytes that follow on from the last piece on the disk also follow it in staged_, so the piece
  // just grows: 512 bytes at 10000 and 512 at 10512 make one write of 1024.
  if (!data_.empty() && data_.back().offset + data_.back().bytes == offset)
    data_.back().bytes += bytes.size();
  else
    data_.push_back(Piece{offset, staged_.size(), bytes.size()});
  staged_.insert(staged_.end(), bytes.begin(), bytes.end());
}

Outcome Volume::flushData(bool stamp) {
  if (data_.empty()) return Outcome::ok;
  Outcome written = Outcome::ok;
  // Pieces go out in the order they were staged, so where two cover the same bytes the later one
  // stands.
  for (const Piece& piece : data_) {
    written = writeAt(piece.offset, std::span<const std::uint8_t>(staged_).subspan(piece.from, piece.bytes));
    if (written != Outcome::ok) break;
  }
  // Written or not, it is no longer staged (the room it took is kept for the next).
  data_.clear();
  staged_.clear();
  // commit() passes false, as it renews the stamp itself once everything is written.
  if (written == Outcome::ok && stamp) noteStamp();
  return written;
}

Outcome Volume::commit() {
  const bool tables = dirty_from_ < dirty_to_;
  if (data_.empty() && !tables && dirty_.empty()) return Outcome::ok;
  // A volume found damaged on the way keeps what was staged off the disk.
  if (damaged_) return Outcome::damaged;
  if (!writable_) return Outcome::read_only;
  // Data goes first: while the table and entries on the disk are still the old ones, a stop here
  // leaves new data that nothing names yet.
  if (Outcome o = flushData(false); o != Outcome::ok) return o;
  if (tables)
    if (Outcome o = writeTables(); o != Outcome::ok) return o;
  // Then the directory sectors, in offset order, adjacent ones in one write.
  const std::uint32_t bps = geometry_.bytes_per_sector;
  std::vector<iovec> run;
  for (auto it = dirty_.begin(); it != dirty_.end();) {
    const std::uint64_t start = *it;
    run.clear();
    // Sectors of 512 bytes at 1024, 1536 and 4096 make two writes, the first with two pieces.
    for (std::uint64_t next = start; it != dirty_.end() && *it == next; next += bps, ++it) {
      std::vector<std::uint8_t>& sector = sectors_.at(next);
      run.push_back({sector.data(), sector.size()});
    }
    if (Outcome o = writeAt(start, run); o != Outcome::ok) return o;
  }
  // Cleared only after all were written, so after a failure the next commit writes the same
  // sectors again.
  dirty_.clear();
  noteStamp();
  return Outcome::ok;
}

// Each copy of the table in turn, a run of changed sectors in one write.
Outcome Volume::writeTables() {
  const std::uint32_t bps = geometry_.bytes_per_sector;
  for (std::uint32_t c = 0; c < geometry_.fat_count; ++c)
    for (std::uint32_t s = dirty_from_; s < dirty_to_;) {
      if (!dirty_sectors_[s]) {
        ++s;
        continue;
      }
      std::uint32_t stop = s;
      while (stop < dirty_to_ && dirty_sectors_[stop]) ++stop;
      std::span<const std::uint8_t> run(table_.data() + std::size_t{s} * bps, std::size_t{stop - s} * bps);
      if (Outcome o = writeAt(geometry_.fatOffset(c) + std::uint64_t{s} * bps, run); o != Outcome::ok) return o;
      s = stop;
    }
  // The marks stay until every copy is written; a failure in between leaves them for another try.
  std::fill(dirty_sectors_.begin() + dirty_from_, dirty_sectors_.begin() + dirty_to_, false);
  dirty_from_ = UINT32_MAX;
  dirty_to_ = 0;
  return Outcome::ok;
}

// --- The allocation table ------------------------------------------------------------

std::uint32_t Volume::fatEntry(std::uint32_t cluster) const {
  if (geometry_.fat16) return le16(table_, std::size_t{cluster} * 2);
  // Two 12-bit entries share three bytes. Clusters 4 and 5 start at bytes 6 and 7; the even one is
  // the low 12 bits of its pair, the odd one the high 12.
  const std::size_t at = std::size_t{cluster} * 3 / 2;
  const std::uint32_t pair = le16(table_, at);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

void Volume::setFatEntry(std::uint32_t cluster, std::uint32_t value) {
  const std::uint32_t before = fatEntry(cluster);
  // The free count follows the change between zero and not zero, so every change of the table has
  // to come through here.
  if (before == 0 && value != 0) --free_clusters_;
  if (before != 0 && value == 0) ++free_clusters_;
  std::size_t at = 0;
  if (geometry_.fat16) {
    at = std::size_t{cluster} * 2;
    put16(table_, at, value);
  } else {
    at = std::size_t{cluster} * 3 / 2;
    std::uint32_t pair = le16(table_, at);
    // The four bits that belong to the neighbouring entry are kept.
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
    put16(table_, at, pair);
  }
  const std::uint32_t first = static_cast<std::uint32_t>(at / geometry_.bytes_per_sector);
  // A 12-bit entry can cross a sector border: cluster 341 lies in bytes 511 and 512, so with
  // 512-byte sectors both sectors 0 and 1 are marked.
  const std::uint32_t last = static_cast<std::uint32_t>((at + 1) / geometry_.bytes_per_sector);
  dirty_sectors_[first] = true;
  dirty_sectors_[last] = true;
  dirty_from_ = std::min(dirty_from_, first);
  dirty_to_ = std::max(dirty_to_, last + 1);
}

Outcome Volume::chain(std::uint16_t first, std::vector<std::uint16_t>& clusters) {
  clusters.clear();
  // First cluster 0 means that nothing is allocated, as for an empty file; that is not damage.
  if (first == 0) return Outcome::ok;
  std::uint32_t cluster = first;
  for (;;) {
    if (cluster < 2 || cluster >= geometry_.cluster_count + 2) return damage();  // leaves the disk or free
    // A chain cannot have more links than there are clusters without visiting one twice, so the
    // count is enough to end a loop.
    if (clusters.size() >= geometry_.cluster_count) return damage();             // loops
    clusters.push_back(static_cast<std::uint16_t>(cluster));
    const std::uint32_t next = fatEntry(cluster);
    if (isEnd(next)) return Outcome::ok;
    cluster = next;
  }
}

Outcome Volume::allocate(std::uint32_t count, std::vector<std::uint16_t>& clusters) {
  clusters.clear();
  // Refused before anything is changed: the caller gets all the clusters or none.
  if (count > free_clusters_) return Outcome::full;
  const std::uint32_t end = geometry_.cluster_count + 2;
  // The search goes on where the last one ended and wraps round to 2; `seen` limits it to one full
  // round.
  std::uint32_t cluster = next_free_ >= 2 && next_free_ < end ? next_free_ : 2;
  for (std::uint32_t seen = 0; clusters.size() < count && seen < geometry_.cluster_count; ++seen) {
    if (fatEntry(cluster) == 0) clusters.push_back(static_cast<std::uint16_t>(cluster));
    cluster = cluster + 1 < end ? cluster + 1 : 2;
  }
  if (clusters.size() < count) return Outcome::full;
  next_free_ = cluster;
  // The table is changed only once enough clusters are found. Clusters 5, 6 and 9 become 5 to 6, 6
  // to 9, and 9 the end mark. Linking the first to an existing chain is left to the caller.
  for (std::size_t i = 0; i < clusters.size(); ++i)
    setFatEntry(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : endMark());
  return Outcome::ok;
}

void Volume::freeChain(const std::vector<std::uint16_t>& clusters) {
  // Only the table in memory changes; commit() brings it to the disk. An empty list does nothing.
  for (std::uint16_t c : clusters) {
    setFatEntry(c, 0);
    listed_.erase(c);  // a directory's listing goes with the directory
  }
}

// --- Files ---------------------------------------------------------------------------------

Outcome Volume::readFile(const Entry& file, std::uint64_t position, std::span<std::uint8_t> buffer,
                         std::size_t& moved) {
  moved = 0;
  // Reading at or past the end is no error; it moves nothing.
  if (position >= file.size) return Outcome::ok;
  std::vector<std::uint16_t> clusters;
  if (Outcome o = chain(file.first_cluster, clusters); o != Outcome::ok) return o;
  const std::uint32_t bytes = geometry_.clusterBytes();
  // A chain shorter than the size says is a damaged file.
  if (std::uint64_t{clusters.size()} * bytes < file.size) return damage();
  // Data staged for this or another file is read from the disk.
  if (Outcome o = flushData(); o != Outcome::ok) return o;
  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), file.size - position));
  while (moved < wanted) {
    const std::uint64_t at = position + moved;
    // With 2048-byte clusters, position 5000 is byte 904 of the chain's third cluster, and the
    // first piece is at most 1144 bytes.
    const std::size_t index = static_cast<std::size_t>(at / bytes);
    const std::uint32_t within = static_cast<std::uint32_t>(at % bytes);
    const std::size_t piece = std::min<std::size_t>(wanted - moved, bytes - within);
    if (Outcome o = readAt(geometry_.clusterOffset(clusters[index]) + within, buffer.subspan(moved, piece));
        o != Outcome::ok)
      return o;
    moved += piece;
  }
  return Outcome::ok;
}

Outcome Volume::writeFile(Entry& file, std::uint64_t position, std::span<const std::uint8_t> buffer,
                          std::size_t& moved) {
  moved = 0;
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  if (buffer.empty()) return Outcome::ok;
  std::vector<std::uint16_t> clusters;
  if (Outcome o = chain(file.first_cluster, clusters); o != Outcome::ok) return o;
  const std::uint32_t bytes = geometry_.clusterBytes();
  // The size field has 32 bits, so the end is held to the largest value it can store.
  const std::uint64_t end = std::min<std::uint64_t>(position + buffer.size(), 0xFFFFFFFFu);
  // Rounded up to whole clusters: an end of 5000 needs 3 clusters of 2048 bytes.
  const std::uint64_t needed = (end + bytes - 1) / bytes;
  Outcome grown = Outcome::ok;
  if (needed > clusters.size()) {
    // As many clusters as are free: a full disk is a short write.
    const auto more = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed - clusters.size(), free_clusters_));
    std::vector<std::uint16_t> added;
    if (more > 0) {
      if (Outcome o = allocate(more, added); o != Outcome::ok) return o;
      // An empty file gets its first cluster in the caller's entry only; it is not on the disk
      // until that entry is written.
      if (clusters.empty()) file.first_cluster = added[0];
      else setFatEntry(clusters.back(), added[0]);
      clusters.insert(clusters.end(), added.begin(), added.end());
    }
    // clusters.size() already includes the added ones, so `more` is added back to get what was
    // missing: 5 needed, 2 there and 2 added gives 5 - 4 + 2 = 3, and 2 is less than 3.
    if (more < needed - clusters.size() + more) grown = Outcome::full;
  }
  // A gap between the old end and the position reads as zeros.
  const std::uint64_t capacity = std::uint64_t{clusters.size()} * bytes;
  if (position > file.size && file.size < capacity) {
    // Without this the gap would show what the clusters held before. The filling stops at the
    // capacity when the disk was too full to reach the position.
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::min<std::uint64_t>(position, capacity) - file.size));
    std::uint64_t at = file.size;
    for (std::size_t done = 0; done < zeros.size();) {
      const std::size_t index = static_cast<std::size_t>(at / bytes);
      const auto within = static_cast<std::uint32_t>(at % bytes);
      const std::size_t piece = std::min<std::size_t>(zeros.size() - done, bytes - within);
      stageData(geometry_.clusterOffset(clusters[index]) + within, std::span(zeros).subspan(done, piece));
      done += piece;
      at += piece;
    }
  }
  // Only what fits in the clusters obtained is staged; a position at or past the capacity leaves
  // no room at all.
  const std::size_t room =
      position >= capacity ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(end, capacity) - position);
  while (moved < room) {
    const std::uint64_t at = position + moved;
    const std::size_t index = static_cast<std::size_t>(at / bytes);
    const auto within = static_cast<std::uint32_t>(at % bytes);
    const std::size_t piece = std::min<std::size_t>(room - moved, bytes - within);
    stageData(geometry_.clusterOffset(clusters[index]) + within, buffer.subspan(moved, piece));
    moved += piece;
  }
  // All of it stays staged; the entry is the caller's to write (at close,
  // as DOS does), which commits the data, then the table, then the entry.
  // A long file's data goes ahead on its own now and then: data alone in
  // clusters no entry on the disk names yet changes nothing.
  if (staged_.size() >= staged_data_limit)
    if (Outcome o = flushData(); o != Outcome::ok) return o;
  if (position + moved > file.size) file.size = static_cast<std::uint32_t>(position + moved);
  return moved < buffer.size() ? Outcome::full : grown;
}

Outcome Volume::truncateFile(Entry& file, std::uint32_t size) {
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  // Only ever shortens; a size at or above the present one changes nothing.
  if (size >= file.size) return Outcome::ok;
  std::vector<std::uint16_t> clusters;
  if (Outcome o = chain(file.first_cluster, clusters); o != Outcome::ok) return o;
  const std::uint32_t bytes = geometry_.clusterBytes();
  // Rounded up: 2049 bytes keep 2 clusters of 2048, and 0 bytes keep none.
  const std::size_t keep = (size + bytes - 1) / bytes;
  // The entry first (after what is staged): cut short, the rest are
  // clusters no file holds.
  if (Outcome o = commit(); o != Outcome::ok) return o;
  file.size = size;
  // An empty file must name no cluster, as its whole chain is freed below.
  if (keep == 0) file.first_cluster = 0;
  if (Outcome o = writeEntry(file); o != Outcome::ok) return o;
  // The last cluster kept gets the end mark before the rest are freed, so the chain does not run
  // on into free clusters.
  if (keep > 0 && keep <= clusters.size()) setFatEntry(clusters[keep - 1], endMark());
  freeChain(std::vector<std::uint16_t>(clusters.begin() + static_cast<std::ptrdiff_t>(std::min(keep, clusters.size())),
                                       clusters.end()));
  return commit();
}

Outcome Volume::makeDirectory(Directory parent, Entry& entry) {
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  std::vector<std::uint16_t> clusters;
  if (Outcome o = allocate(1, clusters); o != Outcome::ok) return o;
  std::vector<std::uint8_t> block(geometry_.clusterBytes(), 0);
  // The dot entries take their time and date from the caller's entry.
  Entry dot = entry;
  dot.name.fill(' ');
  dot.name[0] = '.';
  dot.attributes = attribute_directory;
  dot.first_cluster = clusters[0];
  dot.size = 0;
  Entry dotdot = dot;
  dotdot.name[1] = '.';
  // The parent's cluster is 0 when the parent is the root, which is how ".." names the root on the
  // disk.
  dotdot.first_cluster = parent.cluster;
  auto a = encodeEntry(dot);
  auto b = encodeEntry(dotdot);
  std::copy(a.begin(), a.end(), block.begin());
  std::copy(b.begin(), b.end(), block.begin() + 32);
  freshDirectoryCluster(clusters[0], block);
  entry.attributes = attribute_directory;
  entry.first_cluster = clusters[0];
  entry.size = 0;
  if (Outcome o = createEntry(parent, entry); o != Outcome::ok) {
    // Without an entry in the parent the new cluster would belong to nothing, so it is given back.
    freeChain(clusters);
    (void)commit();
    return o;
  }
  return commit();
}

}  // namespace dk::fat

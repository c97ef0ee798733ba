// The volume's directories: where their slots lie, the listings kept of
// them (following the volume's own changes), and the entries made, changed,
// moved and removed in them.
#include "dk/platform/image/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dk/platform/image/fat_records.h"

namespace dk::fat {
namespace {

using namespace records;

// Directory listings kept at most.
constexpr std::size_t listings_kept = 64;

}  // namespace

// --- Directories -----------------------------------------------------------------------

Outcome Volume::runs(Directory directory, std::vector<Run>& out) {
  // Cluster 0 stands for the root, which lies in its own fixed area outside the clusters and
  // therefore forms a single run.
  out.clear();
  if (directory.cluster == 0) {
    out.push_back({geometry_.rootOffset(), geometry_.root_entries * 32u});
    return Outcome::ok;
  }
  // Any other directory gets one run per cluster in chain order, which need not be the order on
  // the disk.
  std::vector<std::uint16_t> clusters;
  if (Outcome o = chain(directory.cluster, clusters); o != Outcome::ok) return o;
  for (std::uint16_t c : clusters) out.push_back({geometry_.clusterOffset(c), geometry_.clusterBytes()});
  return Outcome::ok;
}

Outcome Volume::slots(Directory directory, std::vector<std::uint64_t>& offsets) {
  // The offsets come in directory order, so the neighbour before a slot here is the one before it
  // in the directory, even across a cluster border. removeEntry() depends on that.
  offsets.clear();
  std::vector<Run> all;
  if (Outcome o = runs(directory, all); o != Outcome::ok) return o;
  for (const Run& run : all)
    for (std::uint32_t i = 0; i < run.bytes; i += 32) offsets.push_back(run.offset + i);
  return Outcome::ok;
}

std::optional<std::uint64_t> Volume::Listing::placeOf(std::uint64_t offset) const {
  // A place is the byte position counted through the runs in directory order. With runs of 2048
  // bytes at 20000 and 50000, offset 50032 has place 2048 + 32 = 2080. An offset in none of the
  // runs gives nullopt.
  std::uint64_t before = 0;
  for (const Run& run : runs) {
    if (offset >= run.offset && offset < run.offset + run.bytes) return before + (offset - run.offset);
    before += run.bytes;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Volume::Listing::offsetOf(std::uint64_t place) const {
  // The inverse of placeOf(). A place past the last run gives nullopt, which callers take as the
  // end of the directory's room.
  for (const Run& run : runs) {
    if (place < run.bytes) return run.offset + place;
    place -= run.bytes;
  }
  return std::nullopt;
}

std::uint64_t Volume::Listing::size() const {
  std::uint64_t bytes = 0;
  for (const Run& run : runs) bytes += run.bytes;
  return bytes;
}

const std::uint8_t* Volume::keptSlot(std::uint64_t offset) const {
  // Looks only at sectors in memory and never reads the disk; nullptr means the sector is not
  // kept. A slot never crosses a sector border, because sector sizes are multiples of 32.
  const std::uint64_t start = sectorStart(offset);
  auto it = sectors_.find(start);
  return it == sectors_.end() ? nullptr : it->second.data() + (offset - start);
}

Outcome Volume::listing(Directory directory, const Listing*& kept) {
  // Listings are keyed by the directory's first cluster, the root by 0. The pointer handed out
  // lasts only until the listing is dropped, which a directory write, a freed chain or a later
  // call for another directory can do.
  auto it = listed_.find(directory.cluster);
  if (it == listed_.end()) {
    Listing read;
    if (Outcome o = readDirectory(directory, read); o != Outcome::ok) return o;
    // Every directory write looks at every listing kept: a walk over many
    // directories starts afresh now and then.
    if (listed_.size() >= listings_kept) listed_.clear();
    it = listed_.emplace(directory.cluster, std::move(read)).first;
  }
  kept = &it->second;
  return Outcome::ok;
}

Outcome Volume::list(Directory directory, std::vector<Entry>& entries, bool withLabels) {
  // The entries are copied out, so the caller may go on to write directories while walking them.
  entries.clear();
  const Listing* kept = nullptr;
  if (Outcome o = listing(directory, kept); o != Outcome::ok) return o;
  for (const Entry& e : kept->entries)
    if (withLabels || (e.attributes & attribute_label) == 0) entries.push_back(e);
  return Outcome::ok;
}

Outcome Volume::readDirectory(Directory directory, Listing& listing) {
  if (Outcome o = runs(directory, listing.runs); o != Outcome::ok) return o;
  const std::uint32_t bps = geometry_.bytes_per_sector;
  const std::uint64_t size = listing.size();
  // Both marks start at the size, meaning no end mark and no free slot found yet.
  listing.end = size;
  listing.free_from = size;
  std::uint64_t place = 0;
  for (const Run& run : listing.runs) {
    // Keeps the whole run first, so that the lookup of each of its sectors below cannot fail.
    if (Outcome o = keep(run.offset, run.bytes); o != Outcome::ok) return o;
    for (std::uint64_t sector = run.offset; sector < run.offset + run.bytes; sector += bps) {
      const std::uint8_t* bytes = sectors_.at(sector).data();
      for (std::uint32_t k = 0; k < bps; k += 32, place += 32) {
        const std::uint8_t* slot = bytes + k;
        if (slot[0] == deleted) listing.free_from = std::min(listing.free_from, place);
        bool end = false;
        auto entry = decodeEntry(std::span<const std::uint8_t, 32>(slot, 32), sector + k, end);
        if (end) {
          // The end mark's slot is itself free, and nothing after it is decoded, whatever bytes
          // lie there.
          listing.end = place;
          listing.free_from = std::min(listing.free_from, place);
          return Outcome::ok;
        }
        if (!entry) continue;
        // One unsound entry fails the whole read, and listing() then keeps nothing of it.
        if (!sound(*entry)) return damage();
        listing.entries.push_back(*entry);
      }
    }
  }
  return Outcome::ok;
}

void Volume::patchListings(std::uint64_t offset, std::size_t bytes) {
  // Rounds down to the start of a 32-byte slot, counted from the volume's start: a write 70 bytes
  // into the volume begins with the slot at 64. The sectors in memory must already hold the new
  // bytes, as the slots are decoded again from there.
  const std::uint64_t first = offset - (offset - geometry_.offset) % 32;
  for (auto it = listed_.begin(); it != listed_.end();) {
    bool kept = true;
    for (std::uint64_t slot = first; kept && slot < offset + bytes; slot += 32)
      if (auto place = it->second.placeOf(slot)) kept = patch(it->second, slot, *place);
    // A listing that could not be patched is dropped and read afresh at its next use.
    it = kept ? std::next(it) : listed_.erase(it);
  }
}

bool Volume::patch(Listing& listing, std::uint64_t slot, std::uint64_t place) {
  if (place > listing.end) return true;  // beyond the end mark: not listed
  const std::uint8_t* bytes = keptSlot(slot);
  if (bytes == nullptr) return false;
  bool end = false;
  auto entry = decodeEntry(std::span<const std::uint8_t, 32>(bytes, 32), slot, end);
  if (entry && !sound(*entry)) return false;  // read again, and found damaged then
  // free_from is a lower bound: no free slot lies before it, but the one it names may be taken.
  // Freeing a slot can pull it back; filling the slot it names moves it on by just one.
  if (end || bytes[0] == deleted) listing.free_from = std::min(listing.free_from, place);
  else if (place == listing.free_from) listing.free_from += 32;
  auto& entries = listing.entries;
  // Entries are held in place order, so a binary search finds the slot's entry or the point where
  // it would go in.
  auto at = std::partition_point(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return listing.placeOf(e.slot).value_or(0) < place; });
  if (place == listing.end) {
    if (end) return true;
    // The end mark was written over: what follows, up to the next one, is listed now.
    if (entry) entries.push_back(*entry);
    // If the end mark was at place 96 and an entry is written there, the search goes on at 128;
    // another end mark there becomes the new end.
    return extend(listing, place + 32);
  }
  if (end) {  // a new end mark: what follows it is no longer listed
    entries.erase(at, entries.end());
    listing.end = place;
    return true;
  }
  // The slot's old and new state decide: a listed entry is replaced or taken out, an unlisted one
  // is put in at its ordered position, and a long-name part or deleted slot that was not listed
  // changes nothing.
  const bool listed = at != entries.end() && at->slot == slot;
  if (listed && entry) *at = *entry;
  else if (listed) entries.erase(at);
  else if (entry) entries.insert(at, *entry);
  return true;
}

bool Volume::extend(Listing& listing, std::uint64_t place) {
  // Appends the entries from `place` up to the next end mark or the end of the directory's room.
  // False, for a sector not in memory or an unsound entry, makes patchListings() drop the
  // half-extended listing.
  for (;; place += 32) {
    auto offset = listing.offsetOf(place);
    if (!offset) {
      listing.end = place;
      return true;
    }
    const std::uint8_t* bytes = keptSlot(*offset);
    if (bytes == nullptr) return false;
    bool end = false;
    auto entry = decodeEntry(std::span<const std::uint8_t, 32>(bytes, 32), *offset, end);
    if (end) {
      listing.end = place;
      listing.free_from = std::min(listing.free_from, place);
      return true;
    }
    if (bytes[0] == deleted) listing.free_from = std::min(listing.free_from, place);
    if (!entry) continue;
    if (!sound(*entry)) return false;
    listing.entries.push_back(*entry);
  }
}

void Volume::forgetListings(std::uint64_t offset, std::uint64_t bytes) {
  // Drops each listing with a run that overlaps the given bytes; ranges that only touch do not
  // count.
  std::erase_if(listed_, [&](const auto& kept) {
    for (const Run& run : kept.second.runs)
      if (run.offset < offset + bytes && offset < run.offset + run.bytes) return true;
    return false;
  });
}

Outcome Volume::find(Directory directory, const std::array<std::uint8_t, 11>& name, std::optional<Entry>& entry) {
  // A name that is not there is still ok, with `entry` left empty, so callers must test both. The
  // name is compared byte for byte in its padded 11-byte form.
  entry.reset();
  const Listing* kept = nullptr;
  if (Outcome o = listing(directory, kept); o != Outcome::ok) return o;
  for (const Entry& e : kept->entries)
    if ((e.attributes & attribute_label) == 0 && sameName(e.name, name)) {
      entry = e;
      break;
    }
  return Outcome::ok;
}

Outcome Volume::label(std::string& label) {
  label.clear();
  std::vector<Entry> entries;
  if (Outcome o = list(Directory{}, entries, true); o != Outcome::ok) return o;
  for (const Entry& e : entries) {
    if ((e.attributes & attribute_label) == 0) continue;
    label.assign(e.name.begin(), e.name.end());
    while (!label.empty() && label.back() == ' ') label.pop_back();
    break;
  }
  return Outcome::ok;
}

Outcome Volume::setLabel(const std::string& text, std::uint16_t time, std::uint16_t date) {
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  std::vector<Entry> entries;
  if (Outcome o = list(Directory{}, entries, true); o != Outcome::ok) return o;
  std::optional<Entry> existing;
  for (const Entry& e : entries)
    if ((e.attributes & attribute_label) != 0) existing = e;
  std::array<std::uint8_t, 11> name{};
  // The name field is padded with spaces and longer text is cut at 11 bytes.
  name.fill(' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 11), name.begin());
  if (text.empty()) {
    if (existing)
      if (Outcome o = removeEntry(Directory{}, *existing, false); o != Outcome::ok) return o;
  } else {
    // An existing label keeps its slot and is overwritten there; otherwise createEntry() finds a
    // slot and sets it.
    Entry entry = existing.value_or(Entry{});
    entry.name = name;
    entry.attributes = attribute_label;
    entry.time = time;
    entry.date = date;
    entry.first_cluster = 0;
    entry.size = 0;
    if (Outcome o = existing ? writeEntry(entry) : createEntry(Directory{}, entry); o != Outcome::ok) return o;
    // Needed after createEntry(), which only stages; after writeEntry() it finds nothing left to
    // do.
    if (Outcome o = commit(); o != Outcome::ok) return o;
  }
  // The boot sector's copy of the label, where it has one.
  std::array<std::uint8_t, 512> boot{};
  if (Outcome o = readAt(geometry_.offset, boot); o != Outcome::ok) return o;
  if (boot[38] == 0x29) {
    std::array<std::uint8_t, 11> field{};
    if (text.empty()) std::memcpy(field.data(), "NO NAME    ", 11);
    else field = name;
    if (Outcome o = writeAt(geometry_.offset + 43, field); o != Outcome::ok) return o;
    // This write bypasses commit(), so the stamp is renewed here; otherwise changedOutside() would
    // take it for another program's change.
    noteStamp();
  }
  return Outcome::ok;
}

Outcome Volume::writeEntry(const Entry& entry) {
  auto bytes = encodeEntry(entry);
  // The slot in the entry says where it goes, so the entry must come from a listing or from
  // createEntry(). Anything else staged is committed along with it.
  if (Outcome o = directoryWrite(entry.slot, bytes); o != Outcome::ok) return o;
  return commit();
}

Outcome Volume::stageEntry(const Entry& entry) {
  auto bytes = encodeEntry(entry);
  return directoryWrite(entry.slot, bytes);
}

Outcome Volume::dropStaged(const Entry& entry) {
  // The chain is walked before the slot is marked, so a damaged chain leaves the entry as it was.
  // Nothing reaches the disk until the caller commits.
  std::vector<std::uint16_t> clusters;
  if (Outcome o = chain(entry.first_cluster, clusters); o != Outcome::ok) return o;
  const std::array<std::uint8_t, 1> mark{deleted};
  if (Outcome o = directoryWrite(entry.slot, mark); o != Outcome::ok) return o;
  freeChain(clusters);
  return Outcome::ok;
}

Outcome Volume::createEntry(Directory directory, Entry& entry) {
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  // The first free or deleted slot.
  const Listing* kept = nullptr;
  if (Outcome o = listing(directory, kept); o != Outcome::ok) return o;
  std::optional<std::uint64_t> free;
  // Starts at the lower bound and steps over slots that turn out to be taken.
  for (std::uint64_t place = kept->free_from;; place += 32) {
    auto offset = kept->offsetOf(place);
    if (!offset) break;
    // The sector has to be in memory here, since keptSlot() would otherwise give nullptr.
    if (Outcome o = keep(*offset, 32); o != Outcome::ok) return o;
    const std::uint8_t* slot = keptSlot(*offset);
    if (slot[0] == 0x00 || slot[0] == deleted) {
      free = *offset;
      break;
    }
  }
  if (free) {
    entry.slot = *free;
    return directoryWrite(entry.slot, encodeEntry(entry));
  }
  if (directory.cluster == 0) return Outcome::full;  // the root has its fixed size
  // One more cluster for the directory, cleared, then linked to its chain.
  std::vector<std::uint16_t> clusters;
  if (Outcome o = chain(directory.cluster, clusters); o != Outcome::ok) return o;
  std::vector<std::uint16_t> added;
  if (Outcome o = allocate(1, added); o != Outcome::ok) return o;
  // Zeros make every slot of the new cluster an end mark, so the directory still ends properly
  // after its new entry.
  freshDirectoryCluster(added[0], std::vector<std::uint8_t>(geometry_.clusterBytes(), 0));
  setFatEntry(clusters.back(), added[0]);
  listed_.erase(directory.cluster);  // its chain is longer now
  entry.slot = geometry_.clusterOffset(added[0]);
  return directoryWrite(entry.slot, encodeEntry(entry));
}

Outcome Volume::removeEntry(Directory directory, const Entry& entry, bool freeIt) {
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  // The chain is read before anything changes, so damage in it stops the removal while the entry
  // is still whole.
  std::vector<std::uint16_t> clusters;
  if (freeIt)
    if (Outcome o = chain(entry.first_cluster, clusters); o != Outcome::ok) return o;
  std::vector<std::uint64_t> offsets;
  if (Outcome o = slots(directory, offsets); o != Outcome::ok) return o;
  auto at = std::find(offsets.begin(), offsets.end(), entry.slot);
  if (at == offsets.end()) return damage();
  // What is staged first; then the entry and the long-name parts before it
  // leave the disk, and only then is the chain freed.
  if (Outcome o = commit(); o != Outcome::ok) return o;
  const std::array<std::uint8_t, 1> mark{deleted};
  if (Outcome o = directoryWrite(entry.slot, mark); o != Outcome::ok) return o;
  // Long-name parts lie directly before their entry, so the walk goes backwards and stops at the
  // first slot that is not one.
  while (at != offsets.begin()) {
    --at;
    std::array<std::uint8_t, 32> slot{};
    if (Outcome o = directoryRead(*at, slot); o != Outcome::ok) return o;
    if (slot[11] != long_name || slot[0] == deleted || slot[0] == 0) break;
    if (Outcome o = directoryWrite(*at, mark); o != Outcome::ok) return o;
  }
  if (Outcome o = commit(); o != Outcome::ok) return o;
  // With freeIt false the list is empty and the clusters stay allocated, which moveEntry() needs.
  freeChain(clusters);
  return commit();
}

Outcome Volume::moveEntry(Directory from, const Entry& entry, Directory to, const std::array<std::uint8_t, 11>& name) {
  if (!writable()) return damaged_ ? Outcome::damaged : Outcome::read_only;
  Entry moved = entry;
  moved.name = name;
  // Within one directory the entry is renamed in its slot: one write.
  if (from.cluster == to.cluster) return writeEntry(moved);
  // Elsewhere it leaves its directory before it enters the other one: cut
  // short in between, its clusters are held by no file, never by two.
  if (Outcome o = removeEntry(from, entry, false); o != Outcome::ok) return o;
  // The moved directory's ".." names its new parent.
  auto parentOfMoved = [&](Directory parent) {
    // Files and entries without clusters have no ".." to change.
    if (!entry.directory() || entry.first_cluster == 0) return Outcome::ok;
    std::optional<Entry> dots;
    std::array<std::uint8_t, 11> dotdot{};
    dotdot.fill(' ');
    dotdot[0] = dotdot[1] = '.';
    if (Outcome o = find(Directory{entry.first_cluster}, dotdot, dots); o != Outcome::ok) return o;
    if (!dots) return Outcome::ok;
    dots->first_cluster = parent.cluster;
    return writeEntry(*dots);
  };
  if (Outcome o = parentOfMoved(to); o != Outcome::ok) return o;
  if (Outcome o = createEntry(to, moved); o != Outcome::ok) {
    // No room there: the entry goes back where it was.
    (void)parentOfMoved(from);
    // The old slot is known and was freed by the removal, so the entry is written straight into it
    // without a search.
    if (directoryWrite(entry.slot, encodeEntry(entry)) == Outcome::ok) (void)commit();
    return o;
  }
  // createEntry() has only staged the entry in its new directory.
  return commit();
}

}  // namespace dk::fat

// Listings read ahead of a walk: a walk gets the same directories in the same
// order, with the same entries, as without reading ahead, also when the tree
// has more directories than the cache keeps; a change another program or DK
// makes to a directory after it was read ahead is seen, and so are the
// stored attributes of its entries; a walk that stops leaves nothing behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dk/platform/host/os_alias_cache.h"
#include "dk/platform/host/os_attributes.h"
#include "sim_fixture.h"

namespace dk {
namespace {

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// One directory as a walk saw it: its path and its entries' host and DOS names.
struct Visit {
  std::string directory;
  std::vector<std::string> entries;
  bool operator==(const Visit&) const = default;
};

// Walks down first as the tree scan does: the directory's listing, handed out
// for a search of its subdirectories, then each subdirectory in listing order.
void walk(AliasCache& cache, const std::string& directory, ino_t inode, std::vector<Visit>& out) {
  cache.noticeChanges();
  int error = 0;
  auto listing = cache.listing(directory, error, {}, inode);
  ASSERT_NE(listing, nullptr) << directory << ": " << error;
  Visit visit{directory, {}};
  for (const auto& entry : listing->entries)
    if (!entry.host_name.empty()) visit.entries.push_back(entry.host_name + "=" + fromFcbName(entry.dos_name));
  out.push_back(visit);
  cache.readAhead(directory);
  for (const auto& entry : listing->entries)
    if (entry.type == DT_DIR && !entry.host_name.empty()) walk(cache, directory + "/" + entry.host_name, entry.inode, out);
}

std::vector<Visit> walked(AliasCache& cache, const std::string& root) {
  std::vector<Visit> out;
  walk(cache, root, inodeOf(root), out);
  return out;
}

// A tree of 1 + 4 + 16 + 64 directories, each with a file and a long name.
void makeTree(const testing::TempDirectory& dir) {
  std::function<void(const std::string&, int)> make = [&](const std::string& at, int depth) {
    dir.write(at + "/a long file name " + std::to_string(depth) + ".text", "x");
    if (depth == 3) return;
    for (int i = 0; i < 4; ++i) make(at + "/sub directory " + std::to_string(i), depth + 1);
  };
  make("tree", 0);
}

bool waitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// The inotify watches the process holds, from /proc/self/fdinfo.
int watchesHeld() {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream info(fd.path());
    std::string line;
    while (std::getline(info, line)) count += line.starts_with("inotify wd:") ? 1 : 0;
  }
  return count;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  std::shared_ptr<const AliasCache::Listing> held;  // the listing an entry looked at belongs to
  void SetUp() override {
    if (!AliasCache::changesReported(dir.path())) GTEST_SKIP() << "no inotify on " << dir.path();
    makeTree(dir);
    root = dir / "tree";
  }
  // The root listed for a walk and its subdirectories read ahead.
  void readRootAhead(AliasCache& cache) const {
    cache.watchChanges();
    int error = 0;
    ASSERT_NE(cache.listing(root, error, {}, inodeOf(root)), nullptr);
    cache.readAhead(root);
    ASSERT_TRUE(waitFor([&] { return cache.readAheadIdle(); }));
  }
  testing::TempDirectory dir;
  std::string root;
};

TEST_F(ReadAheadTest, AWalkOverMoreDirectoriesThanTheCacheKeepsGetsEachOnceInTheSameOrder) {
  std::vector<Visit> expected;
  {
    AliasCache plain(8, 262'144, 0);
    plain.watchChanges();
    expected = walked(plain, root);
  }
  ASSERT_EQ(expected.size(), 85u);
  for (std::size_t window : {4u, 48u}) {
    SCOPED_TRACE(window);
    AliasCache ahead(8, 262'144, window);
    ahead.watchChanges();
    EXPECT_EQ(walked(ahead, root), expected);
    EXPECT_EQ(walked(ahead, root), expected);  // again, over what the first walk left
  }
}

TEST_F(ReadAheadTest, WhatAnotherProgramChangesIsSeenWhileTheWatchesOfListingsLetGoAreTakenDownTogether) {
  // Fewer listings kept than the tree has: the walks let listings go and read
  // the same directories again while their old watches wait to be taken down.
  for (std::size_t capacity : {1u, 16u, 40u}) {
  AliasCache ahead(capacity);
  ahead.watchChanges();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(::testing::Message() << capacity << " kept, round " << round);
    std::vector<Visit> seen = walked(ahead, root);
    ASSERT_EQ(seen.size(), 85u);
    for (const Visit& visit : seen) std::ofstream(visit.directory + "/made in round " + std::to_string(round)) << "x";
    AliasCache plain(8, 262'144, 0);
    plain.watchChanges();
    EXPECT_EQ(walked(ahead, root), walked(plain, root));
  }
}
}

struct Change {
  const char* name;
  // Changes `directory` (read ahead, not yet asked for) as another program would.
  std::function<void(const std::string& directory)> make;
};

const std::vector<Change>& otherProgramsChanges() {
  static const std::vector<Change> changes = {
      {"a file made", [](const std::string& d) { std::ofstream(d + "/made later.txt") << "new"; }},
      {"a file removed", [](const std::string& d) { ::unlink((d + "/a long file name 1.text").c_str()); }},
      {"a file renamed",
       [](const std::string& d) { ::rename((d + "/a long file name 1.text").c_str(), (d + "/renamed.txt").c_str()); }},
      {"a subdirectory made", [](const std::string& d) { ::mkdir((d + "/new directory").c_str(), 0755); }},
      {"the directory replaced by another",
       [](const std::string& d) {
         ::rename(d.c_str(), (d + " old").c_str());
         ::mkdir(d.c_str(), 0755);
         std::ofstream(d + "/other.txt") << "other";
       }},
  };
  return changes;
}

// The entries of `listing` and those on disk in `directory`, sorted.
void expectListedAsOnDisk(const AliasCache::Listing& listing, const std::string& directory) {
  std::vector<std::string> seen, onDisk;
  for (const auto& e : listing.entries)
    if (!e.host_name.empty()) seen.push_back(e.host_name);
  for (const auto& e : std::filesystem::directory_iterator(directory)) onDisk.push_back(e.path().filename());
  std::sort(seen.begin(), seen.end());
  std::sort(onDisk.begin(), onDisk.end());
  EXPECT_EQ(seen, onDisk);
}

// The listing of `name` in `parent`, by the inode the parent's listing gives.
std::shared_ptr<const AliasCache::Listing> listingBelow(AliasCache& cache, const AliasCache::Listing& parent,
                                                        const std::string& parentPath, const std::string& name) {
  auto entry = std::find_if(parent.entries.begin(), parent.entries.end(),
                            [&](const auto& e) { return e.host_name == name; });
  if (entry == parent.entries.end()) return nullptr;
  int error = 0;
  return cache.listing(parentPath + "/" + name, error, {}, entry->inode);
}

TEST_F(ReadAheadTest, ADirectoryAnotherProgramChangedAfterItWasReadAheadIsSeenChanged) {
  for (const Change& change : otherProgramsChanges()) {
    SCOPED_TRACE(change.name);
    AliasCache cache;
    int error = 0;
    readRootAhead(cache);
    ASSERT_GT(cache.readAheadPending(), 0u);
    const std::string directory = root + "/sub directory 1";
    change.make(directory);
    // The next DOS call: the changes first, then the listing by the inode its
    // parent lists now.
    cache.noticeChanges();
    auto parent = cache.listing(root, error, {}, inodeOf(root));
    ASSERT_NE(parent, nullptr);
    auto listing = listingBelow(cache, *parent, root, "sub directory 1");
    ASSERT_NE(listing, nullptr);
    expectListedAsOnDisk(*listing, directory);
    std::filesystem::remove_all(directory + " old");
  }
}

TEST_F(ReadAheadTest, AListingReadAgainBeforeItsOldWatchWasTakenDownIsSeenUnwatchedAfterwards) {
  AliasCache cache(2);
  readRootAhead(cache);  // (the reading threads take the watches down)
  int error = 0;
  const std::string kept = root + "/sub directory 0";
  const ino_t inode = inodeOf(kept);
  ASSERT_NE(cache.listing(kept, error, {}, inode), nullptr);
  // Let go, and read again at once: its watch is the one let go.
  for (int i = 0; i < 2; ++i) {
    const std::string other = dir.path() + "/other " + std::to_string(i);
    ::mkdir(other.c_str(), 0755);
    ASSERT_NE(cache.listing(other, error, {}, inodeOf(other)), nullptr);
  }
  ASSERT_NE(cache.listing(kept, error, {}, inode), nullptr);
  ASSERT_TRUE(cache.unchanged(kept, inode));
  // Enough other listings let go (the kept one used in between) that the
  // watches are taken down.
  for (int i = 2; i < 200; ++i) {
    const std::string other = dir.path() + "/other " + std::to_string(i);
    ::mkdir(other.c_str(), 0755);
    ASSERT_NE(cache.listing(other, error, {}, inodeOf(other)), nullptr);
    ASSERT_NE(cache.listing(kept, error, {}, inode), nullptr);
  }
  ASSERT_TRUE(waitFor([&] {
    cache.noticeChanges();
    return !cache.unchanged(kept, inode);
  }));
  std::ofstream(kept + "/made later.txt") << "new";
  cache.noticeChanges();
  auto listing = cache.listing(kept, error, {}, inode);
  ASSERT_NE(listing, nullptr);
  expectListedAsOnDisk(*listing, kept);
}

TEST_F(ReadAheadTest, ADirectoryReadAheadDeeperForAWalkLargerThanTheCacheIsSeenChanged) {
  for (const Change& change : otherProgramsChanges()) {
    SCOPED_TRACE(change.name);
    // One listing kept: the cache is full from the first, and the reading
    // threads go on below the directories they read.
    AliasCache cache(1);
    readRootAhead(cache);
    ASSERT_TRUE(waitFor([&] { return cache.readAheadIdle(); }));
    ASSERT_GT(cache.readAheadPending(), 4u);  // more than the root's subdirectories
    const std::string middle = root + "/sub directory 1";
    const std::string directory = middle + "/sub directory 2";
    change.make(directory);
    cache.noticeChanges();
    int error = 0;
    auto parent = cache.listing(root, error, {}, inodeOf(root));
    ASSERT_NE(parent, nullptr);
    auto above = listingBelow(cache, *parent, root, "sub directory 1");
    ASSERT_NE(above, nullptr);
    auto listing = listingBelow(cache, *above, middle, "sub directory 2");
    ASSERT_NE(listing, nullptr);
    expectListedAsOnDisk(*listing, directory);
    std::filesystem::remove_all(directory + " old");
  }
}

TEST_F(ReadAheadTest, ADirectoryDkChangedAfterItWasReadAheadIsSeenChanged) {
  AliasCache cache;
  int error = 0;
  readRootAhead(cache);
  const std::string directory = root + "/sub directory 2";
  // DK makes a file and follows its change, within one DOS call (no events
  // taken in between).
  std::ofstream(directory + "/made.txt") << "x";
  cache.added(directory, "made.txt", DT_REG, inodeOf(directory + "/made.txt"));
  auto listing = cache.listing(directory, error, {}, inodeOf(directory));
  ASSERT_NE(listing, nullptr);
  EXPECT_NE(listing->find(*toFcbName("MADE.TXT")), nullptr);
}

// The stored attributes of a subdirectory read ahead are trusted only while
// no event about the entry came: neither before the listing was taken nor after.
TEST_F(ReadAheadTest, StoredAttributesReadAheadAreTrustedWhileNoEventAboutTheEntryCame) {
  auto store = [](const std::string& path, const std::string& value) {
    return ::setxattr(path.c_str(), dos_attribute_name, value.data(), value.size(), 0) == 0;
  };
  const std::string changed = root + "/sub directory 0";
  const std::string kept = root + "/sub directory 2";
  if (!store(changed + "/sub directory 1", "0x12")) GTEST_SKIP() << "no extended attributes here";
  AliasCache cache;
  cache.watchChanges();
  int error = 0;
  ASSERT_NE(cache.listing(root, error, {}, inodeOf(root)), nullptr);
  cache.readAhead(root, AliasCache::AheadAttributes::hidden_of_directories);
  ASSERT_TRUE(waitFor([&] { return cache.readAheadIdle(); }));
  auto entryOf = [&](const std::string& directory, const std::string& name) -> const AliasCache::Entry* {
    cache.noticeChanges();
    auto listing = cache.listing(directory, error, {}, inodeOf(directory));
    if (listing == nullptr) return nullptr;
    const AliasCache::Entry* found = nullptr;
    for (const auto& entry : listing->entries)
      if (entry.host_name == name) found = &entry;
    held = listing;
    return found;
  };
  // Changed by another program after it was read ahead, before the walk got there.
  ASSERT_TRUE(store(changed + "/sub directory 1", "0x10"));
  const AliasCache::Entry* entry = entryOf(changed, "sub directory 1");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(!entry->attributes_watched || entry->stored_attributes == std::uint8_t{0x10});
  // Left alone: what was read ahead is trusted, until another program changes it.
  entry = entryOf(kept, "sub directory 1");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->attributes_watched);
  EXPECT_FALSE(entry->stored_attributes.has_value());
  ASSERT_TRUE(store(kept + "/sub directory 1", "0x12"));
  entry = entryOf(kept, "sub directory 1");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->attributes_watched);
  EXPECT_TRUE(cache.unchanged(kept, inodeOf(kept)));  // the listing itself is still current
}

TEST_F(ReadAheadTest, AWalkThatStopsLeavesNoWorkAndNoWatchesBehind) {
  // (With one listing kept the directories below those read ahead are read ahead too.)
  for (std::size_t capacity : {1024u, 1u}) {
    SCOPED_TRACE(capacity);
    const int before = watchesHeld();
    {
      AliasCache cache(capacity);
      cache.watchChanges();
      int error = 0;
      ASSERT_NE(cache.listing(root, error, {}, inodeOf(root)), nullptr);
      cache.readAhead(root);
      ASSERT_GT(cache.readAheadPending(), 0u);
      // Nothing more is asked for: what was read ahead is let go a moment later.
      ASSERT_TRUE(waitFor([&] {
        cache.noticeChanges();
        return cache.readAheadPending() == 0;
      }));
      EXPECT_EQ(watchesHeld(), before + 1);  // the root's listing alone
      // Let go at once on request, also while still being read.
      cache.readAhead(root);
      cache.endReadAhead();
      EXPECT_EQ(cache.readAheadPending(), 0u);
      EXPECT_TRUE(cache.readAheadIdle());
      EXPECT_EQ(watchesHeld(), before + 1);
      // The directories asked for after that are read by the caller.
      std::vector<Visit> out;
      walk(cache, root, inodeOf(root), out);
      EXPECT_EQ(out.size(), 85u);
    }
    {
      // Ended with work still waiting: nothing hangs.
      AliasCache cache(capacity);
      cache.watchChanges();
      int error = 0;
      ASSERT_NE(cache.listing(root, error, {}, inodeOf(root)), nullptr);
      cache.readAhead(root);
    }
    EXPECT_EQ(watchesHeld(), before);
  }
}

}  // namespace
}  // namespace dk

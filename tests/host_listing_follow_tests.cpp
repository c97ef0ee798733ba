// The host keeps its directory listings up to date on DK's own changes
// instead of reading a directory again: after each kind of change the
// listing DK gives equals the one a fresh machine reads from the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "dk/platform/host/os_alias_cache.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findAll;

using Row = std::tuple<std::string, std::uint8_t, std::uint16_t, std::uint16_t, std::uint32_t>;

// Names, attributes, times, dates and sizes, in name order (the order of
// entries DK added is its own).
std::vector<Row> listingOf(OsServices& dos, std::string_view mask) {
  std::vector<Row> out;
  for (const FindRecord& r : findAll(dos, mask, 0x37))
    out.emplace_back(std::string(r.name.data()), std::uint8_t{r.attribute}, std::uint16_t{r.time},
                     std::uint16_t{r.date}, std::uint32_t{r.size});
  std::sort(out.begin(), out.end());
  return out;
}

void expectSameListings(OsServices& kept, OsServices& fresh, std::initializer_list<const char*> masks) {
  for (const char* mask : masks) {
    SCOPED_TRACE(mask);
    EXPECT_EQ(listingOf(kept, mask), listingOf(fresh, mask));
  }
}

// Sets a directory's modification time an hour back, so that a listing read
// now is trusted and kept rather than read again for being too young.
void ageDirectory(const std::string& path) {
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = ::time(nullptr) - 3600;
  times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

DosError writeNew(OsServices& dos, std::string_view path, bool mustBeNew, std::string_view text) {
  auto made = mustBeNew ? dos.createNew(path, attribute::archive) : dos.create(path, attribute::archive);
  if (!made.ok()) return made.error;
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  auto put = dos.write(made.value, bytes);
  dos.close(made.value);
  return put.ok() ? dos_error::none : put.error;
}

TEST(HostListingFollowTest, AfterEachChangeTheListingEqualsAFreshMachinesListing) {
  struct Case {
    const char* what;
    std::function<DosError(OsServices&, const testing::TempDirectory&)> change;
  };
  const std::vector<Case> cases = {
      {"create", [](OsServices& d, auto&) { return writeNew(d, "D:\\A\\NEW.TXT", false, "new"); }},
      {"create new", [](OsServices& d, auto&) { return writeNew(d, "D:\\A\\NEW.TXT", true, "newer"); }},
      {"create over an existing file",
       [](OsServices& d, auto&) { return writeNew(d, "D:\\A\\ONE.TXT", false, "longer text"); }},
      {"create in a directory with case twins",
       [](OsServices& d, auto&) { return writeNew(d, "D:\\B\\NEW.TXT", false, "n"); }},
      {"delete", [](OsServices& d, auto&) { return d.deleteFile("D:\\A\\ONE.TXT"); }},
      {"delete the last entry listed", [](OsServices& d, auto&) { return d.deleteFile("D:\\A\\TWO.TXT"); }},
      {"delete a twin", [](OsServices& d, auto&) { return d.deleteFile("D:\\B\\README.TXT"); }},
      {"rename within a directory", [](OsServices& d, auto&) { return d.rename("D:\\A\\ONE.TXT", "D:\\A\\UNO.TXT"); }},
      {"rename between directories",
       [](OsServices& d, auto&) { return d.rename("D:\\A\\ONE.TXT", "D:\\B\\ONE.TXT"); }},
      {"rename a directory", [](OsServices& d, auto&) { return d.rename("D:\\A\\EMPTY", "D:\\A\\VACANT"); }},
      {"rename onto an existing name fails",
       [](OsServices& d, auto&) { return d.rename("D:\\A\\ONE.TXT", "D:\\A\\TWO.TXT"); }},
      {"make a directory", [](OsServices& d, auto&) { return d.makeDirectory("D:\\A\\NEWDIR"); }},
      {"remove a directory", [](OsServices& d, auto&) { return d.removeDirectory("D:\\A\\EMPTY"); }},
      {"change attributes",
       [](OsServices& d, auto&) { return d.setAttributes("D:\\A\\ONE.TXT", static_cast<std::uint8_t>(attribute::hidden | attribute::read_only)); }},
      {"a file made behind DK's back",
       [](OsServices&, const testing::TempDirectory& t) {
         t.write("A/outside.txt", "x");
         return dos_error::none;
       }},
      {"a file deleted behind DK's back",
       [](OsServices&, const testing::TempDirectory& t) {
         ::unlink((t / "A/one.txt").c_str());
         return dos_error::none;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::HostMachine machine;
    const testing::TempDirectory& t = machine.dir;
    t.write("A/one.txt", "1");
    t.write("A/a very long file name.text", "22");
    t.write("A/archive.tar.gz", "333");
    t.makeDirectory("A/empty");
    t.write("A/two.txt", "4444");  // last, so that it is likely listed last
    t.write("B/README.TXT", "5");
    t.write("B/readme.txt", "66");
    t.write("B/another long name.txt", "777");
    ageDirectory(t / "A");
    ageDirectory(t / "B");
    // Both listings read and kept before the change.
    listingOf(machine.os, "D:\\A\\*.*");
    listingOf(machine.os, "D:\\B\\*.*");
    DosError answer = c.change(machine.os, t);
    (void)answer;  // failing or not, the listing must still match the disk
    testing::TempDirectory config;
    HostOs fresh{testing::HostMachine::settings(t, config)};
    expectSameListings(machine.os, fresh, {"D:\\A\\*.*", "D:\\B\\*.*", "D:\\*.*"});
  }
}

// Puts a directory's modification time back to what it was, so that only
// the change itself tells that the directory changed.
struct KeptTime {
  std::string path;
  timespec modified{};
  explicit KeptTime(std::string p) : path(std::move(p)) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    modified = info.st_mtim;
  }
  void restore() const {
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = modified;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
};

// A change another program makes, for the tables of cases below.
struct OutsideChange {
  const char* what;
  std::function<void(const testing::TempDirectory&)> change;
};

// Listings kept (and trusted) are not asked again for their directories'
// status on every call: what other programs change must still be seen at the
// next call, even where the change leaves the directory's time as it was and
// where a directory on the way is replaced by another one of the same name.
TEST(HostListingFollowTest, WhatAnotherProgramChangesInAKeptListingIsSeenAtTheNextCall) {
  if (!AliasCache::changesReported(testing::TempDirectory().path()))
    GTEST_SKIP() << "the test directory's file system does not report changes (or no inotify here)";
  using Case = OutsideChange;
  auto quietly = [](const testing::TempDirectory& t, const char* directory, const std::function<void()>& change) {
    KeptTime kept(t / directory);
    change();
    kept.restore();
  };
  const std::vector<Case> cases = {
      {"a file made, the time put back",
       [&](const auto& t) { quietly(t, "A", [&] { t.write("A/outside.txt", "x"); }); }},
      {"a file deleted, the time put back",
       [&](const auto& t) { quietly(t, "A", [&] { ::unlink((t / "A/one.txt").c_str()); }); }},
      {"a file renamed, the time put back",
       [&](const auto& t) {
         quietly(t, "A", [&] { ::rename((t / "A/one.txt").c_str(), (t / "A/uno.txt").c_str()); });
       }},
      {"a file put in place of another from outside",
       [&](const auto& t) {
         t.write("elsewhere.txt", "a longer text");
         quietly(t, "A", [&] { ::rename((t / "elsewhere.txt").c_str(), (t / "A/two.txt").c_str()); });
       }},
      {"a file replaced by a directory of its name",
       [&](const auto& t) {
         quietly(t, "A", [&] {
           ::unlink((t / "A/two.txt").c_str());
           ::mkdir((t / "A/two.txt").c_str(), 0777);
         });
       }},
      {"a file made in a subdirectory",
       [&](const auto& t) { quietly(t, "A/SUB", [&] { t.write("A/SUB/deeper.txt", "d"); }); }},
      {"the directory replaced by another of its name",
       [&](const auto& t) {
         ::rename((t / "A").c_str(), (t / "old A").c_str());
         t.write("A/other.txt", "o");
         t.write("A/SUB/inside.txt", "i");
       }},
      {"the directory above a subdirectory replaced, the time put back",
       [&](const auto& t) {
         quietly(t, "", [&] {
           ::rename((t / "A").c_str(), (t / "old A").c_str());
           t.write("A/SUB/inside.txt", "i");
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::HostMachine machine;
    const testing::TempDirectory& t = machine.dir;
    t.write("A/one.txt", "1");
    t.write("A/two.txt", "22");
    t.write("A/SUB/three.txt", "333");
    for (const char* directory : {"A/SUB", "A", ""}) ageDirectory(t / directory);
    for (const char* mask : {"D:\\*.*", "D:\\A\\*.*", "D:\\A\\SUB\\*.*"}) listingOf(machine.os, mask);
    c.change(t);
    testing::TempDirectory config;
    HostOs fresh{testing::HostMachine::settings(t, config)};
    expectSameListings(machine.os, fresh, {"D:\\A\\SUB\\*.*", "D:\\A\\*.*", "D:\\*.*"});
    // A file looked up by name, not listed, is found (or missed) as well.
    for (const char* name : {"D:\\A\\OUTSIDE.TXT", "D:\\A\\ONE.TXT", "D:\\A\\SUB\\DEEPER.TXT", "D:\\A\\SUB\\INSIDE.TXT"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(machine.os.getAttributes(name).ok(), fresh.getAttributes(name).ok());
    }
  }
}

// What an entry is (a directory to search, a file, a link, a special file)
// is taken from a kept listing no change made stale: when another program
// puts something else in an entry's place, the next call sees what is there.
TEST(HostListingFollowTest, AnEntryAnotherProgramPutSomethingElseInPlaceOfIsSeenForWhatItIsNow) {
  if (!AliasCache::changesReported(testing::TempDirectory().path()))
    GTEST_SKIP() << "the test directory's file system does not report changes (or no inotify here)";
  using Case = OutsideChange;
  const std::vector<Case> cases = {
      {"a directory removed", [](const auto& t) {
         ::unlink((t / "A/SUB/three.txt").c_str());
         ::rmdir((t / "A/SUB").c_str());
       }},
      {"a directory replaced by a file", [](const auto& t) {
         ::rename((t / "A/SUB").c_str(), (t / "old sub").c_str());
         t.write("A/SUB", "f");
       }},
      {"a directory replaced by a link to one", [](const auto& t) {
         ::rename((t / "A/SUB").c_str(), (t / "old sub").c_str());
         ::symlink((t / "old sub").c_str(), (t / "A/SUB").c_str());
       }},
      {"a file replaced by a directory", [](const auto& t) {
         ::unlink((t / "A/two.txt").c_str());
         t.write("A/two.txt/inner.txt", "i");
       }},
      {"a file replaced by a named pipe", [](const auto& t) {
         ::unlink((t / "A/two.txt").c_str());
         ::mkfifo((t / "A/two.txt").c_str(), 0666);
       }},
  };
  auto seen = [](OsServices& dos) {
    std::vector<int> out;
    FindRecord record{};
    for (const char* mask : {"D:\\A\\SUB\\*.*", "D:\\A\\TWO.TXT\\*.*"})
      out.push_back(dos.findFirst(mask, 0x37, record));
    for (const char* path : {"D:\\A\\SUB", "D:\\A\\TWO.TXT"}) {
      auto kind = dos.entryKind(path);
      out.push_back(kind.ok() ? static_cast<int>(kind.value) : -1);
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::HostMachine machine;
    const testing::TempDirectory& t = machine.dir;
    t.write("A/two.txt", "22");
    t.write("A/SUB/three.txt", "333");
    for (const char* directory : {"A/SUB", "A", ""}) ageDirectory(t / directory);
    const std::vector<int> before = seen(machine.os);  // the listings read and kept
    c.change(t);
    testing::TempDirectory config;
    HostOs fresh{testing::HostMachine::settings(t, config)};
    const std::vector<int> now = seen(fresh);
    EXPECT_NE(now, before);
    EXPECT_EQ(seen(machine.os), now);
  }
}

// The stamp of "." and ".." is the directory's own time as it is now, after
// A walk's DOS calls start from the directory resolved last. A directory on
// the way that another program renamed (here only in case, so that its DOS
// name stays) must be seen renamed at the next call: while its parent's
// listing is kept and watched, and after that listing was let go (more
// directories listed since than the host keeps), when no event can tell.
TEST(HostListingFollowTest, ADirectoryOnTheWayRenamedByAnotherProgramIsFoundUnderItsNewName) {
  if (!AliasCache::changesReported(testing::TempDirectory().path()))
    GTEST_SKIP() << "the test directory's file system does not report changes (or no inotify here)";
  for (bool letGo : {false, true}) {
    SCOPED_TRACE(letGo ? "its parent's listing let go" : "its parent's listing kept");
    testing::HostMachine machine;
    const testing::TempDirectory& t = machine.dir;
    t.write("A/B/C/f.txt", "f");
    if (letGo)
      for (int i = 0; i < 1100; ++i) t.makeDirectory("X" + std::to_string(i));
    ASSERT_EQ(testing::findNames(machine.os, "D:\\A\\B\\C\\*.*", 0), (std::vector<std::string>{"F.TXT"}));
    if (letGo)
      for (int i = 0; i < 1100; ++i) testing::findNames(machine.os, "D:\\X" + std::to_string(i) + "\\*.*", 0x37);
    ASSERT_EQ(::rename((t / "A/B").c_str(), (t / "A/b").c_str()), 0);
    EXPECT_EQ(testing::findNames(machine.os, "D:\\A\\B\\C\\*.*", 0), (std::vector<std::string>{"F.TXT"}));
    EXPECT_TRUE(machine.os.getAttributes("D:\\A\\B\\C\\F.TXT").ok());
  }
}

// DK or another program changed the directory or its time.
TEST(HostListingFollowTest, TheDotEntriesCarryTheDirectorysTimeAsItIsNow) {
  struct Case {
    const char* what;
    std::function<void(OsServices&, const testing::TempDirectory&)> change;
  };
  const std::vector<Case> cases = {
      {"its time set by another program", [](OsServices&, const auto& t) { ageDirectory(t / "A"); }},
      {"a file made by another program", [](OsServices&, const auto& t) { t.write("A/new.txt", "n"); }},
      {"a file made by DK", [](OsServices& dos, const auto&) { writeNew(dos, "D:\\A\\NEW.TXT", true, "n"); }},
      {"a file deleted by DK", [](OsServices& dos, const auto&) { dos.deleteFile("D:\\A\\ONE.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::HostMachine machine;
    const testing::TempDirectory& t = machine.dir;
    t.write("A/one.txt", "1");
    // Two hours back: whatever the change sets differs from it.
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ::time(nullptr) - 7200;
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, (t / "A").c_str(), times, 0);
    const auto before = listingOf(machine.os, "D:\\A\\*.*");
    c.change(machine.os, t);
    testing::TempDirectory config;
    HostOs fresh{testing::HostMachine::settings(t, config)};
    const auto now = listingOf(fresh, "D:\\A\\.");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(std::get<3>(now[0]) * 65536 + std::get<2>(now[0]), std::get<3>(before[0]) * 65536 + std::get<2>(before[0]));
    EXPECT_EQ(listingOf(machine.os, "D:\\A\\."), now);
    EXPECT_EQ(listingOf(machine.os, "D:\\A\\*.*"), listingOf(fresh, "D:\\A\\*.*"));
  }
}

TEST(AliasCacheFollowTest, AddedAndRemovedEntriesKeepEveryOtherAliasAndMatchAFreshReading) {
  testing::TempDirectory dir;
  for (const char* name : {"first long name.txt", "second long name.txt", "plain.txt", "third.html"})
    dir.write(name, "x");
  ageDirectory(dir.path());
  AliasCache cache;
  int error = 0;
  auto before = cache.listing(dir.path(), error);
  ASSERT_NE(before, nullptr);
  std::vector<std::pair<std::string, FcbName>> kept;
  for (const auto& e : before->entries) kept.emplace_back(e.host_name, e.dos_name);

  auto made = [&](const char* name) {
    dir.write(name, "y");
    struct stat info {};
    ::lstat((dir / name).c_str(), &info);
    cache.added(dir.path(), name, DT_REG, info.st_ino);
  };
  made("fourth long name.txt");
  made("new.txt");
  const FcbName plain = *toFcbName("PLAIN.TXT");
  ::unlink((dir / "plain.txt").c_str());
  cache.removed(dir.path(), plain);

  auto after = cache.listing(dir.path(), error);
  ASSERT_NE(after, nullptr);
  std::vector<std::pair<std::string, FcbName>> now;
  for (const auto& e : after->entries)
    if (!e.host_name.empty()) now.emplace_back(e.host_name, e.dos_name);
  for (const auto& [host, dos] : kept) {
    if (host != "plain.txt") {
      EXPECT_NE(std::find(now.begin(), now.end(), std::pair{host, dos}), now.end()) << host;
    }
  }
  EXPECT_EQ(after->find(plain), nullptr);
  ASSERT_NE(after->find(*toFcbName("NEW.TXT")), nullptr);
  EXPECT_EQ(after->find(*toFcbName("NEW.TXT"))->host_name, "new.txt");

  AliasCache fresh;
  auto reading = fresh.listing(dir.path(), error);
  ASSERT_NE(reading, nullptr);
  std::vector<std::pair<std::string, FcbName>> read;
  for (const auto& e : reading->entries) read.emplace_back(e.host_name, e.dos_name);
  std::sort(now.begin(), now.end());
  std::sort(read.begin(), read.end());
  EXPECT_EQ(now, read);
}

}  // namespace
}  // namespace dk

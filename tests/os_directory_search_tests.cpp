// A search for directories alone gives exactly the directory records of the
// full search, and a listing that looks at fewer entries (a selective mask,
// a directory listed before) gives the same records as one that looks at all.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "dk/core/dos_names.h"
#include "dk/platform/host/os_attributes.h"
#include "sim_fixture.h"

namespace dk::testing {
namespace {

using Record = std::tuple<std::string, int, int, int, std::uint32_t>;  // name, attribute, time, date, size

std::vector<Record> records(const std::vector<FindRecord>& found) {
  std::vector<Record> out;
  // The record is packed: its fields are copied, not bound by reference.
  for (const FindRecord& r : found)
    out.emplace_back(r.name.data(), int{r.attribute}, int{r.time}, int{r.date}, std::uint32_t{r.size});
  return out;
}

bool hasName(const std::vector<Record>& found, std::string_view name) {
  return std::any_of(found.begin(), found.end(), [&](const Record& r) { return std::get<0>(r) == name; });
}

std::vector<Record> directoriesOf(std::vector<Record> all) {
  std::erase_if(all, [](const Record& r) { return (std::get<1>(r) & attribute::directory) == 0; });
  return all;
}

std::vector<Record> findDirectories(OsServices& dos, std::string_view mask, std::uint8_t attributes,
                                    DosError* error = nullptr) {
  return records(findAll(dos, mask, attributes, error, true));
}

constexpr const char* masks[] = {"*.*", "*", "D*.*", "?", "*.TXT", "L*", "????????.???", "DOCS", "SUB.DIR", "NUL"};
constexpr std::uint8_t attribute_masks[] = {0x00, 0x08, 0x10, 0x12, 0x16, 0x37};

template <class Machine>
class DirectorySearch : public DosMachineTest<Machine> {};
TYPED_TEST_SUITE(DirectorySearch, Machines, MachineName);

TYPED_TEST(DirectorySearch, DirectoriesAloneAreTheDirectoryRecordsOfTheFullSearch) {
  auto& m = this->machine;
  for (const char* file : {"README.TXT", "NOTES", "X.C", "DOCS\\A.TXT", "DOCS\\INNER\\B.TXT", "LIST.TXT"})
    m.addFile(file, "some text");
  for (const char* directory : {"DOCS", "DOCS2", "SUB.DIR", "LOGS", "EMPTY"}) m.addDirectory(directory);
  for (const char* where : {"", "DOCS\\"})
    for (const char* mask : masks)
      for (std::uint8_t attributes : attribute_masks) {
        const std::string path = m.path(where) + mask;
        DosError full_end = 0, directories_end = 0;
        auto all = records(findAll(m.dos(), path, attributes, &full_end));
        auto directories = findDirectories(m.dos(), path, attributes, &directories_end);
        EXPECT_EQ(directories, directoriesOf(all)) << path << " " << int(attributes);
        EXPECT_EQ(full_end, dos_error::none) << path;
        EXPECT_EQ(directories_end, dos_error::none) << path;
      }
  DosError error = 0;
  EXPECT_TRUE(findDirectories(m.dos(), m.path("MISSING\\*.*"), 0x37, &error).empty());
  EXPECT_EQ(error, dos_error::path_not_found);
}

using WalkSearch = OsServices::WalkSearch;

std::vector<Record> findInWalk(OsServices& dos, std::string_view mask, std::uint8_t attributes, WalkSearch kind,
                               DosError* error = nullptr) {
  std::vector<FindRecord> found;
  FindRecord record;
  DosError e = dos.findFirstInWalk(mask, attributes, kind, record);
  for (; e == dos_error::none; e = dos.findNext(record)) found.push_back(record);
  if (error != nullptr) *error = e == dos_error::no_more_files ? dos_error::none : e;
  return records(found);
}

std::vector<Record> withoutDotEntries(std::vector<Record> all) {
  std::erase_if(all, [](const Record& r) { return std::get<0>(r) == "." || std::get<0>(r) == ".."; });
  return all;
}

// What a walk summing sizes uses of a record: its name, whether it is a
// directory, its size, date and time.
std::vector<Record> sizesOf(std::vector<Record> all) {
  for (Record& r : all) std::get<1>(r) &= attribute::directory;
  return all;
}

// What a walk of names alone uses of a record: its name and directory bit
// (and, with `hidden`, its hidden, system and archive bits).
std::vector<Record> namesOf(std::vector<Record> all, bool hidden = false) {
  const int kept = attribute::directory | (hidden ? attribute::hidden | attribute::system | attribute::archive : 0);
  for (Record& r : all) r = Record{std::get<0>(r), std::get<1>(r) & kept, 0, 0, 0};
  return all;
}

TYPED_TEST(DirectorySearch, AWalkSearchIsTheFullSearchWithoutTheDotEntries) {
  auto& m = this->machine;
  for (const char* file : {"README.TXT", "NOTES", "DOCS\\A.TXT", "DOCS\\INNER\\B.TXT"}) m.addFile(file, "some text");
  for (const char* directory : {"DOCS", "LOGS", "EMPTY"}) m.addDirectory(directory);
  for (const char* where : {"", "DOCS\\", "EMPTY\\"})
    for (const char* mask : {"*.*", "D*.*", "*.TXT", "INNER"})
      for (std::uint8_t attributes : attribute_masks) {
        const std::string path = m.path(where) + mask;
        const auto all = withoutDotEntries(records(findAll(m.dos(), path, attributes)));
        DosError end = 0;
        EXPECT_EQ(findInWalk(m.dos(), path, attributes, WalkSearch::every_entry, &end), all) << path;
        EXPECT_EQ(end, dos_error::none) << path;
        EXPECT_EQ(findInWalk(m.dos(), path, attributes, WalkSearch::directories), directoriesOf(all)) << path;
        EXPECT_EQ(sizesOf(findInWalk(m.dos(), path, attributes, WalkSearch::sizes)), sizesOf(all)) << path;
        EXPECT_EQ(namesOf(findInWalk(m.dos(), path, attributes, WalkSearch::directory_names)),
                  namesOf(directoriesOf(all)))
            << path;
        EXPECT_EQ(namesOf(findInWalk(m.dos(), path, attributes, WalkSearch::directory_names_hidden), true),
                  namesOf(directoriesOf(all), true))
            << path;
      }
  DosError error = 0;
  EXPECT_TRUE(findInWalk(m.dos(), m.path("MISSING\\*.*"), 0x37, WalkSearch::sizes, &error).empty());
  EXPECT_EQ(error, dos_error::path_not_found);
}

// --- The host: entries the kernel's entry type rules out ------------------------

class HostDirectorySearch : public DosMachineTest<HostMachine> {
 protected:
  void SetUp() override {
    TempDirectory& d = machine.dir;
    d.write("readme.txt", "read me");
    d.write("Readme.TXT", "twin");  // a twin of readme.txt: one of them gets an alias
    d.write("a long document name.html", std::string(3000, 'x'));
    d.write(".hidden", "");
    d.write("notes", "n");
    d.write("docs/inner/deep.txt", "deep");
    d.makeDirectory("Docs2");
    d.makeDirectory("long directory name");
    d.makeDirectory(".config");
    d.makeDirectory("sub.dir");
    d.makeDirectory("sealed");
    ::chmod((d / "sealed").c_str(), 0555);  // read-only
    ::symlink("docs", (d / "linkdir").c_str());
    ::symlink("readme.txt", (d / "linkfile").c_str());
    ::symlink("nowhere", (d / "dangling").c_str());
    ::mkfifo((d / "pipe").c_str(), 0644);
    const std::string hidden = "0x2";
    hidden_stored = ::setxattr((d / "docs").c_str(), dos_attribute_name, hidden.data(), hidden.size(), 0) == 0;
    const std::string system = "0x24";
    ::setxattr((d / "notes").c_str(), dos_attribute_name, system.data(), system.size(), 0);
  }
  void TearDown() override { ::chmod((machine.dir / "sealed").c_str(), 0755); }

  // A new machine on the same directory: every listing is read for the first time.
  std::unique_ptr<HostOs> freshMachine() {
    return std::make_unique<HostOs>(HostMachine::settings(machine.dir, machine.config));
  }

  bool hidden_stored = false;
};

TEST_F(HostDirectorySearch, DirectoriesAloneMatchTheFullSearchColdAndWarm) {
  for (const char* where : {"", "DOCS\\"})
    for (const char* mask : masks)
      for (std::uint8_t attributes : attribute_masks) {
        const std::string path = machine.path(where) + mask;
        auto cold = freshMachine();
        auto directoriesCold = findDirectories(*cold, path, attributes);
        auto all = records(findAll(machine.dos(), path, attributes));
        auto directoriesWarm = findDirectories(machine.dos(), path, attributes);
        EXPECT_EQ(directoriesCold, directoriesOf(all)) << path << " " << int(attributes);
        EXPECT_EQ(directoriesWarm, directoriesOf(all)) << path << " " << int(attributes);
      }
  // The link to a directory is one, the link to a file and the dangling link are not.
  auto names = findDirectories(machine.dos(), machine.path("*.*"), 0x37);
  auto has = [&](std::string_view name) { return hasName(names, name); };
  EXPECT_TRUE(has("LINKDIR"));
  EXPECT_TRUE(has("SEALED"));
  EXPECT_FALSE(has("LINKFILE"));
  EXPECT_FALSE(has("DANGLING"));
  EXPECT_FALSE(has("PIPE"));
  EXPECT_TRUE(has("DOCS"));
  if (hidden_stored) {
    EXPECT_TRUE(findDirectories(machine.dos(), machine.path("DOCS"), 0x10).empty());
  }
}

TEST_F(HostDirectorySearch, ASizesSearchGivesTheKindsAndSizesOfTheFullSearchAndLeavesTheAttributesKnown) {
  for (const char* where : {"", "DOCS\\"})
    for (std::uint8_t attributes : attribute_masks) {
      const std::string path = machine.path(where) + "*.*";
      auto cold = freshMachine();
      // Read cold for sizes first: what the full search then tells of the
      // stored attributes is not spoiled by it.
      auto sizes = findInWalk(*cold, path, attributes, WalkSearch::sizes);
      auto all = withoutDotEntries(records(findAll(*cold, path, attributes)));
      EXPECT_EQ(all, withoutDotEntries(records(findAll(*freshMachine(), path, attributes))))
          << path << " " << int(attributes);
      // A mask that leaves out hidden or system entries gets whole records.
      const bool whole = (attributes & 0x06) != 0x06;
      EXPECT_EQ(whole ? sizes : sizesOf(sizes), whole ? all : sizesOf(all)) << path << " " << int(attributes);
      EXPECT_EQ(sizesOf(findInWalk(machine.dos(), path, attributes, WalkSearch::sizes)), sizesOf(all))
          << path << " " << int(attributes);
    }
  if (hidden_stored) {
    EXPECT_TRUE(findInWalk(machine.dos(), machine.path("DOCS"), 0x10, WalkSearch::sizes).empty());
  }
}

std::vector<Record> withoutNamed(std::vector<Record> all, std::string_view name) {
  std::erase_if(all, [&](const Record& r) { return std::get<0>(r) == name; });
  return all;
}

TEST_F(HostDirectorySearch, NameSearchesGiveTheDirectoriesOfTheFullSearchColdAndWarm) {
  for (const char* where : {"", "DOCS\\"})
    for (const char* mask : masks)
      for (std::uint8_t attributes : attribute_masks) {
        const std::string path = machine.path(where) + mask;
        SCOPED_TRACE(path + " " + std::to_string(attributes));
        auto cold = freshMachine();
        auto namesCold = findInWalk(*cold, path, attributes, WalkSearch::directory_names);
        auto hiddenCold = findInWalk(*freshMachine(), path, attributes, WalkSearch::directory_names_hidden);
        const auto all = directoriesOf(withoutDotEntries(records(findAll(machine.dos(), path, attributes))));
        // A mask that leaves out hidden or system entries gets whole records.
        const bool whole = (attributes & 0x06) != 0x06;
        // The link to a directory is left out where the names alone are asked for.
        const auto withoutLinks = whole ? all : withoutNamed(all, "LINKDIR");
        for (int round = 0; round < 2; ++round) {  // cold, then warm (twice: attributes known by then)
          EXPECT_EQ(whole ? namesCold : namesOf(namesCold), whole ? withoutLinks : namesOf(withoutLinks));
          EXPECT_EQ(whole ? hiddenCold : namesOf(hiddenCold, true), whole ? all : namesOf(all, true));
          namesCold = findInWalk(machine.dos(), path, attributes, WalkSearch::directory_names);
          hiddenCold = findInWalk(machine.dos(), path, attributes, WalkSearch::directory_names_hidden);
        }
      }
  const auto names = findInWalk(machine.dos(), machine.path("*.*"), 0x37, WalkSearch::directory_names);
  EXPECT_FALSE(hasName(names, "LINKDIR"));
  EXPECT_TRUE(hasName(names, "DOCS"));
  EXPECT_TRUE(hasName(names, "SEALED"));
  EXPECT_FALSE(hasName(names, "PIPE"));
}

// The hidden bit of a subdirectory as a search of names and hidden bits
// gives it; nothing when the search does not give the subdirectory.
std::optional<bool> hiddenIn(OsServices& dos, const std::string& mask, std::string_view name) {
  for (const Record& r : findInWalk(dos, mask, 0x37, WalkSearch::directory_names_hidden))
    if (std::get<0>(r) == name) return (std::get<1>(r) & attribute::hidden) != 0;
  return std::nullopt;
}

bool storeHostAttribute(const std::string& path, const char* value) {
  return ::setxattr(path.c_str(), dos_attribute_name, value, std::strlen(value), 0) == 0;
}

TEST_F(HostDirectorySearch, StoredAttributesAnotherProgramChangesAreSeenByTheNextSearchOfHiddenBits) {
  if (!hidden_stored) GTEST_SKIP() << "no extended attributes here";
  machine.dir.makeDirectory("docs/plain");
  for (const char* where : {"", "DOCS\\"}) {
    SCOPED_TRACE(where);
    const std::string mask = machine.path(where) + "*.*";
    const std::string host = (machine.dir / (std::string(where).empty() ? "sub.dir" : "docs/plain"));
    const std::string name = std::string(where).empty() ? "SUB.DIR" : "PLAIN";
    // Searched twice: the listing is kept and what is stored known.
    EXPECT_EQ(hiddenIn(machine.dos(), mask, name), false);
    EXPECT_EQ(hiddenIn(machine.dos(), mask, name), false);
    ASSERT_TRUE(storeHostAttribute(host, "0x12"));
    EXPECT_EQ(hiddenIn(machine.dos(), mask, name), true);
    EXPECT_EQ(hiddenIn(machine.dos(), mask, name), true);
    ASSERT_TRUE(storeHostAttribute(host, "0x10"));
    EXPECT_EQ(hiddenIn(machine.dos(), mask, name), false);
    ASSERT_TRUE(storeHostAttribute(host, "0x12"));
    ASSERT_EQ(::removexattr(host.c_str(), dos_attribute_name), 0);  // two changes, one search
    EXPECT_EQ(hiddenIn(machine.dos(), mask, name), false);
  }
  // DOCS itself is hidden by what is stored; cleared, it is not.
  EXPECT_EQ(hiddenIn(machine.dos(), machine.path("*.*"), "DOCS"), true);
  ASSERT_EQ(::removexattr((machine.dir / "docs").c_str(), dos_attribute_name), 0);
  EXPECT_EQ(hiddenIn(machine.dos(), machine.path("*.*"), "DOCS"), false);
}

// More events than the kernel keeps: the change whose event was lost is seen all the same.
TEST_F(HostDirectorySearch, StoredAttributesChangedAfterEventsWereLostAreSeen) {
  if (!hidden_stored) GTEST_SKIP() << "no extended attributes here";
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long most = 0;
  if (!(limit >> most) || most <= 0 || most > 1'000'000) GTEST_SKIP() << "the kernel's event queue is not known";
  const std::string mask = machine.path("*.*");
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "SUB.DIR"), false);
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "SUB.DIR"), false);
  // (Two entries in turn: the kernel folds an event equal to the one before into it.)
  const std::string touched[] = {machine.dir / "notes", machine.dir / "readme.txt"};
  for (long i = 0; i <= most; ++i) ASSERT_EQ(::utimensat(AT_FDCWD, touched[i % 2].c_str(), nullptr, 0), 0);
  ASSERT_TRUE(storeHostAttribute(machine.dir / "sub.dir", "0x12"));
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "SUB.DIR"), true);
}

TEST_F(HostDirectorySearch, StoredAttributesDkChangesAreSeenByTheNextSearchOfHiddenBits) {
  if (!hidden_stored) GTEST_SKIP() << "no extended attributes here";
  const std::string mask = machine.path("DOCS\\*.*");
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "INNER"), false);
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "INNER"), false);
  EXPECT_EQ(machine.dos().setAttributes(machine.path("DOCS\\INNER"), attribute::hidden), dos_error::none);
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "INNER"), true);
  EXPECT_EQ(machine.dos().setAttributes(machine.path("DOCS\\INNER"), 0), dos_error::none);
  EXPECT_EQ(hiddenIn(machine.dos(), mask, "INNER"), false);
}

// A walk's search of a directory has its subdirectories read ahead with the
// stored attributes of theirs: what another program stores afterwards is
// seen when the walk gets there.
TEST_F(HostDirectorySearch, StoredAttributesChangedAfterADirectoryWasReadAheadAreSeen) {
  if (!hidden_stored) GTEST_SKIP() << "no extended attributes here";
  for (int i = 0; i < 6; ++i) machine.dir.makeDirectory("walk/d" + std::to_string(i) + "/inner");
  for (const char* value : {"0x12", "0x10"}) {
    SCOPED_TRACE(value);
    auto dos = freshMachine();
    ASSERT_EQ(findInWalk(*dos, machine.path("WALK\\*.*"), 0x37, WalkSearch::directory_names_hidden).size(), 6u);
    // The walk goes into each in turn: the ones after the first have had
    // more time to be read ahead.
    for (int i = 0; i < 6; ++i) {
      const std::string inner = (machine.dir / ("walk/d" + std::to_string(i) + "/inner"));
      ASSERT_TRUE(storeHostAttribute(inner, value));
      EXPECT_EQ(hiddenIn(*dos, machine.path("WALK\\D" + std::to_string(i) + "\\*.*"), "INNER"),
                std::string_view(value) == "0x12")
          << i;
    }
  }
}

TEST_F(HostDirectorySearch, ASelectiveMaskGivesTheMatchingRecordsOfTheWholeListing) {
  for (std::uint8_t attributes : attribute_masks) {
    auto whole = records(findAll(*freshMachine(), machine.path("*.*"), attributes));
    for (const char* mask : masks) {
      if (std::string_view(mask) == "NUL") continue;  // a device, not an entry
      const FcbName pattern = parseFileName(mask);
      std::vector<Record> expected;
      for (const Record& r : whole) {
        std::string name = std::get<0>(r);
        if (name == "." || name == "..") continue;
        if (auto fcb = toFcbName(name); fcb && matchesPattern(pattern, *fcb)) expected.push_back(r);
      }
      // Cold (a fresh machine reads the directory for this search) and warm.
      EXPECT_EQ(records(findAll(*freshMachine(), machine.path(mask), attributes)), expected)
          << mask << " " << int(attributes);
      EXPECT_EQ(records(findAll(machine.dos(), machine.path(mask), attributes)), expected)
          << mask << " " << int(attributes);
    }
  }
}

// --- The sim: listings a test scripts --------------------------------------------

class ScriptedListing : public SimMachineTest {};

TEST_F(ScriptedListing, OwnDotEntriesComeInTheirPlaceWithTheirAttributesAndMasks) {
  os.addFile("C:\\WORK\\A");
  SimListing script;
  script.dots = std::vector<SimDotEntry>{{false, 0x10, {1, 2}, 0}, {true, 0x16, {7, 1234}, 1}};
  os.scriptListing("C:\\WORK", script);
  EXPECT_EQ(records(findAll(os, "C:\\WORK\\*.*", 0x37)),
            (std::vector<Record>{{".", 0x10, 1, 2, 0}, {"A", 0x20, 12 << 11, (15 << 9) | (6 << 5) | 15, 0},
                                 {"..", 0x16, 7, 1234, 0}}));
  EXPECT_EQ(findNames(os, "C:\\WORK\\*.*", 0x10), (std::vector<std::string>{".", "A"}));  // ".." is hidden
  EXPECT_EQ(findNames(os, "C:\\WORK\\*.*", 0x00), (std::vector<std::string>{"A"}));
  script.dots.emplace();  // none at all
  os.scriptListing("C:\\WORK", script);
  EXPECT_EQ(findNames(os, "C:\\WORK\\*.*", 0x37), (std::vector<std::string>{"A"}));
}

TEST_F(ScriptedListing, ABrokenOffListingGivesItsEntriesThenTheError) {
  for (const char* name : {"A", "B", "C"}) os.addFile(std::string("C:\\BAD\\") + name);
  SimListing script;
  script.break_off = SimListing::BreakOff{2, dos_error::drive_not_ready};
  os.scriptListing("C:\\BAD", script);
  DosError error = 0;
  auto found = findAll(os, "C:\\BAD\\*.*", 0x37, &error);
  EXPECT_EQ(error, dos_error::drive_not_ready);
  ASSERT_EQ(found.size(), 4u);  // ".", "..", A, B
  EXPECT_STREQ(found[3].name.data(), "B");
  // Broken off before the first entry: find first itself fails.
  script.break_off->entries = 0;
  os.scriptListing("C:\\BAD", script);
  FindRecord record;
  EXPECT_EQ(os.findFirst("C:\\BAD\\*.*", 0x00, record), dos_error::drive_not_ready);
}

}  // namespace
}  // namespace dk::testing

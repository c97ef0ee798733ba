// The host's DOS view of real temporary directories: names and the way
// back, attributes, critical errors from read-only and vanished file
// systems, disk full, labels, programs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "dk/core/disk_call.h"
#include "dk/platform/host/os_attributes.h"
#include "dk/platform/host/os_country.h"
#include "child_check.h"
#include "private_locales.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findAll;
using testing::findNames;
using testing::readFile;
using testing::writeFile;

// Plays both sides of each check: a test sets up or changes entries in a temporary directory with
// plain host calls, then makes DOS calls through os(), which shows that directory as drive D:, or
// the other way round. The fixture's machine holds the directory, the configuration and the host
// under test, and the critical recorder notes the critical errors and gives the prepared answers.
// Tests that need other settings build a second HostOs over the same directory, and FaultyDisk
// does so for failing disks. A recorder's answers and onCall must be set before the call that is
// to fail.
class HostOsTest : public testing::DosMachineTest<testing::HostMachine> {
 protected:
  HostOs& os() { return machine.os; }
  testing::TempDirectory& dir() { return machine.dir; }
  std::uint8_t happened = 0;  // the critical-error flag of the disk-call wrapper
};

// A private mount namespace for this test process, so that the file systems
// a test mounts are seen by nobody else. Needs root (or CAP_SYS_ADMIN).
bool privateMounts() {
  // The lambda runs once per process and its result is kept, so a second test asking again does
  // not unshare a second time.
  static const bool ok = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace starts as a copy whose mounts may still be shared with the old one. Without
    // making the whole tree private, a tmpfs mounted later could show up outside this process.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return ok;
}

class TmpfsMount {
 public:
  // The directory must exist already. A failed mount does not throw; it is only remembered, so the
  // caller has to ask mounted() before relying on the file system.
  TmpfsMount(const std::string& at, const std::string& options) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~TmpfsMount() {
    // The lazy detach takes the mount out of the tree even when something still has a file or
    // directory open on it, where a plain umount would answer EBUSY.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  [[nodiscard]] bool mounted() const { return mounted_; }
  bool remount(unsigned long flags) {
    // The flags replace those of the mount: MS_RDONLY makes it read-only, and 0 makes it writable
    // again. The files in it stay.
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | flags, nullptr) == 0;
  }

 private:
  std::string at_;
  bool mounted_ = false;
};

TEST_F(HostOsTest, EveryHostNameGetsOneValidUniqueDosNameFoundAgainBothWays) {
  struct Case {
    const char* what;
    std::string host;
    const char* plain;  // the DOS name when the host name is seen as itself
  };
  // Where plain is null the name must have become an alias with a tilde. Of the three README
  // names, "README.TXT" keeps its own because 'E' (0x45) sorts before 'e' (0x65). In the "Müller"
  // case the two UTF-8 bytes of the small letter come out as the single code page 437 byte 0x9A of
  // the capital, so no alias is needed.
  std::vector<Case> cases = {
      {"valid 8.3 name", "plain.txt", "PLAIN.TXT"},
      {"case-only twin (the bytewise smaller keeps the name)", "README.TXT", "README.TXT"},
      {"case-only twin", "Readme.txt", nullptr},
      {"case-only twin", "readme.txt", nullptr},
      {"long name", "a very long file name.text", nullptr},
      {"long name of 255 bytes", std::string(251, 'x') + ".dat", nullptr},
      {"several dots", "archive.tar.gz", nullptr},
      {"several dots, short", "a.b.c", nullptr},
      {"forbidden character ;", "semi;colon.txt", nullptr},
      {"forbidden characters + =", "a+b=c.txt", nullptr},
      {"forbidden blank", "my file", nullptr},
      {"forbidden brackets", "list[1].txt", nullptr},
      {"backslash", "back\\slash", nullptr},
      {"control character", "tab\tname", nullptr},
      {"dot-file", ".profile", nullptr},
      {"dot-file with extension", ".hidden.txt", nullptr},
      {"only dots", "...", nullptr},
      {"trailing dot", "trailing.", nullptr},
      {"a tilde that looks like an alias", "PLA~1.TXT", "PLA~1.TXT"},
      {"device name", "con.txt", nullptr},
      {"device name alone", "nul", nullptr},
      {"code page 437 letter", "M\xC3\xBCller.txt", "M\x9ALLER.TXT"},
      {"letters code page 437 lacks", "\xE6\x97\xA5\xE6\x9C\xAC.txt", nullptr},
      {"not UTF-8 at all", "\xFF\xFE.bin", nullptr},
  };
  // Each file holds its own host name as its content, so reading it through a DOS name tells which
  // host entry that name leads to.
  for (const auto& c : cases) dir().write(c.host, c.host);
  // The mask lets hidden entries through as well; a search with mask 0 would leave the dot-files
  // out and the count below would not match.
  auto found = findAll(os(), "D:\\*.*", 0x37);
  ASSERT_EQ(found.size(), cases.size());
  std::set<std::string> names;
  std::map<std::string, std::string> dos_name_of;  // host name -> DOS name
  for (const auto& record : found) {
    std::string name = record.name.data();
    EXPECT_TRUE(toFcbName(name).has_value()) << name;
    // insert() reports false for a name seen before, so two host entries sharing one DOS name fail
    // here even though the count is right.
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
    auto content = readFile(os(), "D:\\" + name);  // DOS name -> host entry
    ASSERT_TRUE(content.ok()) << name;
    dos_name_of[content.value] = name;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This has to hold before the operator[] below, which would otherwise add an empty name for a
    // missing file and let the test go on with it.
    ASSERT_EQ(dos_name_of.count(c.host), 1u);
    const std::string& name = dos_name_of[c.host];
    if (c.plain != nullptr) EXPECT_EQ(name, c.plain);
    else EXPECT_NE(name.find('~'), std::string::npos) << name;
    // The other way round is checked without reading: the host path must give the same DOS name
    // the search gave, and that name must lead back to the same host path.
    EXPECT_EQ(os().dosPathOf(dir() / c.host), "D:\\" + name);  // host entry -> DOS name
    EXPECT_EQ(os().hostPathOf("D:\\" + name).value, dir() / c.host);
  }
}

TEST_F(HostOsTest, ALargeDirectoryListsEveryEntryOnceWithItsSizeAndAttributes) {
  // Large enough that the entries are looked at on several threads.
  std::multiset<std::pair<std::uint32_t, std::uint8_t>> expected;  // size, attributes
  std::size_t ordinary = 0;
  // The remainders mix the properties. Entry 0 is ".dot0", empty, hidden, system, archive and
  // read-only at once. Entry 9 is a hidden directory. Entry 16 is "entry number 16.txt" with 2
  // bytes, archive and read-only.
  for (int i = 0; i < 3000; ++i) {
    std::string name = i % 3 == 0 ? ".dot" + std::to_string(i) : "entry number " + std::to_string(i) + ".txt";
    if (i % 10 == 9) {
      dir().makeDirectory(name);
      // A directory is expected with size 0 and without the archive bit. A leading dot hides it
      // just as it hides a file.
      expected.insert({0, static_cast<std::uint8_t>(attribute::directory | (i % 3 == 0 ? attribute::hidden : 0))});
      continue;
    }
    dir().write(name, std::string(static_cast<std::size_t>(i % 7), 'x'));
    std::uint8_t attrs = attribute::archive;
    if (i % 3 == 0) attrs |= attribute::hidden;
    // Multiples of 5 never end in 9, so these are files and not the directories made above.
    if (i % 5 == 0) {
      std::string value = "0x24";  // system and archive
      ::setxattr((dir() / name).c_str(), dos_attribute_name, value.data(), value.size(), 0);
      // The stored value takes the place of the default archive bit, but a leading dot still hides
      // the file although the stored value has no hidden bit.
      attrs = static_cast<std::uint8_t>(attribute::system | attribute::archive | (attrs & attribute::hidden));
    }
    // This comes after the attribute is stored, since setting a user extended attribute on Linux
    // needs write permission on the file.
    if (i % 4 == 0) {
      ::chmod((dir() / name).c_str(), 0444);
      attrs |= attribute::read_only;
    }
    // Counts what a search with mask 0 must find: files neither hidden nor system. Read-only and
    // archive do not keep a file out. Of every 30 entries 16 are multiples of neither 3 nor 5, and
    // two of those (19 and 29) are directories, which leaves 14, or 1400 in all.
    if ((attrs & (attribute::hidden | attribute::system)) == 0) ++ordinary;
    expected.insert({static_cast<std::uint32_t>(i % 7), attrs});
  }
  // Read (the stored attributes too); read again after the directory
  // changed, the attributes carried over; known from before.
  // A modification time well before the listing, so that it is trusted.
  std::time_t stamp = 1'000'000'000;
  for (const char* pass : {"first listing", "directory changed", "listing again"}) {
    SCOPED_TRACE(pass);
    // The third pass leaves the directory's time alone, so it lists a directory that looks the
    // same as in the pass before.
    if (std::string_view(pass) != "listing again") {
      // Both times get the same second, as the first initializer is evaluated before the second.
      // Moving the time by one second makes the directory look changed although no entry is
      // touched, so all three passes must give the same result.
      timespec times[2] = {{++stamp, 0}, {stamp, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, dir().path().c_str(), times, 0), 0);
    }
    auto found = findAll(os(), "D:\\*.*", 0x37);
    std::multiset<std::pair<std::uint32_t, std::uint8_t>> got;
    std::set<std::string> names;
    for (const auto& record : found) {
      got.insert({std::uint32_t{record.size}, record.attribute});
      names.insert(record.name.data());
    }
    // The set shows that the 3000 names differ from each other; the multiset shows that nothing
    // was left out or listed twice.
    EXPECT_EQ(names.size(), 3000u);
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(findAll(os(), "D:\\*.*", 0).size(), ordinary);
  }
}

TEST_F(HostOsTest, AnAliasStaysTheSameWhenSiblingsComeAndGo) {
  // The alias is taken while the file is alone in the directory, so nothing about its siblings can
  // have shaped it.
  dir().write("quarterly report 2026.ods", "q");
  auto alias = findNames(os(), "D:\\*.*");
  ASSERT_EQ(alias.size(), 1u);
  for (int i = 0; i < 50; ++i) dir().write("quarterly report " + std::to_string(i) + ".ods", "x");
  // Differs from the first name by case and by a further extension, and stays when the numbered
  // siblings are removed.
  dir().write("QUARTERLY REPORT 2026.ODS.bak", "x");
  auto names = findNames(os(), "D:\\*.*");
  EXPECT_NE(std::find(names.begin(), names.end(), alias[0]), names.end());
  for (int i = 0; i < 50; ++i) std::filesystem::remove(dir() / ("quarterly report " + std::to_string(i) + ".ods"));
  // The content decides: the siblings hold "x", so an alias that had moved to one of them would
  // not read "q".
  EXPECT_EQ(readFile(os(), "D:\\" + alias[0]).value, "q");
}

TEST_F(HostOsTest, NamesDkCreatesAreLowerCaseOnTheHost) {
  ASSERT_EQ(writeFile(os(), "D:\\REPORT.TXT", "r"), 0);
  ASSERT_EQ(os().makeDirectory("D:\\NEWDIR"), 0);
  // Both kinds of creation are covered, a file and a directory. The DOS names were given in
  // capitals.
  EXPECT_EQ(dir().names(), (std::vector<std::string>{"newdir", "report.txt"}));
}

TEST_F(HostOsTest, ReadOnlyIsTheOwnersWriteBitAndHiddenComesFromDotsAndTheAttribute) {
  dir().write("locked.txt", "l");
  dir().write(".profile", "p");
  dir().write("normal.txt", "n");
  ::chmod((dir() / "locked.txt").c_str(), 0444);
  // The stored value has no archive bit. NORMAL.TXT is therefore expected as hidden alone, while
  // LOCKED.TXT, with nothing stored, shows archive beside read-only.
  std::string hidden = "0x2";
  ::setxattr((dir() / "normal.txt").c_str(), dos_attribute_name, hidden.data(), hidden.size(), 0);
  EXPECT_EQ(os().getAttributes("D:\\LOCKED.TXT").value, attribute::read_only | attribute::archive);
  EXPECT_EQ(os().getAttributes("D:\\NORMAL.TXT").value, attribute::hidden);
  // Asking for hidden files adds them to the ordinary ones, so all three files come back. The
  // alias of ".profile" is not spelled out here; it is found as the one that is neither of the
  // other two.
  auto profile = findAll(os(), "D:\\*.*", attribute::hidden);
  auto dot = std::find_if(profile.begin(), profile.end(),
                          [](const FindRecord& r) { return std::string(r.name.data()) != "NORMAL.TXT" &&
                                                           std::string(r.name.data()) != "LOCKED.TXT"; });
  ASSERT_NE(dot, profile.end());
  EXPECT_EQ(dot->attribute & attribute::hidden, attribute::hidden);

  // Leaving read_only out of the new attributes must give the owner's write bit back, not merely
  // store a value.
  ASSERT_EQ(os().setAttributes("D:\\LOCKED.TXT", attribute::archive), 0);
  struct stat info {};
  ::stat((dir() / "locked.txt").c_str(), &info);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
  // Setting read-only must take the write bit from owner, group and others alike.
  ASSERT_EQ(os().setAttributes("D:\\LOCKED.TXT", attribute::read_only | attribute::system), 0);
  ::stat((dir() / "locked.txt").c_str(), &info);
  EXPECT_EQ(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
  char value[32] = {};
  ssize_t length = ::getxattr((dir() / "locked.txt").c_str(), dos_attribute_name, value, sizeof value);
  // Read-only (1) and system (4) make "0x5". getxattr answers -1 on failure; the max turns that
  // into length 0, so the comparison fails cleanly instead of asking for a huge string.
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), "0x5");
  // A read-only file's other bits change too, and it stays read-only.
  ASSERT_EQ(os().setAttributes("D:\\LOCKED.TXT", attribute::read_only | attribute::hidden), 0);
  // Attributes are replaced, not added: the system bit set before must be gone.
  EXPECT_EQ(os().getAttributes("D:\\LOCKED.TXT").value, attribute::read_only | attribute::hidden);
  ::stat((dir() / "locked.txt").c_str(), &info);
  EXPECT_EQ(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
}

TEST(DosAttributeTest, EveryStoredFormIsRead) {
  auto bytes = [](std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> value;
    // Empty when the value cannot be understood, which is different from an attribute of 0.
    std::optional<std::uint8_t> expected;
  };
  // The version 3 value begins with the text "0x20" but 0x21 is expected, so the attribute in the
  // blob goes before the text. The version 5 value has no text at all and must still be read.
  std::vector<Case> cases = {
      {"hex without NUL", bytes({'0', 'x', '2', '2'}), 0x22},
      {"hex with NUL", bytes({'0', 'x', '2', 0}), 0x02},
      {"version 3 blob", bytes({'0', 'x', '2', '0', 0, 0, 3, 0, 3, 0, 0, 0, 0x11, 0, 0, 0, 0x21, 0, 0, 0}), 0x21},
      {"version 5 blob, empty hex", bytes({0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       0x06},
      {"garbage", bytes({'x', 'y'}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDosAttribute(c.value), c.expected) << c.what;
  // Written as plain hex text, the form the first case above reads.
  EXPECT_EQ(formatDosAttribute(0x21), "0x21");
}

TEST(DosStampTest, HostTimesClampToTheDosRangeAndRoundTrip) {
  EXPECT_EQ(dosStampOf(0).date, (1 << 5) | 1);  // 1970 shows as 1980-01-01
  // The first value is a time and the second a date: 13:45:20, as DOS counts seconds in twos and
  // 10 stands for 20, on 29 February 1996, as years count from 1980. Every field survives the
  // round trip only if the leap day does and the seconds are even.
  DosStamp stamp{static_cast<std::uint16_t>(13 << 11 | 45 << 5 | 10), static_cast<std::uint16_t>(16 << 9 | 2 << 5 | 29)};
  DosStamp back = dosStampOf(hostTimeOf(stamp));
  EXPECT_EQ(back.date, stamp.date);
  EXPECT_EQ(back.time, stamp.time);
}

// A drive D: on the test area whose "disk" directory can be made read-only
// or full: a tmpfs mounted there where this process may mount, otherwise
// (and always as well) the host's fault injection answering EROFS or ENOSPC.
class FaultyDisk {
 public:
  enum class Kind { tmpfs, fault_injection };
  FaultyDisk(Kind kind, const testing::TempDirectory& area, const testing::TempDirectory& config,
             testing::CriticalErrorRecorder& critical, const std::string& size)
      : kind_(kind) {
    // The directory has to be there before a tmpfs can be mounted on it, and the mount has to be
    // there before the host below starts to use the drive.
    area.makeDirectory("disk");
    if (kind == Kind::tmpfs) mount_.emplace(area / "disk", "size=" + size);
    HostSettings settings = testing::HostMachine::settings(area, config);
    // Captures this, so the object must stay where it was built: neither copied nor moved. Reads
    // pass untouched. With a tmpfs both flags stay false, the answer is 0, and the errors come
    // from the kernel itself.
    settings.fault = [this](DriveNumber, bool writing) {
      if (!writing) return 0;
      return read_only_ ? EROFS : full_ ? ENOSPC : 0;
    };
    host_.emplace(settings);
    host_->setCriticalErrorHandler(critical.handler());
  }
  // The order of the two conditions matters: with fault injection mount_ is empty and must not be
  // dereferenced.
  [[nodiscard]] bool ready() const { return kind_ == Kind::fault_injection || mount_->mounted(); }
  HostOs& os() { return *host_; }
  // Returns void because ASSERT_TRUE needs it. A failed remount ends this function only; the test
  // that called it goes on, marked as failed.
  void setReadOnly(bool on) {
    if (kind_ == Kind::tmpfs) ASSERT_TRUE(mount_->remount(on ? MS_RDONLY : 0));
    else read_only_ = on;
  }
  // With a tmpfs the disk fills by itself; injected, it is full from now on.
  void fill() { full_ = kind_ == Kind::fault_injection; }
  // The first call also moves the process into its private mount namespace. Going through this
  // list therefore makes sure that the namespace is private before a FaultyDisk mounts anything.
  // Without the right to mount, fault injection alone is tested.
  static std::vector<Kind> kinds() {
    if (privateMounts()) return {Kind::tmpfs, Kind::fault_injection};
    return {Kind::fault_injection};
  }
  [[nodiscard]] const char* name() const { return kind_ == Kind::tmpfs ? "tmpfs" : "fault injection"; }

 private:
  Kind kind_;
  // Declared before the host, so it is destroyed after it: the host lets go of the directory
  // before the file system under it is taken away.
  std::optional<TmpfsMount> mount_;
  std::optional<HostOs> host_;
  bool read_only_ = false;
  bool full_ = false;
};

// A handle keeps its own place in the file: reads, writes, moves from the
// start, the place and the end, a write of nothing cutting the file there,
// and a copy inside the machine all go on from where the one before ended.
TEST_F(HostOsTest, AHandleReadsAndWritesWhereItWasMovedTo) {
  auto handle = os().create("D:\\PLACE.TXT", attribute::archive);
  ASSERT_TRUE(handle.ok());
  const FileHandle h = handle.value;
  // The span points into the text given and owns nothing; the callers pass literals, which outlive
  // the call.
  auto bytes = [](std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  auto readText = [&](std::size_t count) {
    std::string out(count, '\0');
    auto got = os().read(h, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), count));
    // Cuts the buffer to what was really read, so a short read shows as a shorter string and a
    // failed read as an empty one.
    out.resize(got.ok() ? got.value : 0);
    return out;
  };
  // Leaves the handle at 11, the end of the file, where the moves below start.
  ASSERT_EQ(os().write(h, bytes("hello world")).value, 11u);
  struct Move {
    std::int64_t offset;
    SeekOrigin origin;
    DosError error;
    std::uint64_t place;  // where the handle is after it
  };
  // Each move starts from the place the one before left. After 3, going back 2 gives 1; going back
  // 5 from there would be -4, so it is refused and the place stays 1. The end is 11 and 5 before
  // it is 6; the last two would also fall before the start and leave 6.
  const Move moves[] = {
      {0, SeekOrigin::start, dos_error::none, 0},      {3, SeekOrigin::current, dos_error::none, 3},
      {-2, SeekOrigin::current, dos_error::none, 1},   {-5, SeekOrigin::current, dos_error::invalid_function, 1},
      {0, SeekOrigin::end, dos_error::none, 11},       {-5, SeekOrigin::end, dos_error::none, 6},
      {-20, SeekOrigin::end, dos_error::invalid_function, 6}, {-1, SeekOrigin::start, dos_error::invalid_function, 6},
  };
  for (const Move& move : moves) {
    auto at = os().seek(h, move.offset, move.origin);
    EXPECT_EQ(at.error, move.error) << move.offset;
    // A move of 0 from the current place asks where the handle is without changing it, which shows
    // that a refused move left it alone.
    EXPECT_EQ(os().seek(h, 0, SeekOrigin::current).value, move.place) << move.offset;
  }
  // Goes on from 6, where the table ended.
  EXPECT_EQ(readText(3), "wor");
  ASSERT_EQ(os().seek(h, 2, SeekOrigin::start).value, 2u);
  EXPECT_EQ(readText(3), "llo");
  // The read before ended at 5, so this replaces the blank between the two words.
  ASSERT_EQ(os().write(h, bytes("X")).value, 1u);
  // 100 bytes are asked for and 5 are left: a read across the end is short, not an error.
  EXPECT_EQ(readText(100), "world");
  // Moving past the end is allowed: 11 + 2 is 13, and the file does not grow by the move alone.
  ASSERT_EQ(os().seek(h, 2, SeekOrigin::end).value, 13u);
  ASSERT_EQ(os().write(h, bytes("Z")).value, 1u);
  // The write at 13 makes the file 14 bytes long and the gap at 11 and 12 reads as zeros. The
  // length is given because the literal holds NULs, at the first of which the string would
  // otherwise end.
  EXPECT_EQ(dir().read("place.txt"), std::string("helloXworld\0\0Z", 14));
  ASSERT_EQ(os().seek(h, 5, SeekOrigin::start).value, 5u);
  ASSERT_EQ(os().write(h, {}).value, 0u);  // the end of the file here
  EXPECT_EQ(dir().read("place.txt"), "hello");
  EXPECT_EQ(os().seek(h, 0, SeekOrigin::end).value, 5u);

  // A copy inside the machine starts at both handles' places and moves them on.
  auto target = os().create("D:\\COPY.TXT", attribute::archive);
  ASSERT_TRUE(target.ok());
  // Puts the target at 1, so that a copy starting at 0 instead of at the handle's place would
  // overwrite the ">".
  ASSERT_EQ(os().write(target.value, bytes(">")).value, 1u);
  ASSERT_EQ(os().seek(h, 1, SeekOrigin::start).value, 1u);
  auto copied = os().copyRange(h, target.value, 2);
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(copied.value, 2u);
  // The copy took "el" from 1 and 2, so the source goes on at 3.
  EXPECT_EQ(readText(10), "lo");
  ASSERT_EQ(os().write(target.value, bytes("<")).value, 1u);
  EXPECT_EQ(os().close(target.value), dos_error::none);
  EXPECT_EQ(dir().read("copy.txt"), ">el<");
  EXPECT_EQ(os().close(h), dos_error::none);
}

TEST_F(HostOsTest, AWriteOnAReadOnlyFileSystemIsAWriteProtectErrorAndRetryRepeatsIt) {
  for (auto kind : FaultyDisk::kinds()) {
    std::filesystem::remove_all(dir() / "disk");
    // Clears answers and the onCall of the round before, which refers to a disk that no longer
    // exists. This has to happen before the new disk is used.
    critical = {};
    FaultyDisk disk(kind, dir(), machine.config, critical, "1m");
    SCOPED_TRACE(disk.name());
    ASSERT_TRUE(disk.ready());
    disk.setReadOnly(true);
    // One answer for one failure. The callback below makes the disk writable before the answer
    // takes effect, so the repeated write succeeds and one critical error is seen.
    critical.answers = {CriticalAnswer::retry};
    critical.onCall = [&](const CriticalError&) { disk.setReadOnly(false); };  // the user slides the tab back
    EXPECT_EQ(writeFile(disk.os(), "D:\\DISK\\NEW.TXT", "saved"), dos_error::none);
    ASSERT_EQ(critical.seen.size(), 1u);
    EXPECT_EQ(critical.seen[0].error_code, critical_code::write_protected);
    // Drives count from 0 here: A: is 0 and D: is 3.
    EXPECT_EQ(critical.seen[0].drive, 3);
    EXPECT_TRUE(critical.seen[0].writing);
    EXPECT_TRUE(critical.seen[0].retry_allowed);
    EXPECT_FALSE(critical.seen[0].character_device);
    EXPECT_EQ(dir().read("disk/new.txt"), "saved");

    disk.setReadOnly(true);
    critical.seen.clear();
    critical.answers.clear();  // Abort
    DiskCall call(disk.os(), happened);
    // Replaces the callback that made the disk writable, so from here on the disk stays read-only
    // through both calls.
    critical.onCall = [&](const CriticalError&) { happened = 1; };  // as the handler of DK does
    EXPECT_EQ(call([](OsServices& dos) { return dos.makeDirectory("D:\\DISK\\SUB"); }), dos_error::critical_error_failed);
    EXPECT_EQ(call([](OsServices& dos) { return dos.deleteFile("D:\\DISK\\NEW.TXT"); }), dos_error::critical_error_failed);
    // One critical error for each of the two calls: after Abort neither is tried again.
    EXPECT_EQ(critical.seen.size(), 2u);
    EXPECT_EQ(readFile(disk.os(), "D:\\DISK\\NEW.TXT").value, "saved");  // reading still works
    // The count has not moved, so the read on the protected disk raised nothing.
    EXPECT_EQ(critical.seen.size(), 2u);
    disk.setReadOnly(false);
  }
}

TEST_F(HostOsTest, AFullDiskIsAShortWriteNotAnError) {
  for (auto kind : FaultyDisk::kinds()) {
    std::filesystem::remove_all(dir() / "disk");
    critical = {};
    FaultyDisk disk(kind, dir(), machine.config, critical, "64k");
    SCOPED_TRACE(disk.name());
    ASSERT_TRUE(disk.ready());
    auto handle = disk.os().create("D:\\DISK\\BIG.DAT", 0);
    ASSERT_TRUE(handle.ok());
    // 48 KiB fits once into the 64 KiB tmpfs but not twice: at most 16 KiB are left for the second
    // write and nothing for the third.
    std::vector<std::uint8_t> chunk(48 * 1024, 0x55);
    auto first = disk.os().write(handle.value, chunk);
    ASSERT_TRUE(first.ok());
    // Comes after the file is created and the first chunk written, since the injected fault fails
    // every writing call from now on. With a tmpfs it does nothing.
    disk.fill();
    auto second = disk.os().write(handle.value, chunk);
    EXPECT_EQ(second.error, dos_error::none);
    // The sum is compared, not each write, because the two kinds of disk may run full at different
    // points of the second chunk.
    EXPECT_LT(first.value + second.value, 2 * chunk.size());
    auto third = disk.os().write(handle.value, chunk);
    EXPECT_EQ(third.error, dos_error::none);
    EXPECT_EQ(third.value, 0u);
    // A full disk must still answer how much is free.
    EXPECT_TRUE(disk.os().freeSpace(3).ok());
    EXPECT_EQ(disk.os().close(handle.value), 0);
    // The counts returned must agree with what is in the host file, or a program could not tell
    // how much it saved.
    EXPECT_EQ(std::filesystem::file_size(dir() / "disk/big.dat"), first.value + second.value);
    EXPECT_TRUE(critical.seen.empty());
  }
}

TEST_F(HostOsTest, HostFailuresAreTheCriticalErrorsDosGives) {
  dir().write("data.txt", "data");
  struct Case {
    const char* what;
    int error;  // errno of the failing host call
    bool writing;
    std::uint8_t code;
  };
  std::vector<Case> cases = {
      {"I/O error reading", EIO, false, critical_code::read_fault},
      {"I/O error writing", EIO, true, critical_code::write_fault},
      {"no medium", ENOMEDIUM, false, critical_code::not_ready},
      {"device gone", ENXIO, true, critical_code::not_ready},
      {"read-only file system", EROFS, true, critical_code::write_protected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int failures = 1;  // the first attempt fails, Retry succeeds
    HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
    // The count goes down only for calls in the case's own direction, as && stops before the
    // decrement otherwise. A read made on the way to a write thus does not use up the failure.
    // Once it is 0 or below, the calls succeed.
    settings.fault = [&](DriveNumber, bool writing) { return writing == c.writing && failures-- > 0 ? c.error : 0; };
    HostOs host(settings);
    testing::CriticalErrorRecorder recorder;
    host.setCriticalErrorHandler(recorder.handler());
    recorder.answers = {CriticalAnswer::retry};
    auto access = [&] { return c.writing ? writeFile(host, "D:\\DATA.TXT", "new") : readFile(host, "D:\\DATA.TXT").error; };
    EXPECT_EQ(access(), dos_error::none);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].error_code, c.code);
    EXPECT_EQ(recorder.seen[0].writing, c.writing);
    EXPECT_EQ(recorder.seen[0].drive, 3);
    // One failure is enough again: Abort must end the call without a second attempt, which would
    // now succeed.
    failures = 1;
    recorder.seen.clear();
    recorder.answers.clear();  // Abort
    EXPECT_EQ(access(), dos_error::critical_error_failed);
    EXPECT_EQ(recorder.seen.size(), 1u);
  }
  // The last case ends with an aborted overwrite, so the content also shows that the refused call
  // did not cut the file first.
  EXPECT_EQ(dir().read("data.txt"), "new");
}

TEST_F(HostOsTest, AMappedDirectoryThatIsMissingIsADriveThatIsNotReady) {
  HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
  DriveMapping usb;
  // The directory is not made here; the drive is mapped to a path that does not exist yet.
  usb.host_root = dir() / "usb";
  usb.kind = OsServices::DriveKind::removable;
  settings.drives.set(0, usb);
  HostOs host(settings);
  testing::CriticalErrorRecorder recorder;
  host.setCriticalErrorHandler(recorder.handler());
  recorder.answers = {CriticalAnswer::retry};
  recorder.onCall = [&](const CriticalError&) { dir().write("usb/found.txt", "f"); };  // the stick goes in
  EXPECT_EQ(findNames(host, "A:\\*.*"), std::vector<std::string>{"FOUND.TXT"});
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].error_code, critical_code::not_ready);
  EXPECT_EQ(recorder.seen[0].drive, 0);
  std::filesystem::remove_all(dir() / "usb");
  // This call counts drives from 1, with 0 for the current one, while setCurrentDrive below counts
  // from 0: 1 here and 0 there both mean A:. The single Retry was used above, so this failure is
  // aborted.
  EXPECT_EQ(host.getCurrentDirectory(1).error, dos_error::critical_error_failed);
  EXPECT_EQ(host.setCurrentDrive(0), dos_error::none);  // selecting it still works, as on DOS
  EXPECT_EQ(host.setCurrentDrive(16), dos_error::invalid_drive);
}

// The drive directory and the directories below it are watched rather than
// looked at on every call: what happens to them after they were used is
// still seen at the next call.
TEST_F(HostOsTest, ADriveDirectoryChangedAfterItWasUsedIsLookedAtAgain) {
  struct Case {
    const char* what;
    bool needs_root;      // mounting
    bool needs_non_root;  // root reads every directory
    std::function<void(const std::string& usb)> change;
    // The names are compared after sorting, so they must stand here in sorted order.
    std::vector<std::string> root_names;  // empty: the drive is not ready
    std::vector<std::string> sub_names;
  };
  auto put = [](const std::string& path, std::string_view text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  };
  // Hides what was in the directory under a new, empty tmpfs with one file, without removing
  // anything: the old entries still exist but can no longer be reached by this path.
  auto mountOver = [&](const std::string& at) {
    ASSERT_EQ(::mount("none", at.c_str(), "tmpfs", 0, nullptr), 0);
    put(at + "/mounted.txt", "m");
  };
  // In the rename case the old directory lives on as ".old" with found.txt in it, so a host that
  // held on to the old directory instead of the path would still list it. Mounting over the whole
  // drive also hides "sub", hence its empty list.
  const std::vector<Case> cases = {
      {"removed", false, false, [](const std::string& usb) { std::filesystem::remove_all(usb); }, {}, {}},
      {"renamed away, another made in its place", false, false,
       [&](const std::string& usb) {
         std::filesystem::rename(usb, usb + ".old");
         put(usb + "/sub/other.txt", "o");
       },
       {"SUB"}, {".", "..", "OTHER.TXT"}},
      {"made unreadable", false, true, [](const std::string& usb) { ::chmod(usb.c_str(), 0); }, {}, {}},
      {"mounted over", true, false, [&](const std::string& usb) { mountOver(usb); }, {"MOUNTED.TXT"}, {}},
      {"its subdirectory mounted over", true, false, [&](const std::string& usb) { mountOver(usb + "/sub"); },
       {"FOUND.TXT", "SUB"}, {".", "..", "MOUNTED.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.needs_root && ::geteuid() != 0) || (c.needs_non_root && ::geteuid() == 0)) continue;
    // The case's index gives it a directory of its own (usb-0, usb-1 and so on), so what one case
    // removes, renames or mounts does not reach the next.
    const std::string usb = dir() / (std::string("usb-") + std::to_string(&c - cases.data()));
    put(usb + "/found.txt", "f");
    put(usb + "/sub/inner.txt", "i");
    struct Unmount {
      std::string at;
      // Runs after the host is gone, as it is declared before it. The inner mount goes first, and
      // the mode is put back so that the temporary directory can be cleaned up. Where nothing was
      // mounted or the directory is gone, these calls just fail and the results are ignored.
      ~Unmount() {
        ::umount2((at + "/sub").c_str(), MNT_DETACH);
        ::umount2(at.c_str(), MNT_DETACH);
        ::chmod(at.c_str(), 0755);
      }
    } unmount{usb};
    HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
    DriveMapping mapping;
    mapping.host_root = usb;
    mapping.kind = OsServices::DriveKind::removable;
    settings.drives.set(0, mapping);
    HostOs host(settings);
    testing::CriticalErrorRecorder recorder;
    host.setCriticalErrorHandler(recorder.handler());
    // These three calls use the drive, its subdirectory and a file in it before the change, so
    // that anything remembered from them would show as a stale answer below.
    ASSERT_EQ(findNames(host, "A:\\*.*"), (std::vector<std::string>{"FOUND.TXT", "SUB"}));
    ASSERT_EQ(findNames(host, "A:\\SUB\\*.*"), (std::vector<std::string>{".", "..", "INNER.TXT"}));
    ASSERT_TRUE(host.getAttributes("A:\\SUB\\INNER.TXT").ok());
    c.change(usb);
    auto sorted = [](std::vector<std::string> names) {
      std::sort(names.begin(), names.end());
      return names;
    };
    EXPECT_EQ(sorted(findNames(host, "A:\\*.*")), c.root_names);
    // An empty list alone could also be an empty directory; a drive that is not ready must have
    // raised a critical error.
    if (c.root_names.empty()) {
      EXPECT_FALSE(recorder.seen.empty());
    } else {
      EXPECT_EQ(sorted(findNames(host, "A:\\SUB\\*.*")), c.sub_names);
      // In both the replaced and the mounted-over directories inner.txt can no longer be reached,
      // though it was found before the change.
      EXPECT_FALSE(host.getAttributes("A:\\SUB\\INNER.TXT").ok());
    }
  }
}

TEST_F(HostOsTest, AVanishedCurrentDirectoryGivesWayToItsParent) {
  dir().makeDirectory("a/b");
  ASSERT_EQ(os().changeDirectory("D:\\A\\B"), 0);
  std::filesystem::remove_all(dir() / "a");
  // The parent "a" is gone too, so the climb goes on to the root, which is written as an empty
  // path.
  EXPECT_EQ(os().getCurrentDirectory(4).value, "");
}

TEST_F(HostOsTest, PathsBeyondTheDosLimitsAreErrorsAndLongComponentsAreCutAsDosDoes) {
  // Eight levels of eight letters: "D:\AAAAAAAA\...\HHHHHHHH" is 74 characters,
  // beyond the 66 a current directory may have.
  std::string deep;
  for (char c = 'a'; c <= 'h'; ++c) deep += (deep.empty() ? "" : "/") + std::string(8, c);
  dir().write(deep + "/x.txt", "x");
  std::string dos_deep = "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH";
  FindRecord record;
  struct Case {
    const char* what;
    DosError expected;
    DosError got;
  };
  // The calls run while the list is built, in this order; the loop below only compares. The file
  // and the mask each add 6 characters to the 74, which makes 80, one more than the 79 allowed.
  std::vector<Case> cases = {
      {"change to a directory deeper than DOS allows", 3, os().changeDirectory(dos_deep)},
      {"make a directory deeper than DOS allows", 3, os().makeDirectory(dos_deep + "\\I")},
      {"open a file whose path passes 79 characters", 3, os().open(dos_deep + "\\X.TXT", OpenAccess::read_only).error},
      {"search with a mask beyond 79 characters", 3, os().findFirst(dos_deep + "\\*.TXT", 0x37, record)},
      {"a host path too deep for DOS", 3, os().translateUserPath(dir() / (deep + "/x.txt")).error},
      {"a character DOS does not allow", 3, os().open("D:\\A|B.TXT", OpenAccess::read_only).error},
      {"two separators in a row", 3, os().open("D:\\A\\\\B.TXT", OpenAccess::read_only).error},
      {"above the root", 3, os().changeDirectory("D:\\..")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(os().dosPathOf(dir() / (deep + "/x.txt")), std::nullopt);
  // Cutting off the last backslash and the eight letters behind it takes 9 from 74.
  ASSERT_EQ(os().changeDirectory(dos_deep.substr(0, dos_deep.rfind('\\'))), 0);  // 65 characters fit

  // A working directory too deep for DOS: DK starts in the deepest one that fits.
  HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
  settings.working_directory = dir() / deep;
  HostOs host(settings);
  // The drive and the first backslash are not part of the value, so it shows seven levels and 62
  // characters.
  EXPECT_EQ(host.getCurrentDirectory(4).value, "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG");

  // Longer names are cut to 8 + 3 characters, as DOS does.
  ASSERT_EQ(writeFile(os(), "D:\\LONGFILENAME.TEXT", "cut"), 0);
  EXPECT_EQ(dir().read("longfile.tex"), "cut");
  // The extension is cut on the way in as well, so this other long spelling finds the same file.
  EXPECT_EQ(readFile(os(), "D:\\LONGFILE.TEXTFILE").value, "cut");
}

TEST_F(HostOsTest, AnUnmappedLetterIsAnInvalidDriveForEveryCall) {
  FindRecord record;
  auto file = os().open("Q:\\A.TXT", OpenAccess::read_only);
  struct Case {
    const char* what;
    DosError got;
  };
  // Most calls count drives from 0, so Q: is 16; getCurrentDirectory counts from 1 and takes 17.
  std::vector<Case> cases = {
      {"open", file.error},
      {"create", os().create("Q:\\A.TXT", 0).error},
      {"find first", os().findFirst("Q:\\*.*", 0x37, record)},
      {"delete", os().deleteFile("Q:\\A.TXT")},
      {"rename", os().rename("Q:\\A.TXT", "Q:\\B.TXT")},
      {"get attributes", os().getAttributes("Q:\\A.TXT").error},
      {"set attributes", os().setAttributes("Q:\\A.TXT", 0)},
      {"make directory", os().makeDirectory("Q:\\SUB")},
      {"remove directory", os().removeDirectory("Q:\\SUB")},
      {"change directory", os().changeDirectory("Q:\\SUB")},
      {"current directory", os().getCurrentDirectory(17).error},
      {"select drive", os().setCurrentDrive(16)},
      {"drive kind", os().driveKind(16).error},
      {"free space", os().freeSpace(16).error},
      {"volume label", os().getVolumeLabel(16).error},
      {"set volume label", os().setVolumeLabel(16, "X")},
      {"canonical path", os().canonicalPath("Q:\\A.TXT").error},
      {"run a program", os().execute("Q:\\PROG.EXE", "").error},
      {"a letter past Z", os().freeSpace(40).error},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, dos_error::invalid_drive) << c.what;
  // The refused selection must leave D: current.
  EXPECT_EQ(os().getCurrentDrive(), 3);
  // A letter without a mapping is a plain error to the program. A mapped drive whose directory is
  // missing raises a critical error instead.
  EXPECT_TRUE(critical.seen.empty());
}

TEST_F(HostOsTest, AVanishedDirectoryIsAMissingPathEvenWhenItWasListedBefore) {
  dir().write("sub/a.txt", "a");
  dir().write("sub/deeper/b.txt", "b");
  // "." and ".." count too: with A.TXT and DEEPER they make 4, and one level down with B.TXT 3.
  ASSERT_EQ(findNames(os(), "D:\\SUB\\*.*").size(), 4u);  // listed, so its names are known
  ASSERT_EQ(findNames(os(), "D:\\SUB\\DEEPER\\*.*").size(), 3u);
  FindRecord record;
  ASSERT_EQ(os().findFirst("D:\\SUB\\*.*", 0x37, record), 0);  // a search left open
  std::filesystem::remove_all(dir() / "sub");
  struct Case {
    const char* what;
    DosError expected;
    DosError got;
  };
  // A second record, because the search left open keeps its state in the first and must not be
  // overwritten.
  FindRecord other;
  // Error 3 means a directory on the way is missing, 2 that the last name itself is. For the
  // attributes of SUB the way is the root, which still exists, so that case alone gives 2.
  std::vector<Case> cases = {
      {"search in it", 3, os().findFirst("D:\\SUB\\*.*", 0x37, other)},
      {"search below it", 3, os().findFirst("D:\\SUB\\DEEPER\\*.*", 0x37, other)},
      {"open a file in it", 3, os().open("D:\\SUB\\A.TXT", OpenAccess::read_only).error},
      {"create a file in it", 3, os().create("D:\\SUB\\NEW.TXT", 0).error},
      {"change to it", 3, os().changeDirectory("D:\\SUB")},
      {"attributes of it", 2, os().getAttributes("D:\\SUB").error},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The search left open goes on over what it had found, and ends.
  DosError e = dos_error::none;
  // The limit keeps a search that never ends from hanging the test; at most three entries can be
  // left after the first.
  for (int i = 0; i < 10 && e == dos_error::none; ++i) e = os().findNext(record);
  EXPECT_EQ(e, dos_error::no_more_files);

  // The name exists again but as a file, so using it as a directory must still be a missing path,
  // while opening it as a file works.
  dir().write("sub", "now a file");  // a file where the directory was
  EXPECT_EQ(os().findFirst("D:\\SUB\\*.*", 0x37, other), dos_error::path_not_found);
  EXPECT_EQ(os().open("D:\\SUB\\A.TXT", OpenAccess::read_only).error, dos_error::path_not_found);
  EXPECT_EQ(readFile(os(), "D:\\SUB").value, "now a file");
}

TEST_F(HostOsTest, StartsInTheHostWorkingDirectoryAndTranslatesHostPaths) {
  dir().makeDirectory("projects/long directory name");
  HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
  settings.working_directory = dir() / "projects/long directory name";
  HostOs host(settings);
  EXPECT_EQ(host.getCurrentDrive(), 3);
  auto current = host.getCurrentDirectory(0).value;
  // The second level has a long name and gets an alias, which is not spelled out here; the path is
  // led back to the host below instead.
  EXPECT_EQ(current.substr(0, 9), "PROJECTS\\");
  EXPECT_EQ(host.hostPathOf("D:\\" + current).value, dir() / "projects/long directory name");
  EXPECT_EQ(host.translateUserPath(dir() / "projects").value, "D:\\PROJECTS");
  // The ".." is worked out on the text, and neither result nor case depends on a file being there:
  // no x exists in the directory.
  EXPECT_EQ(host.translateUserPath("d:\\projects\\..\\x").value, "D:\\X");
}

TEST_F(HostOsTest, LabelsAreKeptWithTheDriveMappings) {
  ASSERT_EQ(os().setVolumeLabel(3, "work disk"), 0);
  EXPECT_EQ(machine.config.read("drives"), "D: label WORK DISK\n");
  HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
  // Builds the mappings from the text just saved, as a later start would, so the label must
  // survive being written and read.
  settings.drives = DriveMap::parse(machine.config.read("drives"), std::string("D=") + dir().path(), "/root");
  HostOs again(settings);
  EXPECT_EQ(again.getVolumeLabel(3).value, "WORK DISK");
  // A search gives the label in file name form: the first 8 characters, a dot, then the rest, so
  // the 9 characters become "WORK DIS" and "K".
  EXPECT_EQ(findNames(again, "D:\\*.*", attribute::volume_label), std::vector<std::string>{"WORK DIS.K"});

  // A label the user wrote by hand is seen the DOS way: upper case, 11 characters.
  settings.drives = DriveMap::parse("D: label my data disk\n", std::string("D=") + dir().path(), "/root");
  HostOs typed(settings);
  // The 12 characters written by hand lose the last one.
  EXPECT_EQ(typed.getVolumeLabel(3).value, "MY DATA DIS");
  ASSERT_EQ(typed.deleteVolumeLabel(3), 0);
  EXPECT_EQ(typed.getVolumeLabel(3).value, "");
  // The label was all that was stored for D:, so no line is left for it.
  EXPECT_EQ(machine.config.read("drives"), "");
}

TEST_F(HostOsTest, DevicesTheUserMapsGoToAHostFileOrACommand) {
  dir().makeDirectory("spool");
  std::string text = "PRN: | cat > " + (dir() / "spool/printed.txt") + "\n" +  // LPT1 is the same device
                     "COM2: " + (dir() / "spool/serial.log") + "\n" +
                     "LPT3: | true\n" +                                        // takes nothing and ends
                     "COM3: " + (dir() / "nowhere/port") + "\n" +              // cannot be opened
                     "NUL: /tmp/never\n";                                      // not the user's to map
  HostSettings settings = testing::HostMachine::settings(dir(), machine.config);
  settings.drives = DriveMap::parse(text, std::string("D=") + dir().path(), "/root");
  HostOs host(settings);
  host.setCriticalErrorHandler(critical.handler());
  // Gives the first error met. The handle is closed before the result is looked at, so a failed
  // write does not leave it open and a command behind the device is finished before the test looks
  // at its output.
  auto put = [&](std::string_view device, std::string_view content) {
    auto handle = host.open(device, OpenAccess::write_only);
    if (!handle.ok()) return handle.error;
    std::vector<std::uint8_t> bytes(content.begin(), content.end());
    auto wrote = host.write(handle.value, bytes);
    host.close(handle.value);
    if (!wrote.ok()) return wrote.error;
    // A short write gets an error number of its own so that it cannot pass as success.
    return wrote.value == bytes.size() ? dos_error::none : DosError{39};
  };
  EXPECT_EQ(put("D:\\PRN", "page one\r\n"), dos_error::none);
  EXPECT_EQ(dir().read("spool/printed.txt"), "page one\r\n");  // the command finished at the close
  // Each opening starts the command anew, and its ">" empties the file, so the second page
  // replaces the first. The device is found under its other name and in spite of an extension.
  EXPECT_EQ(put("LPT1.TXT", "page two\r\n"), dos_error::none);
  EXPECT_EQ(dir().read("spool/printed.txt"), "page two\r\n");
  EXPECT_EQ(put("COM2", "first "), dos_error::none);
  // A directory and an extension around COM2 change nothing: it is still the device, and no file
  // is made in that place.
  EXPECT_EQ(put("D:\\SPOOL\\COM2.LOG", "second"), dos_error::none);
  EXPECT_EQ(dir().read("spool/serial.log"), "first second");  // added to
  EXPECT_EQ(put("NUL", "gone"), dos_error::none);
  EXPECT_FALSE(std::filesystem::exists("/tmp/never"));
  EXPECT_TRUE(critical.seen.empty());

  // A command that ended is a write fault, never a signal; a path that
  // cannot be opened is not ready until it can, and Retry tries again.
  std::vector<char> big(1 << 20, 'x');
  EXPECT_EQ(put("LPT3", std::string_view(big.data(), big.size())), dos_error::critical_error_failed);
  ASSERT_EQ(critical.seen.size(), 1u);
  EXPECT_TRUE(critical.seen[0].character_device);
  // The name is a field of 8 characters filled with blanks, so it is compared by length and not as
  // a C string.
  EXPECT_EQ(std::string(critical.seen[0].device_name.data(), 8), "LPT3    ");
  EXPECT_EQ(critical.seen[0].error_code, critical_code::write_fault);
  critical.seen.clear();
  critical.answers = {CriticalAnswer::retry};
  critical.onCall = [&](const CriticalError&) { dir().makeDirectory("nowhere"); };  // the port appears
  EXPECT_EQ(put("COM3", "AT\r"), dos_error::none);
  ASSERT_EQ(critical.seen.size(), 1u);
  EXPECT_EQ(critical.seen[0].error_code, critical_code::not_ready);
  EXPECT_EQ(std::string(critical.seen[0].device_name.data(), 8), "COM3    ");
  // Written once, though the opening was tried twice.
  EXPECT_EQ(dir().read("nowhere/port"), "AT\r");
}

TEST_F(HostOsTest, TheInterpreterRunsCommandsAndItsDirectoryIsAdopted) {
  dir().makeDirectory("sub");
  auto comspec = os().hostPathOf("C:\\BIN\\SH");
  ASSERT_TRUE(comspec.ok());
  auto status = os().execute(*os().dosPathOf("/bin/sh"), "/C exit 3");
  ASSERT_TRUE(status.ok());
  // The exit code of the shell comes back unchanged as the program's code.
  EXPECT_EQ(status.value.code, 3);
  ASSERT_TRUE(os().execute(*os().dosPathOf("/bin/sh"), "/C cd sub && echo made > file.txt").ok());
  EXPECT_EQ(dir().read("sub/file.txt"), "made\n");
  // A child process cannot change its parent's directory, so the shell's last directory has to be
  // taken over after it ends. The later calls on D: then start in SUB.
  EXPECT_EQ(os().getCurrentDirectory(4).value, "SUB");
  // The root exists and just the program is missing; in the next case the directory is missing
  // already, which is the other error.
  EXPECT_EQ(os().execute("D:\\NOPROG.EXE", "").error, dos_error::file_not_found);
  EXPECT_EQ(os().execute("D:\\NODIR\\PROG.EXE", "").error, dos_error::path_not_found);
}

TEST_F(HostOsTest, TheBackDoorKeepsOneInterpreterForAllCommands) {
  dir().makeDirectory("sub");
  // The variable is not exported, so it lives in this one shell process alone.
  EXPECT_EQ(os().commandInterpreterBackDoor("cd sub; DK_TEST_VALUE=kept"), 0);
  EXPECT_EQ(os().getCurrentDirectory(4).value, "SUB");
  // Empty output would mean a new interpreter had been started. The relative file name also shows
  // that the directory was kept, as the file must appear in "sub".
  EXPECT_EQ(os().commandInterpreterBackDoor("echo \"$DK_TEST_VALUE\" > value.txt"), 0);
  EXPECT_EQ(dir().read("sub/value.txt"), "kept\n");
}

TEST_F(HostOsTest, TheEnvironmentBlockHoldsComspecAndTheProgramPath) {
  auto block = os().environmentBlock();
  std::string text(block.begin(), block.end());
  // The NUL is part of what is searched for, so a longer value that merely begins this way does
  // not match.
  EXPECT_NE(text.find(std::string("COMSPEC=C:\\BIN\\SH") + '\0'), std::string::npos);
  EXPECT_NE(text.find(std::string("PATH=/usr/bin:/bin") + '\0'), std::string::npos);
  // The first NUL of the pair ends the last string and the second ends the list.
  auto strings_end = text.find(std::string(2, '\0'));
  ASSERT_NE(strings_end, std::string::npos);
  // Past the two NULs comes a count of two bytes, low byte first, so the path begins 4 bytes after
  // the position found.
  EXPECT_EQ(block[strings_end + 2], 1);  // the count, then the program path
  // Whatever letter the program's drive has, a colon must follow it.
  EXPECT_EQ(text.substr(strings_end + 4, 2), std::string(1, text[strings_end + 4]) + ":");
}

}  // namespace
}  // namespace dk

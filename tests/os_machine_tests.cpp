// The DOS services as callers rely on them, on the simulated machine and on
// the host (a temporary directory mapped as a drive): the same answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.h"

namespace dk {
namespace {

using testing::findAll;
using testing::findNames;
using testing::readFile;
using testing::writeFile;

// Checks the DOS file, directory, search, attribute, label, device and handle services by their
// visible results: error codes, values returned and directory listings. The suite is typed, so
// each test runs once for every machine type in testing::Machines and has to pass unchanged on all
// of them. A test usually fills the drive through the machine (addFile, addDirectory), then acts
// and looks through dos(). The helper path() puts the machine's own drive in front of a relative
// name, so no test depends on a fixed drive letter.
template <class Machine>
class DosMachine : public testing::DosMachineTest<Machine> {
 protected:
  // The base class depends on the template parameter, so its members are found only through
  // this->; the tests reach dos() and path() the same way.
  OsServices& dos() { return this->machine.dos(); }
  std::string path(std::string_view relative = "") { return this->machine.path(relative); }
};
TYPED_TEST_SUITE(DosMachine, testing::Machines, testing::MachineName);

// The file is written as NOTE.TXT, read as note.txt and listed as NOTE.TXT, so names must match
// without regard to case while the listing gives upper case.
TYPED_TEST(DosMachine, WrittenFileReadsBackWithItsSizeInTheListing) {
  ASSERT_EQ(writeFile(this->dos(), this->path("NOTE.TXT"), "hello, world"), dos_error::none);
  EXPECT_EQ(readFile(this->dos(), this->path("note.txt")).value, "hello, world");
  auto found = findAll(this->dos(), this->path("*.TXT"), 0);
  // An ASSERT, because found[0] is read below and an empty result would index past the end.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].name.data(), "NOTE.TXT");
  // 5 letters, a comma, a blank and 5 letters make 12 bytes.
  EXPECT_EQ(std::uint32_t{found[0].size}, 12u);
  EXPECT_EQ(found[0].attribute & attribute::archive, attribute::archive);
}

TYPED_TEST(DosMachine, ErrorCodesComeBackWhereDosGivesThem) {
  this->machine.addFile("A.TXT", "a");
  this->machine.addDirectory("SUB");
  // Needed as the output of the two findFirst rows; both searches fail, and its content is not
  // looked at.
  FindRecord record;
  struct Case {
    const char* what;
    DosError expected;
    DosError got;
  };
  // The calls run while this list is built, from top to bottom, on one shared drive. Each is
  // expected to fail and so to change nothing: the later rows need A.TXT and SUB still in place,
  // for example "create new over existing" after the two renames. In the last row eight
  // directories of eight letters with their separators take 72 characters and I.TXT makes 77,
  // before the drive is added.
  std::vector<Case> cases = {
      {"open missing file", 2, this->dos().open(this->path("NONE.TXT"), OpenAccess::read_only).error},
      {"open in missing directory", 3, this->dos().open(this->path("NODIR\\A.TXT"), OpenAccess::read_only).error},
      {"open a directory", 5, this->dos().open(this->path("SUB"), OpenAccess::read_only).error},
      {"unmapped drive", 15, this->dos().open("Q:\\A.TXT", OpenAccess::read_only).error},
      {"delete missing", 2, this->dos().deleteFile(this->path("NONE.TXT"))},
      {"make existing directory", 5, this->dos().makeDirectory(this->path("SUB"))},
      {"make directory in missing", 3, this->dos().makeDirectory(this->path("NODIR\\X"))},
      {"change to missing", 3, this->dos().changeDirectory(this->path("NODIR"))},
      {"rename across drives", 17, this->dos().rename(this->path("A.TXT"), this->machine.otherDrive() + "A.TXT")},
      {"rename onto existing", 5, this->dos().rename(this->path("A.TXT"), this->path("SUB"))},
      {"search without match", 18, this->dos().findFirst(this->path("*.XYZ"), 0x37, record)},
      {"search in missing directory", 3, this->dos().findFirst(this->path("NODIR\\*.*"), 0x37, record)},
      {"create new over existing", 80, this->dos().createNew(this->path("A.TXT"), 0).error},
      {"path beyond DOS limits", 3,
       this->dos().open(this->path("AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\I.TXT"),
                        OpenAccess::read_only)
           .error},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TYPED_TEST(DosMachine, RemovingANonEmptyDirectoryIsRefusedAndTheCurrentOneToo) {
  this->machine.addFile("SUB\\A.TXT", "a");
  // A directory with a file in it answers access_denied; the file goes next, so that being current
  // is the sole reason left for the refusal below.
  EXPECT_EQ(this->dos().removeDirectory(this->path("SUB")), dos_error::access_denied);
  ASSERT_EQ(this->dos().deleteFile(this->path("SUB\\A.TXT")), dos_error::none);
  ASSERT_EQ(this->dos().changeDirectory(this->path("SUB")), dos_error::none);
  EXPECT_EQ(this->dos().removeDirectory(this->path("SUB")), dos_error::remove_current_directory);
  // path() without an argument is the root of the drive. Once the drive has left SUB, the same
  // call that was refused succeeds.
  ASSERT_EQ(this->dos().changeDirectory(this->path()), dos_error::none);
  EXPECT_EQ(this->dos().removeDirectory(this->path("SUB")), dos_error::none);
}

TYPED_TEST(DosMachine, CurrentDirectoryResolvesRelativePathsAndDotDot) {
  // Neither directory is added beforehand, so addFile has to create the parents of the file as
  // well.
  this->machine.addFile("DOCS\\LETTERS\\A.TXT", "a");
  ASSERT_EQ(this->dos().changeDirectory(this->path("DOCS\\LETTERS")), dos_error::none);
  // This service counts drives from 1: C: gives 'C' - 'A' + 1 = 3. The volume label calls further
  // down count from 0.
  auto drive = static_cast<std::uint8_t>(this->path()[0] - 'A' + 1);
  EXPECT_EQ(this->dos().getCurrentDirectory(drive).value, "DOCS\\LETTERS");
  // The first two characters of path() are the letter and the colon. Without a backslash after
  // them the name is relative to the current directory of that drive, here DOCS\LETTERS.
  EXPECT_EQ(readFile(this->dos(), std::string(this->path().substr(0, 2)) + "A.TXT").value, "a");
  // From DOCS\LETTERS the ".." goes up to DOCS, X is added, "." drops out and Y.TXT follows.
  // Neither X nor Y.TXT exists, so the path must be resolved without looking for them.
  EXPECT_EQ(this->dos().canonicalPath(std::string(this->path().substr(0, 2)) + "..\\X\\.\\Y.TXT").value,
            this->path("DOCS\\X\\Y.TXT"));
  EXPECT_EQ(this->dos().changeDirectory(std::string(this->path().substr(0, 2)) + ".."), dos_error::none);
  EXPECT_EQ(this->dos().getCurrentDirectory(drive).value, "DOCS");
}

TYPED_TEST(DosMachine, RenameMovesWithinTheDrive) {
  this->machine.addFile("A.TXT", "content");
  this->machine.addDirectory("SUB");
  // The target differs in both directory and name, so one call moves and renames; the checks below
  // want the content under the new path and nothing under the old one.
  ASSERT_EQ(this->dos().rename(this->path("A.TXT"), this->path("SUB\\B.TXT")), dos_error::none);
  EXPECT_EQ(readFile(this->dos(), this->path("SUB\\B.TXT")).value, "content");
  EXPECT_EQ(this->dos().open(this->path("A.TXT"), OpenAccess::read_only).error, dos_error::file_not_found);
}

TYPED_TEST(DosMachine, AttributesAreKeptAndSelectWhatASearchReturns) {
  this->machine.addFile("PLAIN.TXT", "p");
  this->machine.addFile("SECRET.TXT", "s");
  this->machine.addDirectory("SUB");
  ASSERT_EQ(this->dos().setAttributes(this->path("SECRET.TXT"), attribute::hidden | attribute::archive), 0);
  EXPECT_EQ(this->dos().getAttributes(this->path("SECRET.TXT")).value, attribute::hidden | attribute::archive);
  // A search with attribute 0 returns plain files; the hidden file and the directory are left out.
  EXPECT_EQ(findNames(this->dos(), this->path("*.*"), 0), std::vector<std::string>{"PLAIN.TXT"});
  // With 0x37 the hidden file and the directory join the plain one. The names are sorted because
  // the order in which a search returns them is not part of what is tested.
  auto all = findNames(this->dos(), this->path("*.*"), 0x37);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"PLAIN.TXT", "SECRET.TXT", "SUB"}));
  ASSERT_EQ(this->dos().setAttributes(this->path("PLAIN.TXT"), attribute::read_only), 0);
  // Just the read-only bit is compared, so a machine may report other bits beside it.
  EXPECT_EQ(this->dos().getAttributes(this->path("PLAIN.TXT")).value & attribute::read_only, attribute::read_only);
  // Read-only refuses both opening for writing and deletion.
  EXPECT_EQ(this->dos().open(this->path("PLAIN.TXT"), OpenAccess::read_write).error, dos_error::access_denied);
  EXPECT_EQ(this->dos().deleteFile(this->path("PLAIN.TXT")), dos_error::access_denied);
}

// The five names differ in length of name and extension, to show how a mask treats missing
// characters. "?.*" takes one-letter names, so README stays out. "*" has no extension and finds
// just README, which has none either. "*.TX?" also takes ABC.TX, since a question mark at the end
// matches a missing character.
TYPED_TEST(DosMachine, SearchMasksFollowDosPatternRules) {
  for (const char* name : {"A.TXT", "AB.TXT", "B.DOC", "README", "ABC.TX"}) this->machine.addFile(name, "x");
  struct Case {
    const char* mask;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{{"A*.TXT", {"A.TXT", "AB.TXT"}},
                                         {"?.*", {"A.TXT", "B.DOC"}},
                                         {"*", {"README"}},
                                         {"*.TX?", {"A.TXT", "AB.TXT", "ABC.TX"}},
                                         {"README", {"README"}}}) {
    auto names = findNames(this->dos(), this->path(c.mask), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.mask;
  }
}

TYPED_TEST(DosMachine, FileDateAndTimeSetThroughTheHandleStick) {
  this->machine.addFile("A.TXT", "a");
  auto handle = this->dos().open(this->path("A.TXT"), OpenAccess::read_write_deny_none);
  ASSERT_TRUE(handle.ok());
  // DOS packs the time as hour, minute and seconds halved: 13:45:20 is 13 << 11 | 45 << 5 | 10 =
  // 0x6DAA. The date is years since 1980, month and day: 29 February 1996 is 16 << 9 | 2 << 5 | 29
  // = 0x205D. Odd seconds cannot be stored.
  OsServices::FileTime stamp{static_cast<std::uint16_t>(13 << 11 | 45 << 5 | 10),
                             static_cast<std::uint16_t>((1996 - 1980) << 9 | 2 << 5 | 29)};
  EXPECT_EQ(this->dos().setFileTime(handle.value, stamp), 0);
  // The stamp is compared after the close, so closing the handle must not put the current time in
  // its place.
  EXPECT_EQ(this->dos().close(handle.value), 0);
  auto found = findAll(this->dos(), this->path("A.TXT"), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].date, stamp.date);
  EXPECT_EQ(found[0].time, stamp.time);
}

TYPED_TEST(DosMachine, QuickDeletionRemovesMatchingFilesButNotReadOnlyOnes) {
  for (const char* name : {"A.BAK", "B.BAK", "KEEP.TXT", "LOCKED.BAK"}) this->machine.addFile(name, "x");
  ASSERT_EQ(this->dos().setAttributes(this->path("LOCKED.BAK"), attribute::read_only), 0);
  // parseFileName gets a bare mask with no directory, so the deletion works in the current
  // directory of the drive; this makes that the root, where the files are.
  ASSERT_EQ(this->dos().changeDirectory(this->path()), 0);
  auto drive = static_cast<std::uint8_t>(this->path()[0] - 'A' + 1);
  EXPECT_EQ(this->dos().deleteMatching(drive, parseFileName("*.BAK"), 0x26), dos_error::none);
  // LOCKED.BAK appears although the search attribute is 0: the read-only bit does not hide a file
  // from a search.
  auto names = findNames(this->dos(), this->path("*.*"), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KEEP.TXT", "LOCKED.BAK"}));
  // LOCKED.BAK still matches the mask but may not be deleted. A call that deletes nothing reports
  // file_not_found, whereas the first call succeeded despite skipping that file.
  EXPECT_EQ(this->dos().deleteMatching(drive, parseFileName("*.BAK"), 0x26), dos_error::file_not_found);
}

TYPED_TEST(DosMachine, DeletingTheMatchingFilesOfADirectoryKeepsReadOnlyFilesDirectoriesAndWhatTheMaskRefuses) {
  struct Case {
    const char* what;
    const char* mask;
    std::uint8_t attributes;
    // How many files the call must report as deleted; left holds the sorted names that must remain
    // in SUB.
    std::size_t deleted;
    std::vector<std::string> left;
  };
  // The attributes say which special files may go along with the plain ones. For *.BAK with hidden
  // and system that is PLAIN, HIDDEN and SYSTEM, so 3; with hidden alone 2; with neither 1.
  // LOCKED.BAK and the directory DIR.BAK match the mask as well but stay in every row.
  const std::vector<Case> cases = {
      {"hidden and system allowed", "SUB\\*.BAK", attribute::hidden | attribute::system, 3,
       {"DIR.BAK", "KEEP.TXT", "LOCKED.BAK"}},
      {"hidden allowed", "SUB\\*.BAK", attribute::hidden, 2, {"DIR.BAK", "KEEP.TXT", "LOCKED.BAK", "SYSTEM.BAK"}},
      {"neither", "SUB\\*.BAK", 0, 1, {"DIR.BAK", "HIDDEN.BAK", "KEEP.TXT", "LOCKED.BAK", "SYSTEM.BAK"}},
      {"one name", "SUB\\PLAIN.BAK", attribute::hidden | attribute::system, 1,
       {"DIR.BAK", "HIDDEN.BAK", "KEEP.TXT", "LOCKED.BAK", "SYSTEM.BAK"}},
      {"nothing matches", "SUB\\*.XYZ", attribute::hidden | attribute::system, 0,
       {"DIR.BAK", "HIDDEN.BAK", "KEEP.TXT", "LOCKED.BAK", "PLAIN.BAK", "SYSTEM.BAK"}},
  };
  // Each case builds SUB anew and takes it down at the end, so that no case sees what another
  // left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    this->machine.addDirectory("SUB");
    for (const char* name : {"PLAIN.BAK", "HIDDEN.BAK", "SYSTEM.BAK", "LOCKED.BAK", "KEEP.TXT"})
      this->machine.addFile(std::string("SUB\\") + name, "x");
    this->machine.addDirectory("SUB\\DIR.BAK");
    ASSERT_EQ(this->dos().setAttributes(this->path("SUB\\HIDDEN.BAK"), attribute::hidden), 0);
    ASSERT_EQ(this->dos().setAttributes(this->path("SUB\\SYSTEM.BAK"), attribute::system), 0);
    ASSERT_EQ(this->dos().setAttributes(this->path("SUB\\LOCKED.BAK"), attribute::read_only), 0);
    auto deleted = this->dos().deleteMatchingFiles(this->path(c.mask), c.attributes);
    // Success is required for the row that matches nothing too: here that is a count of 0, unlike
    // deleteMatching above, which answers file_not_found.
    ASSERT_EQ(deleted.error, dos_error::none);
    EXPECT_EQ(deleted.value, c.deleted);
    auto names = findNames(this->dos(), this->path("SUB\\*.*"), 0x37);
    std::sort(names.begin(), names.end());
    // Drops the "." and ".." entries that the listing of a subdirectory can contain; the expected
    // lists do not name them.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }),
                names.end());
    EXPECT_EQ(names, c.left);
    // LOCKED.BAK survives every case and could not be deleted below while it is read-only.
    ASSERT_EQ(this->dos().setAttributes(this->path("SUB\\LOCKED.BAK"), 0), 0);
    for (const auto& name : names) {
      // A directory is no target for deleteFile; it is removed after the loop, and before SUB,
      // which must be empty by then.
      if (name == "DIR.BAK") continue;
      ASSERT_EQ(this->dos().deleteFile(this->path("SUB\\" + name)), 0);
    }
    ASSERT_EQ(this->dos().removeDirectory(this->path("SUB\\DIR.BAK")), 0);
    ASSERT_EQ(this->dos().removeDirectory(this->path("SUB")), 0);
  }
  EXPECT_EQ(this->dos().deleteMatchingFiles(this->path("NODIR\\*.*"), 0x06).error, dos_error::path_not_found);
}

TYPED_TEST(DosMachine, VolumeLabelIsFoundWithTheLabelAttributeOnly) {
  // Counted from 0 here, so C: is 2.
  auto drive = static_cast<DriveNumber>(this->path()[0] - 'A');
  ASSERT_EQ(this->dos().setVolumeLabel(drive, "ABCDEFGHIJK"), dos_error::none);
  EXPECT_EQ(this->dos().getVolumeLabel(drive).value, "ABCDEFGHIJK");
  // A search shows the 11 characters of the label like a file name, 8 before the dot and 3 after
  // it.
  EXPECT_EQ(findNames(this->dos(), this->path("*.*"), attribute::volume_label),
            std::vector<std::string>{"ABCDEFGH.IJK"});
  EXPECT_TRUE(findNames(this->dos(), this->path("*.*"), 0x37).empty());
  EXPECT_EQ(this->dos().deleteVolumeLabel(drive), dos_error::none);
  EXPECT_EQ(this->dos().getVolumeLabel(drive).value, "");
  // 12 characters, one more than a label can hold.
  EXPECT_EQ(this->dos().setVolumeLabel(drive, "TWELVE CHARS"), dos_error::path_not_found);
}

TYPED_TEST(DosMachine, DeviceNamesAreDevicesInEveryDirectory) {
  this->machine.addDirectory("SUB");
  // The name before the dot decides: NUL.TXT in SUB opens the device, not a new file.
  auto nul = this->dos().open(this->path("SUB\\NUL.TXT"), OpenAccess::write_only);
  ASSERT_TRUE(nul.ok());
  // Bit 7 of the device information tells a character device from a file.
  EXPECT_EQ(this->dos().deviceInformation(nul.value).value & 0x80, 0x80);
  std::vector<std::uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(this->dos().write(nul.value, bytes).value, 3u);
  EXPECT_EQ(this->dos().close(nul.value), 0);
  auto printer = this->dos().open(this->path("PRN"), OpenAccess::write_only);
  ASSERT_TRUE(printer.ok());
  EXPECT_EQ(this->dos().write(printer.value, bytes).error, dos_error::critical_error_failed);
  // Exactly one entry: the write to PRN raised one critical error and the calls on NUL raised
  // none.
  ASSERT_EQ(this->critical.seen.size(), 1u);
  EXPECT_TRUE(this->critical.seen[0].character_device);
  // The device name is padded with blanks to 8 characters, so the length is given instead of
  // relying on a terminator.
  EXPECT_EQ(std::string(this->critical.seen[0].device_name.data(), 8), "PRN     ");
  EXPECT_EQ(this->critical.seen[0].error_code, critical_code::not_ready);
  this->dos().close(printer.value);
}

TYPED_TEST(DosMachine, SeveralSearchesRunAtOnce) {
  for (const char* name : {"A\\1", "A\\2", "B\\3", "B\\4"}) this->machine.addFile(name, "x");
  // Each search keeps its position in its own record, so starting the second one must not disturb
  // the first.
  FindRecord outer, inner;
  ASSERT_EQ(this->dos().findFirst(this->path("A\\*.*"), 0, outer), 0);
  ASSERT_EQ(this->dos().findFirst(this->path("B\\*.*"), 0, inner), 0);
  // findFirst has already delivered a name, and findNext writes over the record, so the first
  // names are taken before the loops.
  std::vector<std::string> a{outer.name.data()}, b{inner.name.data()};
  while (this->dos().findNext(outer) == 0) a.emplace_back(outer.name.data());
  while (this->dos().findNext(inner) == 0) b.emplace_back(inner.name.data());
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(b, (std::vector<std::string>{"3", "4"}));
}

TYPED_TEST(DosMachine, HandlesRunOutAtTwenty) {
  this->machine.addFile("A.TXT", "a");
  std::vector<FileHandle> open;
  DosError error = 0;
  // Stops at the first failure, which keeps its error code for the check below. The bound of 30
  // ends the loop even if no limit is ever reached.
  for (int i = 0; i < 30 && error == 0; ++i) {
    auto handle = this->dos().open(this->path("A.TXT"), OpenAccess::read_only);
    error = handle.error;
    if (handle.ok()) open.push_back(handle.value);
  }
  EXPECT_EQ(error, dos_error::too_many_open_files);
  EXPECT_EQ(open.size(), 15u);  // handles 5-19; 0-4 are the standard devices
  for (FileHandle h : open) this->dos().close(h);
}

}  // namespace
}  // namespace dk

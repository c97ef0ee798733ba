// Disk images as drive letters, checked against tools made independently
// of DK: images made by mkfs.fat, filled by mcopy, checked by fsck.fat -n,
// listed by mdir and labelled as fatlabel reads them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "disk_image_fixture.h"

// Every write made to one file while a test records them, in order. The
// image as it was plus the first k of them is the image the program leaves
// when it is ended right after its k-th write.
namespace {
struct WriteLog {
  bool recording = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::pair<off_t, std::string>> writes;
};
WriteLog& writeLog() {
  static WriteLog log;
  return log;
}
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  using Real = ssize_t (*)(int, const void*, size_t, off_t);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite"));
  const ssize_t put = real(fd, buffer, count, offset);
  WriteLog& log = writeLog();
  struct stat info {};
  if (put > 0 && log.recording && ::fstat(fd, &info) == 0 && info.st_dev == log.device && info.st_ino == log.inode)
    log.writes.emplace_back(offset, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(put)));
  return put;
}

// A write of several pieces is logged as its pieces one after the other: a
// program ended in its middle leaves a first part of it.
extern "C" ssize_t pwritev(int fd, const struct iovec* pieces, int count, off_t offset) {
  using Real = ssize_t (*)(int, const struct iovec*, int, off_t);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwritev"));
  const ssize_t put = real(fd, pieces, count, offset);
  WriteLog& log = writeLog();
  struct stat info {};
  if (put > 0 && log.recording && ::fstat(fd, &info) == 0 && info.st_dev == log.device && info.st_ino == log.inode) {
    std::size_t left = static_cast<std::size_t>(put);
    for (int i = 0; i < count && left > 0; ++i) {
      const std::size_t piece = std::min(left, pieces[i].iov_len);
      log.writes.emplace_back(offset, std::string(static_cast<const char*>(pieces[i].iov_base), piece));
      offset += static_cast<off_t>(piece);
      left -= piece;
    }
  }
  return put;
}

namespace dk::testing {
namespace {

TEST_F(DiskImage, FilesMcopyPutInAreReadByteForByte) {
  makeImage(false, "FLOPPY");
  const std::string big = randomBytes(70000, 1);
  work.write("big.bin", big);
  work.write("small.txt", "hello\r\n");
  mcopyIn(work / "big.bin", "BIG.BIN");
  mcopyIn(work / "small.txt", "SMALL.TXT");
  ASSERT_EQ(mtools("mmd -i " + quoted(image()) + " ::SUB").status, 0);
  mcopyIn(work / "small.txt", "SUB/INNER.TXT");
  mount();

  EXPECT_EQ(readFile(*os, "A:\\BIG.BIN").value, big);
  EXPECT_EQ(readFile(*os, "A:\\SMALL.TXT").value, "hello\r\n");
  EXPECT_EQ(readFile(*os, "A:\\SUB\\INNER.TXT").value, "hello\r\n");
  EXPECT_EQ(findNames(*os, "A:\\*.*"), (std::vector<std::string>{"BIG.BIN", "SMALL.TXT", "SUB"}));
  EXPECT_EQ(findNames(*os, "A:\\SUB\\*.*"), (std::vector<std::string>{".", "..", "INNER.TXT"}));
  auto records = findAll(*os, "A:\\BIG.BIN", 0x37);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::uint32_t{records[0].size}, 70000u);  // a copy: the record is packed
  EXPECT_EQ(os->getVolumeLabel(0).value, "FLOPPY");
  auto space = os->freeSpace(0);
  ASSERT_TRUE(space.ok());
  EXPECT_EQ(space.value.bytes_per_sector, 512);
  EXPECT_EQ(space.value.total_clusters, 2847u);
  EXPECT_TRUE(critical.seen.empty());
}

TEST_F(DiskImage, LongNamesAreSkippedAndTheirShortNameUsed) {
  makeImage();
  work.write("x", "long");
  ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mcopy -i " + quoted(image()) + " " + quoted(work / "x") +
                " '::A rather long name.text'")
                .status,
            0);
  mount();
  auto names = findNames(*os, "A:\\*.*");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(readFile(*os, "A:\\" + names[0]).value, "long");
}

TEST_F(DiskImage, APartitionOfAnMbrDiskIsTheDrive) {
  // A 40 MB disk: an MBR whose second entry is a FAT16 partition at sector 2048.
  {
    std::ofstream disk(image(), std::ios::binary);
    std::string mbr(512, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) mbr[at + i] = static_cast<char>(v >> (8 * i));
    };
    mbr[446 + 16 + 4] = 0x06;
    put32(446 + 16 + 8, 2048);
    put32(446 + 16 + 12, 40 * 2048 - 2048);
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    disk << mbr;
    disk.seekp(40 * 1024 * 1024 - 1);
    disk.put('\0');
  }
  ASSERT_EQ(run("mkfs.fat -F 16 --offset 2048 -n HARDDISK " + quoted(image()) + " " + std::to_string(39 * 1024)).status, 0);
  work.write("a.txt", "on the partition");
  ASSERT_EQ(mtools("mcopy -i " + quoted(image() + "@@1M") + " " + quoted(work / "a.txt") + " ::A.TXT").status, 0);
  for (int partition : {0, 2}) {
    mount(partition);
    EXPECT_EQ(readFile(*os, "A:\\A.TXT").value, "on the partition") << partition;
    EXPECT_EQ(os->getVolumeLabel(0).value, "HARDDISK");
  }
  mount(1);  // an empty entry
  EXPECT_EQ(os->freeSpace(0).error, dos_error::critical_error_failed);
  ASSERT_FALSE(critical.seen.empty());
  EXPECT_EQ(critical.seen.back().error_code, critical_code::not_ready);
}

// A partition that starts at sector 63 of the disk, with 4,096-byte
// sectors: its sectors do not line up with the disk's 4 KB blocks, and
// what DK writes there stays inside the structures it belongs to.
TEST_F(DiskImage, AVolumeWithLargeSectorsAtAnOddOffsetIsWrittenSoundly) {
  const std::string volume = work / "volume.img";
  ASSERT_EQ(run("mkfs.fat -C -S 4096 -s 1 -F 16 " + quoted(volume) + " 30000").status, 0);
  {
    std::string mbr(512, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) mbr[at + i] = static_cast<char>(v >> (8 * i));
    };
    mbr[446 + 4] = 0x06;
    put32(446 + 8, 63);
    put32(446 + 12, 30000 * 2);
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    std::ofstream disk(image(), std::ios::binary);
    disk << mbr << std::string(63 * 512 - 512, '\0') << fileBytes(volume);
  }
  mount();
  ASSERT_EQ(os->makeDirectory("A:\\DOCS"), dos_error::none);
  for (int i = 0; i < 150; ++i)  // DOCS grows past its first cluster (128 entries)
    ASSERT_EQ(writeFile(*os, "A:\\DOCS\\F" + std::to_string(i) + ".TXT", randomBytes(100 + i * 61, 10)),
              dos_error::none);
  ASSERT_EQ(writeFile(*os, "A:\\TOP.BIN", randomBytes(20000, 11)), dos_error::none);
  ASSERT_EQ(os->deleteFile("A:\\DOCS\\F7.TXT"), dos_error::none);
  ASSERT_EQ(os->setVolumeLabel(0, "ODD"), dos_error::none);
  EXPECT_TRUE(critical.seen.empty());
  os.reset();

  const std::string disk = fileBytes(image());
  std::ofstream(volume, std::ios::binary | std::ios::trunc) << disk.substr(63 * 512);
  const Ran fsck = run("fsck.fat -n " + quoted(volume));
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  const std::string listing = mtools("mdir -i " + quoted(volume) + " ::DOCS").output;
  EXPECT_NE(listing.find("F149     TXT      9189"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("F7       TXT"), std::string::npos) << listing;
  ASSERT_EQ(mtools("mcopy -n -i " + quoted(volume) + " ::DOCS/F99.TXT " + quoted(work / "out.txt")).status, 0);
  EXPECT_EQ(fileBytes(work / "out.txt"), randomBytes(100 + 99 * 61, 10));
}

TEST_F(DiskImage, WhatDkWritesFsckFindsCleanAndMdirLists) {
  for (bool fat16 : {false, true}) {
    SCOPED_TRACE(fat16 ? "FAT16" : "FAT12");
    makeImage(fat16);
    mount();
    const std::string big = randomBytes(fat16 ? 300000 : 100000, 2);
    ASSERT_EQ(os->makeDirectory("A:\\DOCS"), dos_error::none);
    ASSERT_EQ(os->makeDirectory("A:\\DOCS\\DEEP"), dos_error::none);
    ASSERT_EQ(writeFile(*os, "A:\\DOCS\\BIG.BIN", big), dos_error::none);
    // Enough files to grow DOCS past its first cluster.
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(writeFile(*os, "A:\\DOCS\\F" + std::to_string(i) + ".TXT", "file " + std::to_string(i)), dos_error::none);
    ASSERT_EQ(writeFile(*os, "A:\\README.TXT", "read me"), dos_error::none);
    ASSERT_EQ(os->setAttributes("A:\\README.TXT", 0x01 | 0x20), dos_error::none);
    ASSERT_EQ(os->rename("A:\\DOCS\\F1.TXT", "A:\\DOCS\\DEEP\\MOVED.TXT"), dos_error::none);
    ASSERT_EQ(os->rename("A:\\DOCS\\DEEP", "A:\\DEEPER"), dos_error::none);
    ASSERT_EQ(os->deleteFile("A:\\DOCS\\F2.TXT"), dos_error::none);
    ASSERT_EQ(writeFile(*os, "A:\\DOCS\\REUSED.TXT", "in the deleted slot"), dos_error::none);
    // Truncating an existing file and writing it shorter.
    ASSERT_EQ(writeFile(*os, "A:\\DOCS\\F3.TXT", ""), dos_error::none);
    ASSERT_EQ(os->setVolumeLabel(0, "MY DISK"), dos_error::none);
    auto handle = os->open("A:\\DOCS\\F4.TXT", OpenAccess::read_write);
    ASSERT_TRUE(handle.ok());
    ASSERT_EQ(os->setFileTime(handle.value, {0x6000, 0x5A21}), dos_error::none);  // 1 Jan 2025 12:00:00
    ASSERT_EQ(os->close(handle.value), dos_error::none);
    EXPECT_TRUE(critical.seen.empty());
    os.reset();

    expectClean();
    const std::string listing = mtools("mdir -/ -a -i " + quoted(image()) + " ::").output;
    for (const char* expected : {"README   TXT         7", "BIG      BIN    " , "MOVED    TXT         6",
                                 "REUSED   TXT        19", "F3       TXT         0", "2025-01-01  12:00",
                                 "Volume in drive : is MY DISK"})
      EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
    EXPECT_EQ(listing.find("F2       TXT"), std::string::npos);
    EXPECT_EQ(listing.find("F1       TXT"), std::string::npos);
    EXPECT_NE(listing.find(std::to_string(big.size())), std::string::npos);
    ASSERT_EQ(mtools("mcopy -n -i " + quoted(image()) + " ::DOCS/BIG.BIN " + quoted(work / "out.bin")).status, 0);
    EXPECT_EQ(fileBytes(work / "out.bin"), big);
    EXPECT_NE(mtools("mattrib -i " + quoted(image()) + " ::README.TXT").output.find("R"), std::string::npos);
    EXPECT_NE(run("fatlabel " + quoted(image())).output.find("MY DISK"), std::string::npos);
    ::unlink(image().c_str());
  }
}

TEST_F(DiskImage, AFullFloppyIsAShortWriteAndStaysClean) {
  makeImage();
  mount();
  const std::string huge = randomBytes(1600 * 1024, 3);
  auto handle = os->create("A:\\HUGE.BIN", 0);
  ASSERT_TRUE(handle.ok());
  std::vector<std::uint8_t> bytes(huge.begin(), huge.end());
  auto wrote = os->write(handle.value, bytes);
  ASSERT_TRUE(wrote.ok());
  EXPECT_LT(wrote.value, bytes.size());
  EXPECT_GT(wrote.value, 1400u * 1024);
  EXPECT_EQ(os->freeSpace(0).value.free_clusters, 0u);
  ASSERT_EQ(os->close(handle.value), dos_error::none);
  os.reset();
  expectClean();
}

TEST_F(DiskImage, DeletingATreeFreesExactlyItsClusters) {
  makeImage();
  mount();
  const std::uint32_t before = os->freeSpace(0).value.free_clusters;
  ASSERT_EQ(os->makeDirectory("A:\\TREE"), dos_error::none);
  ASSERT_EQ(os->makeDirectory("A:\\TREE\\SUB"), dos_error::none);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(writeFile(*os, "A:\\TREE\\SUB\\F" + std::to_string(i), randomBytes(1000 + i * 300, 4)), dos_error::none);
  EXPECT_LT(os->freeSpace(0).value.free_clusters, before);
  EXPECT_EQ(os->removeDirectory("A:\\TREE\\SUB"), dos_error::access_denied);  // not empty
  for (int i = 0; i < 30; ++i) ASSERT_EQ(os->deleteFile("A:\\TREE\\SUB\\F" + std::to_string(i)), dos_error::none);
  ASSERT_EQ(os->removeDirectory("A:\\TREE\\SUB"), dos_error::none);
  ASSERT_EQ(os->removeDirectory("A:\\TREE"), dos_error::none);
  EXPECT_EQ(os->freeSpace(0).value.free_clusters, before);
  os.reset();
  expectClean();
}

// A closed file is in the image at once, for another program to see while
// DK goes on: one written, and one created and closed empty.
// The listings DK keeps follow its own changes: after each step, what DK
// lists is what a reading of the image afresh lists, in the same order.
TEST_F(DiskImage, KeptListingsFollowEveryChangeAsAFreshReadingShowsIt) {
  makeImage();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    work.write(name, std::string(700, name[0]));
    mcopyIn(work / name, std::string(1, static_cast<char>(name[0] - 'a' + 'A')) + ".TXT");
  }
  ASSERT_EQ(mtools("mmd -i " + quoted(image()) + " ::SUB").status, 0);
  // An end mark in B.TXT's slot: C.TXT and SUB after it are not listed
  // until a new entry is written over the end mark.
  std::string bytes = fileBytes(image());
  const std::size_t b = bytes.find("B       TXT", 19 * 512);
  ASSERT_LT(b, std::size_t{33 * 512});
  bytes[b] = '\0';
  std::ofstream(image(), std::ios::binary | std::ios::trunc) << bytes;
  mount();
  auto fresh = [&](const std::string& mask) {
    HostSettings settings = HostMachine::settings(host, config);
    DriveMapping a;
    a.image_path = image();
    settings.drives.set(0, a);
    HostOs other(std::move(settings));
    return findNames(other, mask);
  };
  auto same = [&](const std::string& step) {
    for (const std::string mask : {"A:\\*.*", "A:\\SUB\\*.*", "A:\\NEXT\\*.*"})
      EXPECT_EQ(findNames(*os, mask), fresh(mask)) << step << ": " << mask;
  };
  EXPECT_EQ(findNames(*os, "A:\\*.*"), std::vector<std::string>{"A.TXT"});
  ASSERT_EQ(writeFile(*os, "A:\\NEW.TXT", "over the end mark"), dos_error::none);
  EXPECT_EQ(findNames(*os, "A:\\*.*"), (std::vector<std::string>{"A.TXT", "NEW.TXT", "C.TXT", "SUB"}));
  same("over the end mark");
  ASSERT_EQ(os->deleteFile("A:\\A.TXT"), dos_error::none);
  same("deleted");
  ASSERT_EQ(writeFile(*os, "A:\\D.TXT", "in the deleted slot"), dos_error::none);
  EXPECT_EQ(findNames(*os, "A:\\*.*").front(), "D.TXT");
  same("the deleted slot used again");
  // SUB grows over several clusters (16 entries each), loses entries in
  // the middle and gets new ones in their slots.
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(writeFile(*os, "A:\\SUB\\F" + std::to_string(i) + ".TXT", "f"), dos_error::none);
  same("grown");
  for (int i : {3, 4, 17, 30})
    ASSERT_EQ(os->deleteFile("A:\\SUB\\F" + std::to_string(i) + ".TXT"), dos_error::none);
  same("holes");
  ASSERT_EQ(os->rename("A:\\SUB\\F5.TXT", "A:\\SUB\\FIVE.TXT"), dos_error::none);
  ASSERT_EQ(os->rename("A:\\SUB\\F6.TXT", "A:\\SIX.TXT"), dos_error::none);
  ASSERT_EQ(os->rename("A:\\C.TXT", "A:\\SUB\\C.TXT"), dos_error::none);
  same("renamed and moved");
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(writeFile(*os, "A:\\SUB\\G" + std::to_string(i) + ".TXT", "g"), dos_error::none);
  same("holes filled");
  // A directory removed and one made in its cluster.
  ASSERT_EQ(os->makeDirectory("A:\\GONE"), dos_error::none);
  ASSERT_EQ(writeFile(*os, "A:\\GONE\\X.TXT", "x"), dos_error::none);
  ASSERT_EQ(findNames(*os, "A:\\GONE\\*.*").size(), 3u);
  ASSERT_EQ(os->deleteFile("A:\\GONE\\X.TXT"), dos_error::none);
  ASSERT_EQ(os->removeDirectory("A:\\GONE"), dos_error::none);
  ASSERT_EQ(os->makeDirectory("A:\\NEXT"), dos_error::none);
  ASSERT_EQ(writeFile(*os, "A:\\NEXT\\Y.TXT", "y"), dos_error::none);
  EXPECT_EQ(findNames(*os, "A:\\NEXT\\*.*"), (std::vector<std::string>{".", "..", "Y.TXT"}));
  same("made again");
  // More directories than listings are kept.
  for (int i = 0; i < 70; ++i) {
    const std::string directory = "A:\\D" + std::to_string(i);
    ASSERT_EQ(os->makeDirectory(directory), dos_error::none);
    ASSERT_EQ(writeFile(*os, directory + "\\IN.TXT", "in"), dos_error::none);
  }
  ASSERT_EQ(writeFile(*os, "A:\\D0\\MORE.TXT", "more"), dos_error::none);
  ASSERT_EQ(os->deleteFile("A:\\D69\\IN.TXT"), dos_error::none);
  for (const std::string mask : {"A:\\*.*", "A:\\D0\\*.*", "A:\\D69\\*.*"})
    EXPECT_EQ(findNames(*os, mask), fresh(mask)) << mask;
  EXPECT_TRUE(critical.seen.empty());
}

TEST_F(DiskImage, AClosedFileIsInTheImageAtOnce) {
  makeImage();
  mount();
  ASSERT_EQ(writeFile(*os, "A:\\FULL.TXT", "written"), dos_error::none);
  auto handle = os->create("A:\\EMPTY.TXT", 0);
  ASSERT_TRUE(handle.ok());
  ASSERT_EQ(os->close(handle.value), dos_error::none);
  expectClean();
  const std::string listing = mtools("mdir -i " + quoted(image()) + " ::").output;
  EXPECT_NE(listing.find("FULL     TXT         7"), std::string::npos) << listing;
  EXPECT_NE(listing.find("EMPTY    TXT         0"), std::string::npos) << listing;
}

TEST_F(DiskImage, AnImageChangedByAnotherProgramIsReadAgain) {
  makeImage();
  mount();
  EXPECT_TRUE(findNames(*os, "A:\\*.*").empty());
  work.write("new.txt", "from outside");
  mcopyIn(work / "new.txt", "NEW.TXT");
  EXPECT_EQ(readFile(*os, "A:\\NEW.TXT").value, "from outside");
}

TEST_F(DiskImage, AReadOnlyImageFileIsWriteProtected) {
  makeImage();
  work.write("a.txt", "keep");
  mcopyIn(work / "a.txt", "A.TXT");
  ASSERT_EQ(::chmod(image().c_str(), 0444), 0);
  const std::string before = fileBytes(image());
  // A user who may write read-only files sees the image on a read-only
  // mount of its directory, in a mount namespace of a child's own.
  const bool privileged = [&] {
    int fd = ::open(image().c_str(), O_RDWR);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (privileged) {
      const char* dir = work.path().c_str();
      if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(dir, dir, nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        ::_exit(77);
    }
    mount();
    if (readFile(*os, "A:\\A.TXT").value != "keep") ::_exit(1);
    if (writeFile(*os, "A:\\B.TXT", "x") != dos_error::critical_error_failed) ::_exit(2);
    if (critical.seen.empty() || critical.seen.back().error_code != critical_code::write_protected) ::_exit(3);
    if (os->setVolumeLabel(0, "NEW") == dos_error::none) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
  EXPECT_EQ(fileBytes(image()), before);
}

// What fsck.fat -n may say of an image DK was ended in the middle of
// writing: tables that differ (the first one used) and clusters no file
// holds. Every other line is a fault.
std::string faultsOf(const std::string& fsckOutput) {
  std::istringstream lines(fsckOutput);
  std::string faults;
  for (std::string line; std::getline(lines, line);) {
    const bool allowed = line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                         line == "FATs differ but appear to be intact." || line == "  Using first FAT." ||
                         (line.rfind("Reclaimed ", 0) == 0 && line.find(" unused cluster") != std::string::npos) ||
                         line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos ||
                         // A new label's copy in the boot sector, written right after its root entry.
                         (line.rfind("There is no label in boot sector, but there is volume label ", 0) == 0) ||
                         line == "  Auto-copying volume label from root directory to boot sector.";
    if (!allowed) faults += line + "\n";
  }
  return faults;
}

// Ended after any one of its writes, DK leaves an image with at most lost
// clusters or differing table copies: every write of a run of file
// operations is a point the program could be ended at, and each is tried.
// The image `before` plus all of `writes` is the image as it is now, and
// ended after any one of them (there are `fewest` to `most`) it has at
// most lost clusters.
void expectSoundAfterEveryWrite(const std::string& image, const std::string& before,
                                const std::vector<std::pair<off_t, std::string>>& writes, std::size_t fewest,
                                std::size_t most) {
  ASSERT_EQ(fileBytes(image), [&] {
    std::string all = before;
    for (const auto& [offset, bytes] : writes) all.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    return all;
  }()) << "every write to the image was seen";
  ASSERT_GE(writes.size(), fewest);
  EXPECT_LE(writes.size(), most);
  std::string state = before;
  for (std::size_t k = 0; k < writes.size(); ++k) {
    state.replace(static_cast<std::size_t>(writes[k].first), writes[k].second.size(), writes[k].second);
    std::ofstream(image, std::ios::binary | std::ios::trunc) << state;
    const Ran fsck = run("fsck.fat -n " + quoted(image));
    EXPECT_EQ(faultsOf(fsck.output), "") << "ended after write " << k + 1 << " of " << writes.size() << ":\n"
                                         << fsck.output;
  }
}

TEST_F(DiskImage, EndedAfterAnyWriteTheImageHasAtMostLostClusters) {
  makeImage();
  work.write("old.txt", std::string(3000, 'o'));
  work.write("gone.txt", std::string(1500, 'g'));
  mcopyIn(work / "old.txt", "OLD.TXT");
  mcopyIn(work / "gone.txt", "GONE.TXT");
  ASSERT_EQ(mtools("mmd -i " + quoted(image()) + " ::TREE ::TREE/SUB").status, 0);
  mcopyIn(work / "gone.txt", "TREE/SUB/IN.TXT");
  const std::string before = fileBytes(image());

  struct stat info {};
  ASSERT_EQ(::stat(image().c_str(), &info), 0);
  WriteLog& log = writeLog();
  log = WriteLog{true, info.st_dev, info.st_ino, {}};
  mount();
  ASSERT_EQ(os->makeDirectory("A:\\COPY"), dos_error::none);
  // Twenty files: COPY grows past its first cluster (16 entries).
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(writeFile(*os, "A:\\COPY\\F" + std::to_string(i) + ".BIN", randomBytes(200 + i * 150, 7)),
              dos_error::none);
  ASSERT_EQ(writeFile(*os, "A:\\OLD.TXT", randomBytes(5000, 8)), dos_error::none);  // truncated, written longer
  ASSERT_EQ(os->deleteFile("A:\\GONE.TXT"), dos_error::none);
  ASSERT_EQ(os->rename("A:\\COPY\\F0.BIN", "A:\\COPY\\FIRST.BIN"), dos_error::none);
  ASSERT_EQ(os->rename("A:\\COPY\\F1.BIN", "A:\\TREE\\F1.BIN"), dos_error::none);
  ASSERT_EQ(os->rename("A:\\TREE\\SUB", "A:\\COPY\\SUB"), dos_error::none);
  ASSERT_EQ(os->deleteFile("A:\\COPY\\SUB\\IN.TXT"), dos_error::none);
  ASSERT_EQ(os->removeDirectory("A:\\COPY\\SUB"), dos_error::none);
  ASSERT_EQ(writeFile(*os, "A:\\NEW.TXT", randomBytes(2600, 9)), dos_error::none);  // in GONE.TXT's clusters
  ASSERT_EQ(os->setVolumeLabel(0, "ENDED"), dos_error::none);
  EXPECT_TRUE(critical.seen.empty());
  os.reset();
  log.recording = false;
  const std::vector<std::pair<off_t, std::string>> writes = std::move(log.writes);
  expectClean();
  ASSERT_NO_FATAL_FAILURE(expectSoundAfterEveryWrite(image(), before, writes, 41, SIZE_MAX));
}

// Killed in the middle of writing files into the image, at several points,
// DK leaves at most clusters no file holds: never cross-linked files or a
// damaged directory.
TEST_F(DiskImage, KilledInTheMiddleOfACopyLeavesAtMostLostClusters) {
  for (int k = 0; k < 8; ++k) host.write("src/f" + std::to_string(k) + ".txt", randomBytes(300 + k * 400, 4));
  for (bool together : {false, true})
  for (int files : {1, 6, 15}) {
    SCOPED_TRACE(std::to_string(files) + (together ? " batches" : " files"));
    ::unlink(image().c_str());
    makeImage();
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      mount();
      if (os->makeDirectory("A:\\COPY") != dos_error::none) ::_exit(2);
      const std::string block = randomBytes(512, 6);
      std::vector<std::uint8_t> bytes(block.begin(), block.end());
      for (int i = 0; together; ++i) {
        // Eight host files at a time, over the eight of sixty batches before.
        std::vector<OsServices::NewFileCopy> batch;
        for (int k = 0; k < 8; ++k) {
          const std::string name = "A:\\COPY\\B" + std::to_string(i % 60) + "K" + std::to_string(k) + ".BIN";
          (void)os->deleteFile(name);
          batch.push_back({"D:\\SRC\\F" + std::to_string(k) + ".TXT", name});
        }
        std::vector<OsServices::NewFileCopied> done(batch.size());
        os->copyNewFiles(batch, false, done);
        if (!done.front().copied) ::_exit(4);
        if (i + 1 == files) (void)!::write(progress[1], "x", 1);
      }
      for (int i = 0;; ++i) {
        auto handle = os->create("A:\\COPY\\F" + std::to_string(i % 60) + ".BIN", 0);
        if (!handle.ok()) ::_exit(3);
        for (int k = 0; k < 3 + i % 7; ++k) (void)os->write(handle.value, bytes);
        (void)os->close(handle.value);
        if (i % 5 == 4) (void)os->deleteFile("A:\\COPY\\F" + std::to_string(i - 2) + ".BIN");
        if (i + 1 == files) (void)!::write(progress[1], "x", 1);
      }
    }
    ::close(progress[1]);
    char mark = 0;
    ASSERT_EQ(::read(progress[0], &mark, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    const Ran fsck = run("fsck.fat -n " + quoted(image()));
    EXPECT_EQ(faultsOf(fsck.output), "") << fsck.output;
    EXPECT_EQ(mtools("mdir -i " + quoted(image()) + " ::COPY").status, 0);
  }
}

// --- Files given to the image together -----------------------------------------------

// `count` files of the host directory SRC, each to a name of its own in the image's COPY.
std::vector<OsServices::NewFileCopy> newCopies(int count, const std::string& from = "SRC") {
  std::vector<OsServices::NewFileCopy> files;
  for (int i = 0; i < count; ++i)
    files.push_back({"D:\\" + from + "\\F" + std::to_string(i) + ".TXT", "A:\\COPY\\F" + std::to_string(i) + ".TXT"});
  return files;
}

// A line of `mdir -a` for a file: name, extension and size.
std::string mdirLine(const std::string& name, const std::string& extension, std::size_t size) {
  std::string line = name + std::string(9 - name.size(), ' ') + extension;
  const std::string digits = std::to_string(size);
  return line + std::string(10 - digits.size(), ' ') + digits;
}

// All the files are on the image when the call returns, with their
// sources' bytes and times and the archive attribute; a name the image
// has already and a missing source are left to the copy of one file.
TEST_F(DiskImage, FilesFromTheHostGoInTogether) {
  for (bool fat16 : {false, true}) {
    SCOPED_TRACE(fat16 ? "FAT16" : "FAT12");
    ::unlink(image().c_str());
    makeImage(fat16);
    std::vector<std::string> contents;
    // Forty files: COPY grows past its first cluster; sizes of none to several clusters.
    for (int i = 0; i < 40; ++i) {
      contents.push_back(randomBytes(static_cast<std::size_t>(i * 397 % 5000), static_cast<unsigned>(i)));
      host.write("src/f" + std::to_string(i) + ".txt", contents.back());
    }
    ASSERT_EQ(run("touch -d '2024-06-01 10:20:30' " + quoted(host / "src/f5.txt")).status, 0);
    mount();
    ASSERT_EQ(os->makeDirectory("A:\\COPY"), dos_error::none);
    ASSERT_EQ(writeFile(*os, "A:\\COPY\\F3.TXT", "there"), dos_error::none);
    std::vector<OsServices::NewFileCopy> files = newCopies(40);
    files.push_back({"D:\\SRC\\NONE.TXT", "A:\\COPY\\NONE.TXT"});
    std::vector<OsServices::NewFileCopied> done(files.size());
    ASSERT_TRUE(os->copiesNewFiles(3, 0));
    os->copyNewFiles(files, false, done);
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(done[i].copied, i != 3 && i != 40) << i;
      EXPECT_FALSE(done[i].source_deleted) << i;
    }
    // Seen by another program before DK lets the image go.
    const std::string listing = mtools("mdir -/ -a -i " + quoted(image()) + " ::").output;
    EXPECT_TRUE(critical.seen.empty());
    os.reset();

    expectClean();
    for (int i = 0; i < 40; ++i) {
      const std::size_t size = i == 3 ? 5 : contents[static_cast<std::size_t>(i)].size();
      EXPECT_NE(listing.find(mdirLine("F" + std::to_string(i), "TXT", size)), std::string::npos) << i << "\n" << listing;
    }
    EXPECT_EQ(listing.find("NONE"), std::string::npos) << listing;
    EXPECT_NE(listing.find(mdirLine("F5", "TXT", contents[5].size()) + " 2024-06-01  10:20"), std::string::npos)
        << listing;
    for (int i : {0, 7, 39}) {
      const std::string out = work / ("out" + std::to_string(i));
      ASSERT_EQ(mtools("mcopy -n -i " + quoted(image()) + " ::COPY/F" + std::to_string(i) + ".TXT " + quoted(out)).status, 0);
      EXPECT_EQ(fileBytes(out), contents[static_cast<std::size_t>(i)]) << i;
    }
    const std::string attributes = mtools("mattrib -i " + quoted(image()) + " ::COPY/F7.TXT").output;
    std::istringstream letters(attributes.substr(0, attributes.find("::")));
    std::string set, more;
    letters >> set >> more;
    EXPECT_EQ(set + more, "A") << attributes;
  }
}

// A move deletes the sources of the files copied, as deleteFile would: a
// read-only one is left for the caller's own delete.
TEST_F(DiskImage, FilesMovedTogetherLoseOnlyTheSourcesCopied) {
  makeImage();
  for (int i = 0; i < 6; ++i) host.write("src/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
  ASSERT_EQ(::chmod((host / "src/f2.txt").c_str(), 0444), 0);
  mount();
  ASSERT_EQ(os->makeDirectory("A:\\COPY"), dos_error::none);
  std::vector<OsServices::NewFileCopy> files = newCopies(6);
  std::vector<OsServices::NewFileCopied> done(files.size());
  os->copyNewFiles(files, true, done);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(done[static_cast<std::size_t>(i)].copied) << i;
    EXPECT_EQ(done[static_cast<std::size_t>(i)].source_deleted, i != 2) << i;
    EXPECT_EQ(host.exists("src/f" + std::to_string(i) + ".txt"), i == 2) << i;
  }
  EXPECT_EQ(os->getAttributes("D:\\SRC\\F1.TXT").error, dos_error::file_not_found);
  os.reset();
  expectClean();
  EXPECT_NE(mtools("mdir -a -i " + quoted(image()) + " ::COPY").output.find(mdirLine("F2", "TXT", 6)), std::string::npos);
}

// The files that fit go in; the first that does not, and every one after
// it, leave no entry and no cluster behind.
TEST_F(DiskImage, ABatchThatFillsTheFloppyStopsAtTheFileThatDoesNotFit) {
  makeImage();
  work.write("fill.bin", std::string(1400000, 'f'));
  mcopyIn(work / "fill.bin", "FILL.BIN");
  for (int i = 0; i < 10; ++i) host.write("src/f" + std::to_string(i) + ".txt", std::string(10000, 'a'));
  mount();
  ASSERT_EQ(os->makeDirectory("A:\\COPY"), dos_error::none);
  const std::uint32_t free = os->freeSpace(0).value.free_clusters;
  const std::uint32_t fit = (free - 1) / 20;  // a file takes 20 clusters; COPY may take one more
  ASSERT_GT(fit, 0u);
  ASSERT_LT(fit, 10u);
  std::vector<OsServices::NewFileCopy> files = newCopies(10);
  std::vector<OsServices::NewFileCopied> done(files.size());
  os->copyNewFiles(files, false, done);
  for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(done[i].copied, i < fit) << i;
  EXPECT_EQ(os->freeSpace(0).value.free_clusters, free - fit * 20);
  EXPECT_EQ(os->getAttributes("A:\\COPY\\F" + std::to_string(fit) + ".TXT").error, dos_error::file_not_found);
  os.reset();
  expectClean();
  const std::string listing = mtools("mdir -b -i " + quoted(image()) + " ::COPY").output;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), static_cast<std::ptrdiff_t>(fit)) << listing;
}

// Ended after any write of a batch, the image has at most lost clusters;
// the batch goes in as its data, each table copy and its directory's
// sectors, a few writes in all.
TEST_F(DiskImage, EndedAfterAnyWriteOfABatchTheImageHasAtMostLostClusters) {
  makeImage();
  work.write("old.txt", std::string(3000, 'o'));
  mcopyIn(work / "old.txt", "OLD.TXT");
  for (int i = 0; i < 30; ++i) host.write("src/f" + std::to_string(i) + ".txt", randomBytes(200 + i * 150, 7));
  mount();
  ASSERT_EQ(os->makeDirectory("A:\\COPY"), dos_error::none);
  const std::string before = fileBytes(image());
  struct stat info {};
  ASSERT_EQ(::stat(image().c_str(), &info), 0);
  WriteLog& log = writeLog();
  log = WriteLog{true, info.st_dev, info.st_ino, {}};
  std::vector<OsServices::NewFileCopy> files = newCopies(30);
  std::vector<OsServices::NewFileCopied> done(files.size());
  os->copyNewFiles(files, false, done);
  log.recording = false;
  for (const auto& one : done) EXPECT_TRUE(one.copied);
  const std::vector<std::pair<off_t, std::string>> writes = std::move(log.writes);
  os.reset();
  expectClean();
  // The data (with COPY's second cluster among it), two table copies, COPY's two clusters.
  ASSERT_NO_FATAL_FAILURE(expectSoundAfterEveryWrite(image(), before, writes, 1, 5));
}

// --- Bad images ------------------------------------------------------------------

}  // namespace
}  // namespace dk::testing

#pragma once
// What the DOS services need from the drives beneath them: the machine's own
// entries, files, labels and devices, addressed by resolved DOS paths. The
// rules of DOS (which call is refused with which code, devices in every
// directory, the handle table, the volume-label create, the attribute masks
// of a search, the retry of hardware-level failures) are kept by
// DosServices; a back end only says what its drives hold and what happened.
//
// A call that touched the medium answers with a DriveAnswer: fine, a DOS
// error, or a hardware-level failure (a critical_code) that the DOS services
// raise through the critical-error handler and, on retry, make again.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/dos_types.h"
#include "dk/core/os_services.h"
#include "dk/core/dos_names.h"

namespace dk {

struct DriveAnswer {
  DosError error = dos_error::none;
  std::optional<std::uint8_t> critical;  // critical_code of a hardware-level failure

  static DriveAnswer fine() { return {}; }
  static DriveAnswer failed(DosError error) { return {error, std::nullopt}; }
  static DriveAnswer hardware(std::uint8_t code) { return {dos_error::none, code}; }
  [[nodiscard]] bool ok() const { return error == dos_error::none && !critical; }
};

// An existing entry as far as the DOS rules need it.
struct EntryStatus {
  bool exists = false;
  bool directory = false;  // what the entry leads to (a link is seen as its target)
  bool link = false;       // the entry itself is a link (deleting it never touches the target)
  bool special = false;    // the entry itself is a FIFO, socket or device node
  bool read_only = false;
};

// An entry of a directory listing, in directory order.
struct DirectoryEntry {
  FcbName name{};
  std::uint8_t attributes = 0;
  OsServices::FileTime stamp{};
  std::uint64_t size = 0;
};

// A file or device a back end holds open; the DOS services keep the handle.
class DriveFile {
 public:
  virtual ~DriveFile() = default;
};

class DriveBackEnd {
 public:
  virtual ~DriveBackEnd() = default;

  // --- Drives ------------------------------------------------------------
  [[nodiscard]] virtual bool hasDrive(DriveNumber drive) const = 0;
  virtual OsServices::DriveKind driveKind(DriveNumber drive) = 0;
  // Whether the medium can be used for the access now (present, readable,
  // writable when `writing`); called once before each call that uses it.
  virtual DriveAnswer reach(DriveNumber drive, bool writing) = 0;
  virtual DosResult<FreeSpace> freeSpace(DriveNumber drive) = 0;
  // The label as DOS shows it: upper case, at most 11 characters, "" for none.
  virtual std::string label(DriveNumber drive) = 0;
  // Sets (or, with "", removes) the label; `label` is already checked.
  virtual DosError setLabel(DriveNumber drive, std::string_view label) = 0;
  // One physical drive answering to several letters: the letter it answers
  // to now (1 = A:), 0 when it has only one.
  virtual std::uint8_t logicalDriveMap(DriveNumber /*drive*/) { return 0; }
  virtual void setLogicalDriveMap(DriveNumber /*drive*/) {}
  // Whether two directory paths lead to the same directory.
  virtual bool sameDirectory(const ResolvedPath& a, const ResolvedPath& b);

  // --- Entries -------------------------------------------------------------
  // Error 3 when a directory on the way is missing; a missing last
  // component is `exists == false`.
  virtual DosResult<EntryStatus> status(const ResolvedPath& path) = 0;
  // What the entry is, as status() has it but for `read_only`, which may be
  // left false: a back end that knows the entry's kind need not look at it.
  virtual DosResult<EntryStatus> kind(const ResolvedPath& path) { return status(path); }
  // Where a listing goes: `expect` first, with how many entries may come,
  // then every entry.
  class EntrySink {
   public:
    virtual void expect(std::size_t /*count*/) {}
    virtual void take(const DirectoryEntry& entry) = 0;

   protected:
    ~EntrySink() = default;
  };
  // Hands every entry of `directory` whose name may match `pattern` to
  // `sink` (entries not matching may be left out), "." and ".." excepted
  // unless listsDotEntries. A listing that breaks off with a DOS error after
  // some entries were handed over ends the search with that error after them.
  virtual DriveAnswer list(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) = 0;
  // The same for a search that keeps only directories: entries that are not
  // directories may be left out as well, so a back end that knows an entry's
  // kind without looking at it can skip it.
  virtual DriveAnswer listDirectories(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
    return list(directory, pattern, sink);
  }
  // The same for a walk's search of `kind` directory_names or
  // directory_names_hidden (os_services.h): what else the records hold may
  // be left 0, and links left out of directory_names.
  virtual DriveAnswer listDirectoryNames(const ResolvedPath& directory, const FcbName& pattern,
                                         OsServices::WalkSearch /*kind*/, EntrySink& sink) {
    return listDirectories(directory, pattern, sink);
  }
  // The same for a caller that uses of each entry only whether it is a
  // directory and its size (a walk summing sizes): hidden, system and
  // archive may be left 0, so a back end that keeps them apart from the
  // entry's status need not read them.
  virtual DriveAnswer listSizes(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
    return list(directory, pattern, sink);
  }
  // The same for a caller that needs the names alone: the attributes may be
  // left 0 but for the directory bit of an entry known to be a directory
  // without looking at it; the stamp and size may be left 0.
  virtual DriveAnswer listNames(const ResolvedPath& directory, const FcbName& pattern, EntrySink& sink) {
    return list(directory, pattern, sink);
  }
  // Whether the listing of `directory` holds its own "." and ".." entries
  // (possibly none); otherwise the DOS services make them from the stamps.
  virtual bool listsDotEntries(const ResolvedPath& /*directory*/) { return false; }
  // The stamp of a directory (for "." and ".." in a listing).
  virtual OsServices::FileTime directoryStamp(const ResolvedPath& directory) = 0;
  virtual DosResult<std::uint8_t> attributes(const ResolvedPath& path) = 0;
  // Read-only, hidden, system and archive of an existing entry.
  virtual DriveAnswer setAttributes(const ResolvedPath& path, std::uint8_t attributes) = 0;
  virtual DriveAnswer makeDirectory(const ResolvedPath& path) = 0;
  virtual DriveAnswer removeDirectory(const ResolvedPath& path) = 0;
  virtual DriveAnswer deleteFile(const ResolvedPath& path) = 0;
  // Deletes the entries `paths` of one directory that are files: each one
  // missing answers error 2, one that is a directory, a link to one or
  // read-only error 5, the others as deleteFile. Several may be deleted at
  // once; at the first hardware-level failure the entries not tried yet are
  // left so, their answer empty.
  virtual void deleteFiles(std::span<const ResolvedPath> paths, std::span<std::optional<DriveAnswer>> answers);
  virtual DriveAnswer rename(const ResolvedPath& from, const ResolvedPath& to) = 0;
  // The existing file `temporary` in place of `target` (which may be
  // missing), as replaceFile says; neither is a directory.
  virtual DriveAnswer replace(const ResolvedPath& temporary, const ResolvedPath& target) = 0;
  // Whether an existing directory may become current.
  virtual bool mayEnter(const ResolvedPath& /*directory*/) { return true; }

  // --- Files -----------------------------------------------------------------
  // An existing file, checked by the DOS rules first.
  virtual DriveAnswer open(const ResolvedPath& path, OpenAccess access, std::unique_ptr<DriveFile>& file) = 0;
  // Creates or truncates; `attributes` is the attribute byte the file gets.
  virtual DriveAnswer create(const ResolvedPath& path, std::uint8_t attributes, bool mustBeNew, bool existed,
                             std::unique_ptr<DriveFile>& file) = 0;
  // Another program holds the file open (so that an open asking for a
  // sharing mode is refused). A back end that cannot tell says no.
  virtual bool heldElsewhere(const ResolvedPath& /*path*/) { return false; }
  // A DOS device (NUL, CON, PRN, ...), connected as far as it can be.
  virtual std::unique_ptr<DriveFile> openDevice(const std::string& device) = 0;
  // Reads and writes move what they can into `moved`; a full disk is a
  // short write, not an error. A failure after part of a write keeps the
  // part in `moved`; the retry writes the rest.
  virtual DriveAnswer read(DriveFile& file, std::span<std::uint8_t> buffer, std::size_t& moved) = 0;
  virtual DriveAnswer write(DriveFile& file, std::span<const std::uint8_t> buffer, std::size_t& moved) = 0;
  // The end of the file at the current position.
  virtual DriveAnswer truncate(DriveFile& file) = 0;
  virtual DosResult<std::uint64_t> seek(DriveFile& file, std::int64_t offset, SeekOrigin origin) = 0;
  virtual OsServices::FileTime fileTime(DriveFile& file) = 0;
  virtual void setFileTime(DriveFile& file, OsServices::FileTime stamp) = 0;
  // Copies up to `count` bytes from `from` to `to` inside the machine (see
  // OsServices::copyRange): false where it cannot, with nothing moved.
  virtual bool copyRange(DriveFile& /*from*/, DriveFile& /*to*/, std::size_t /*count*/, std::size_t& /*moved*/) {
    return false;
  }
  // `to` takes the details of `from` that DOS does not know (see
  // OsServices::copyFileDetails).
  virtual void copyFileDetails(DriveFile& /*from*/, DriveFile& /*to*/) {}
  // The files `from` copied to the new names `to` of one directory each, as
  // OsServices::copyNewFiles says; `done` is filled in for those copied.
  // The default copies none (the caller copies them one at a time).
  virtual void copyNewFiles(std::span<const ResolvedPath> /*from*/, std::span<const ResolvedPath> /*to*/,
                            bool /*deleteSources*/, std::span<OsServices::NewFileCopied> /*done*/) {}
  virtual bool copiesNewFiles(DriveNumber /*from*/, DriveNumber /*to*/) { return false; }
  // Files read from another back end, written to the new names `to` of one
  // directory together: `taken[i]` is set for each file that is complete
  // on the medium when the call returns; one not taken leaves no entry and
  // no space used behind. takesNewFiles says whether the drive takes any
  // (the default takes none).
  struct NewFileData {
    std::vector<std::uint8_t> bytes;
    OsServices::FileTime stamp{};
  };
  virtual void takeNewFiles(std::span<const ResolvedPath> /*to*/, std::span<const NewFileData> /*files*/,
                            std::span<bool> /*taken*/) {}
  virtual bool takesNewFiles(DriveNumber /*to*/) { return false; }
  // `to` (missing) made a link with the text of the link `from`.
  virtual DriveAnswer copyLink(const ResolvedPath& /*from*/, const ResolvedPath& /*to*/) {
    return DriveAnswer::failed(dos_error::invalid_function);
  }
  // Before a file is closed: `written` when something was written through it.
  virtual void closing(DriveFile& file, bool written) = 0;
  // The standard handles 0-4.
  virtual std::size_t readStandard(FileHandle /*handle*/, std::span<std::uint8_t> /*buffer*/) { return 0; }
  virtual std::size_t writeStandard(FileHandle /*handle*/, std::span<const std::uint8_t> buffer) {
    return buffer.size();
  }

  // --- The rest --------------------------------------------------------------
  // Now as a DOS stamp (devices have it as their date).
  virtual OsServices::FileTime now() = 0;
  // The DOS path of a host path, where the machine has one.
  virtual std::optional<std::string> dosPathOfHost(std::string_view /*hostPath*/) { return std::nullopt; }
  // Every critical error raised on this machine, as it is raised.
  virtual void criticalErrorRaised(const CriticalError& /*error*/) {}
};

}  // namespace dk

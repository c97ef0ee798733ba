#pragma once
// The DOS services DK relies on. Every part of the program reaches files,
// directories, drives, programs, memory, the environment, country settings and
// the time of day only through this interface. Two implementations exist: the
// host (the Linux file system seen as DOS drives) and the simulated machine
// used by tests.
//
// Conventions:
// - Paths are DOS paths in code page 437: "C:\DOCS\README.TXT", "README.TXT",
//   "..\X". A path without a drive uses the current drive, a path without a
//   leading backslash the drive's current directory.
// - Every call that can fail returns a DOS error code (dos_types.h); no
//   exceptions cross this interface.
// - Hardware-level failures (not ready, write-protected, read/write faults)
//   call the installed critical-error handler the way DOS does. When it
//   answers retry the operation is repeated; when it answers fail the call
//   returns dos_error::critical_error_failed (83).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/dos_types.h"
#include "dk/core/memory_arena.h"

namespace dk {

using CriticalErrorHandler = std::function<CriticalAnswer(const CriticalError&)>;

// What a hook on the operating system entry sees (the resident part's
// tracking of programs that stay resident). The implementations call it
// around the services named; a program never goes resident on the host.
class SystemCallHook {
 public:
  virtual ~SystemCallHook() = default;
  // Load and execute is about to start `program`.
  virtual void programStarting(std::string_view program) = 0;
  // The program with prefix `programSegment` terminates and stays resident
  // keeping `paragraphs`. Return the paragraphs it really keeps (its record
  // appended), or 0 to turn the call into a plain terminate.
  virtual std::uint16_t stayingResident(std::uint16_t programSegment, std::uint16_t paragraphs) = 0;
  // Free memory is about to release the block at `segment`.
  virtual void freeingMemory(std::uint16_t segment) = 0;
  // The set-date call (function 2Bh) with CX, DX and AL: an answer when the
  // hook takes the call for itself (its installation check).
  struct Answer {
    std::uint16_t ax = 0;
    std::uint16_t es = 0;
    std::uint16_t bx = 0;
    friend bool operator==(const Answer&, const Answer&) = default;
  };
  virtual std::optional<Answer> setDateCall(std::uint16_t /*cx*/, std::uint16_t /*dx*/, std::uint8_t /*al*/) {
    return std::nullopt;
  }
};

// What a host entry really is, where the DOS view cannot tell: a symbolic
// link (never followed into a directory, never deleted through) and files
// that are neither regular files nor directories (FIFOs, sockets, device
// nodes: never opened as files).
enum class EntryKind : std::uint8_t { ordinary, link, special };

class OsServices {
 public:
  virtual ~OsServices() = default;

  // --- Critical errors ---------------------------------------------------
  // Installs the handler called on hardware-level failures (interrupt 24h);
  // returns the previous one. An empty handler fails every critical error
  // silently. The handler is called with the drive (or the device name),
  // whether the access was a write, whether retry is allowed, the error code
  // (critical_code) and the allocation-table flag; retry repeats the failed
  // operation, fail makes the call return 83.
  CriticalErrorHandler setCriticalErrorHandler(CriticalErrorHandler handler);
  // Installs the hook on the operating system entry (nullptr removes it).
  void setSystemCallHook(SystemCallHook* hook) { hook_ = hook; }

  // --- Directory search (find first / find next) -------------------------
  // `mask` is a path whose last component may hold "*" and "?" (DOS rules:
  // "*.*" matches every name). `attributes` selects hidden, system, volume
  // label and directory entries in addition to ordinary files, as DOS does.
  // Error 18 ends the search (also when nothing matches at all; error 3
  // when the directory itself is missing). An attribute mask of exactly 08h
  // finds only the volume label (in the root). Outside the root "." and ".."
  // come first when directories are asked for. Entries come in directory
  // order. The record carries the search state: several searches (a
  // recursive walk) may run at once, each with its own record. A search that
  // is left unfinished needs no clean-up.
  virtual DosError findFirst(std::string_view mask, std::uint8_t attributes, FindRecord& record) = 0;
  virtual DosError findNext(FindRecord& record) = 0;
  // Find first for a caller that uses only the directories among the
  // records ("." and ".." included): the others may be left out, which lets
  // a machine skip looking at files. findNext goes on with the search.
  virtual DosError findFirstDirectory(std::string_view mask, std::uint8_t attributes, FindRecord& record) {
    return findFirst(mask, attributes, record);
  }
  // What a walk takes from the records of a search.
  enum class WalkSearch : std::uint8_t {
    every_entry,  // every record whole
    directories,  // the directories alone, as findFirstDirectory
    // Of each entry whether it is a directory and its size alone: hidden,
    // system and archive may be other than stored (for a mask that asks for
    // hidden and system entries; another mask gets whole records).
    sizes,
    // The directories alone, each with its name and the directory bit (and
    // hidden for a name starting with "."); the rest of a record may be 0.
    // Entries that are links are left out: a walk never goes through a link
    // into a directory. (For a mask that asks for hidden and system entries;
    // another mask gets the records of `directories`.)
    directory_names,
    // The directories alone, links to directories among them, each with its
    // name, the directory bit and its hidden, system and archive bits; the
    // date, time, size and read-only bit may be 0. (The same masks.)
    directory_names_hidden,
  };
  // Whether a walk's search gives the directories alone.
  static constexpr bool directoriesAlone(WalkSearch kind) {
    return kind == WalkSearch::directories || kind == WalkSearch::directory_names ||
           kind == WalkSearch::directory_names_hidden;
  }
  // Find first for a walk, which passes over "." and "..": a machine may
  // leave them out. findNext goes on with the search.
  virtual DosError findFirstInWalk(std::string_view mask, std::uint8_t attributes, WalkSearch kind,
                                   FindRecord& record) {
    return directoriesAlone(kind) ? findFirstDirectory(mask, attributes, record)
                                           : findFirst(mask, attributes, record);
  }

  // --- Files -------------------------------------------------------------
  // Handles 0-4 are the standard devices; files get 5 and up, at most 20 open
  // at once (error 4). Errors: 2 file not found, 3 path not found, 5 access
  // denied (a directory, a read-only file opened for writing). A device name
  // (NUL, CON, PRN, ...) in any directory opens the device.
  virtual DosResult<FileHandle> open(std::string_view path, OpenAccess access) = 0;
  // Creates or truncates a file with the given attribute byte.
  virtual DosResult<FileHandle> create(std::string_view path, std::uint8_t attributes) = 0;
  // Creates a file only when it does not exist yet (error 80 otherwise).
  virtual DosResult<FileHandle> createNew(std::string_view path, std::uint8_t attributes) = 0;
  virtual DosError close(FileHandle handle) = 0;
  // Returns the bytes moved. A write on a full disk is not an error: it
  // returns the count actually written, which may be 0.
  virtual DosResult<std::size_t> read(FileHandle handle, std::span<std::uint8_t> buffer) = 0;
  virtual DosResult<std::size_t> write(FileHandle handle, std::span<const std::uint8_t> buffer) = 0;
  // Offsets are 64-bit so that files beyond 4 GiB are read to their real end.
  virtual DosResult<std::uint64_t> seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) = 0;
  // Truncates or extends the file at the current position (a write of 0 bytes in DOS).
  virtual DosError truncate(FileHandle handle) = 0;
  // Reads the bytes of an open program file that make up its image, handing
  // them to `take` piece by piece; the position is then at the end. Here
  // that is the whole file, from its first byte to its end; a host whose
  // loader maps only parts of a program file hands those parts. Errors as read.
  using FilePieces = std::function<void(std::span<const std::uint8_t>)>;
  virtual DosError readProgramImage(FileHandle handle, const FilePieces& take);
  // Packed DOS time and date of an open file.
  struct FileTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
  };
  virtual DosResult<FileTime> getFileTime(FileHandle handle) = 0;
  virtual DosError setFileTime(FileHandle handle, FileTime stamp) = 0;
  // IOCTL 00: device information word; bit 7 set for character devices.
  virtual DosResult<std::uint16_t> deviceInformation(FileHandle handle) = 0;

  // Errors 2, 3, 5 (read-only file, directory).
  virtual DosError deleteFile(std::string_view path) = 0;
  // Delete through an extended file control block (function 13h): deletes
  // every file of the drive's current directory (0 = default drive, 1 = A:)
  // matching `pattern` whose hidden and system bits are allowed by
  // `attributes` (read-only files are not deleted). Success when at least one
  // was deleted, error 2 when none was.
  virtual DosError deleteMatching(std::uint8_t drive, const FcbName& pattern, std::uint8_t attributes) = 0;
  // The same in the directory `mask` names, for the files matching its last
  // component: hidden and system ones only when `attributes` allows them;
  // directories, links to directories and read-only files stay. Several may
  // be deleted at once. The number deleted (a file that could not be deleted
  // is left without an error), error 3 when the directory is missing, 83
  // when the critical-error handler failed a call.
  virtual DosResult<std::size_t> deleteMatchingFiles(std::string_view mask, std::uint8_t attributes) = 0;
  // Renames or moves within one drive (error 17 across drives).
  virtual DosError rename(std::string_view from, std::string_view to) = 0;
  // Puts the complete, closed file `temporaryPath` in place of
  // `targetPath` on the same drive (error 17 across drives). When the target
  // exists, its permission bits, owner (where allowed) and DOS attributes
  // pass to the new content; a link is followed (what it points to is
  // replaced, the link stays); a file with several hard links is rewritten in
  // place once the room for the new content is known to be there. On success
  // the temporary file is gone; on failure the target is as it was and the
  // temporary file is still there. Error 5 when the target is a directory or
  // no regular file.
  virtual DosError replaceFile(std::string_view temporaryPath, std::string_view targetPath) = 0;
  virtual DosResult<std::uint8_t> getAttributes(std::string_view path) = 0;
  virtual DosError setAttributes(std::string_view path, std::uint8_t attributes) = 0;
  // What the entry at `path` is, seen without following a link; ordinary
  // also when it is missing or cannot be looked at, and on a machine
  // without links or special files.
  virtual DosResult<EntryKind> entryKind(std::string_view /*path*/) { return {dos_error::none, EntryKind::ordinary}; }

  // Copies up to `count` bytes from the position of the file `from` to the
  // position of the file `to` without bringing them into memory, moving
  // both positions: the number of bytes copied, 0 at the end of `from`.
  // Error 1 where the machine has no such copy or it did not work out (a
  // full disk included): the caller then reads and writes.
  virtual DosResult<std::size_t> copyRange(FileHandle /*from*/, FileHandle /*to*/, std::size_t /*count*/) {
    return DosResult<std::size_t>::failure(dos_error::invalid_function);
  }
  // The file `to`, a copy of `from`, takes what the machine keeps beyond the
  // DOS attributes and stamp: a new file the permission bits of `from` (less
  // the file-creation mask), and, when it is given the stamp of `from`, its
  // modification time at full precision.
  virtual DosError copyFileDetails(FileHandle /*from*/, FileHandle /*to*/) { return dos_error::none; }
  // Makes `to` a link to what the link `from` points to (the link's own
  // text, relative or absolute, taken over). 5 when `to` exists or `from` is
  // no link; 1 on a machine without links.
  virtual DosError copyLink(std::string_view /*from*/, std::string_view /*to*/) { return dos_error::invalid_function; }

  // Copies files of one directory to new names in another, several at once
  // where the machine can. A file is copied when its target was made (it
  // must not exist), given all of the source as its open found it, the
  // source's time and permission bits (less the file-creation mask) and the
  // archive attribute alone, and closed without error; a file not copied
  // leaves no target behind, and the caller copies it itself, meeting
  // whatever stopped it there (a full disk, a hardware-level failure) as it
  // would. With `deleteSources` the source of each file copied is then
  // deleted as deleteFile does, where nothing refuses it. copiesNewFiles
  // says whether the machine copies any files this way between the two
  // drives (this one copies none: the caller copies them one at a time).
  struct NewFileCopy {
    std::string source;
    std::string target;
  };
  struct NewFileCopied {
    bool copied = false;
    bool source_deleted = false;
  };
  virtual void copyNewFiles(std::span<const NewFileCopy> /*files*/, bool /*deleteSources*/,
                            std::span<NewFileCopied> /*done*/) {}
  virtual bool copiesNewFiles(DriveNumber /*from*/, DriveNumber /*to*/) { return false; }

  // --- Directories and drives --------------------------------------------
  // make: 5 when the name exists, 3 when the parent is missing or the path
  // too long. remove: 5 when not empty, 16 for a current directory.
  // change: 3 when missing; sets the current directory of the drive named.
  virtual DosError makeDirectory(std::string_view path) = 0;
  virtual DosError removeDirectory(std::string_view path) = 0;
  virtual DosError changeDirectory(std::string_view path) = 0;
  // Current directory of a drive (0 = default drive, 1 = A:, ...), without the
  // drive and the leading backslash: "" for the root, "DOCS\LETTERS" otherwise.
  virtual DosResult<std::string> getCurrentDirectory(std::uint8_t drive) = 0;
  virtual DriveNumber getCurrentDrive() = 0;
  // Selects the current drive. Like DOS it reports success for every drive
  // that exists (error 15 for one that does not); read back with getCurrentDrive.
  virtual DosError setCurrentDrive(DriveNumber drive) = 0;
  // IOCTL 0Eh: which letter the physical drive behind `drive` answers to now
  // (1 = A:, ...); 0 when no other letter shares that physical drive.
  virtual DosResult<std::uint8_t> getLogicalDriveMap(DriveNumber drive) = 0;
  // IOCTL 0Fh: makes `drive` the letter its physical drive answers to.
  virtual DosError setLogicalDriveMap(DriveNumber drive) = 0;
  enum class DriveKind : std::uint8_t { fixed, removable, network, cdrom };
  virtual DosResult<DriveKind> driveKind(DriveNumber drive) = 0;
  virtual DosResult<FreeSpace> freeSpace(DriveNumber drive) = 0;
  // Volume label of a drive: "" when it has none. Labels are at most 11 characters.
  virtual DosResult<std::string> getVolumeLabel(DriveNumber drive) = 0;
  virtual DosError setVolumeLabel(DriveNumber drive, std::string_view label) = 0;
  virtual DosError deleteVolumeLabel(DriveNumber drive) = 0;
  // Function 60h: the full upper-case path "C:\DOCS\A.TXT" with "." and ".." resolved.
  virtual DosResult<std::string> canonicalPath(std::string_view path) = 0;
  // A directory as the user may give it in DK= or TEMP=: a DOS path comes
  // back in canonical form; on the host a host path ("/home/u/dk") comes back
  // as the DOS path of the drive that holds it. Error 3 when neither.
  virtual DosResult<std::string> translateUserPath(std::string_view path) = 0;
  // --- Host names ----------------------------------------------------------
  // Where the DOS drives stand for directories of another system (the host),
  // names that DK puts into commands and the directory commands start in are
  // that system's. The host path of an entry as it is typed into a command,
  // in code page 437 (the entry need not exist, its directory must); error 2
  // when a character of it has no code page 437 form. Where DOS is the
  // system itself, the canonical DOS path.
  virtual DosResult<std::string> commandPathOf(std::string_view dosPath);
  // Makes the directory a host path names the current drive and directory
  // (the deepest directory on the way that DOS can hold as current).
  virtual void adoptHostDirectory(std::string_view hostPath);
  // The host directory of the current drive and directory, where commands
  // start; the DOS path ("C:\\WORK") where DOS is the system itself.
  virtual std::string hostCurrentDirectory();
  // Text from commandPathOf as it goes into a file for the commands (the
  // list file): the host's own text (UTF-8) of code page 437 text; the
  // same text where DOS is the system itself.
  virtual std::string hostTextOf(std::string_view text) { return std::string(text); }
  // Whether the host lets the user run the file itself (a regular file with
  // execute permission), besides the COM, EXE and BAT programs.
  virtual bool isHostProgram(std::string_view dosPath);

  // Where DK keeps DK.INI when DK= is not set: a DOS directory ending in "\".
  // The program's own directory (host: the user's configuration directory,
  // $XDG_CONFIG_HOME/dk, created when first asked for).
  virtual std::string defaultHomeDirectory() = 0;
  // What the platform's own settings hold that it could not use (lines of a
  // file it left out), one line of text each, saying where and what is
  // wrong; the start-up shows them before the panels appear.
  virtual std::vector<std::string> settingsProblems() { return {}; }

  // --- Programs ----------------------------------------------------------
  // Load and execute `program` (a DOS path) with the command tail (at most
  // 126 characters, without the length byte and the carriage return) and the
  // inherited environment. Blocks until it ends and returns its exit code
  // and termination type (get return code). Errors: 2, 3, 5, 8, 11.
  // Host: the tail is split at blanks into arguments; for the interpreter
  // named by COMSPEC a tail "/C command" runs the command through it.
  virtual DosResult<ExitStatus> execute(std::string_view program, std::string_view commandTail) = 0;
  // Starts a viewer or editor directly: `program` (a DOS path) for the file
  // `file` (a DOS path) with a parameter block. Here the command tail is the
  // file's path, the block (its byte 0 ends the path) and the carriage
  // return. Host: the file's host path is the one argument, the block is
  // given as hexadecimal digits in DK_PARAMETERS, and the program has the
  // terminal until it ends.
  virtual DosResult<ExitStatus> startDirectly(std::string_view program, std::string_view file,
                                              std::span<const std::uint8_t> parameters);
  // The primary interpreter's back door (interrupt 2Eh): runs one command
  // line in the one persistent interpreter, so that directory changes and
  // variables persist from one command to the next. Error 1 where there is
  // no such interpreter (callers then start COMSPEC instead).
  virtual DosError commandInterpreterBackDoor(std::string_view command) = 0;

  // --- Memory (paragraphs of 16 bytes) -----------------------------------
  // DOS memory: the memory-control-block chain, the interrupt-vector table and
  // the bytes of the first megabyte, modelled the same way on both platforms
  // (memory_arena.h). The calls below are functions 48h, 4Ah, 49h, 62h and the
  // top of memory from the prefix, for the program that is running.
  virtual MemoryArena& memory() = 0;
  struct Allocation {
    std::uint16_t segment = 0;
    std::uint16_t largest_free = 0;
  };
  // On error 8 `largest_free` holds the largest block that could be had.
  DosResult<Allocation> allocateMemory(std::uint16_t paragraphs);
  // On error 8 the value holds the largest size the block could have.
  DosResult<std::uint16_t> resizeMemory(std::uint16_t segment, std::uint16_t paragraphs);
  DosError freeMemory(std::uint16_t segment);
  // The program's own first block (its prefix segment) and the top of managed memory.
  std::uint16_t programSegment();
  std::uint16_t topOfMemory();

  // --- Environment, version, country, time -------------------------------
  // The environment block: NUL-separated "NAME=value" strings, a double NUL,
  // a 16-bit count (1), and the program's own path.
  virtual std::vector<std::uint8_t> environmentBlock() = 0;
  // The command tail the program was started with (at most 127 characters).
  virtual std::string commandTail() = 0;
  virtual DosVersion version() = 0;
  virtual DosVersion trueVersion() = 0;
  virtual bool ctrlBreakChecking() = 0;
  virtual void setCtrlBreakChecking(bool on) = 0;
  virtual CountryInfo countryInfo() = 0;
  // The country's upper-case mapping for characters 128-255 (identity below).
  virtual std::uint8_t caseMap(std::uint8_t character) = 0;
  virtual TimeOfDay timeOfDay() = 0;
  virtual DateOfDay dateOfDay() = 0;

 protected:
  // For implementations: tells the installed handler about a hardware-level
  // failure. No handler: fail.
  CriticalAnswer raiseCriticalError(const CriticalError& error);
  SystemCallHook* systemCallHook() const { return hook_; }

 private:
  CriticalErrorHandler handler_;
  SystemCallHook* hook_ = nullptr;
};

// Closes its handle on every path out of a scope.
class DosFile {
 public:
  DosFile() = default;
  DosFile(OsServices& os, FileHandle handle) : os_(&os), handle_(handle) {}
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();

  [[nodiscard]] bool isOpen() const { return os_ != nullptr; }
  [[nodiscard]] FileHandle handle() const { return handle_; }
  // Closes now and reports the close's error code.
  DosError close();

 private:
  OsServices* os_ = nullptr;
  FileHandle handle_ = 0;
};

}  // namespace dk

#pragma once
// The one door every disk call of DK goes through: it clears the
// critical-error-happened flag, makes the call, and when the critical-error
// handler failed the call (it set the flag) returns 83 whatever the call
// itself returned, so that callers show no message of their own.
//
// The flags are program state (the transient globals); the wrapper only holds
// references to them, the handler sets them. The wrapper also carries the
// two prompts a disk access may need before it starts: the diskette check
// and the drive retry prompt (both answered by the critical-error handler).
//
//   DiskCall disk(os, globals);
//   auto file = disk.open(path, OpenAccess::read_only_deny_none);
//   DosError e = disk([&](OsServices& dos) { return dos.deleteFile(path); });
//   auto dir = disk.quietly([&](OsServices& dos) { return dos.getCurrentDirectory(0); });

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "dk/core/os_services.h"
#include "dk/core/program_state.h"

namespace dk {

inline DosError failedByHandler(DosError) { return dos_error::critical_error_failed; }
template <class T>
DosResult<T> failedByHandler(const DosResult<T>&) {
  return DosResult<T>::failure(dos_error::critical_error_failed);
}

// What a disk access asks the user before it starts.
class DrivePrompts {
 public:
  // Before a disk access on `path` (its drive letter, else the current
  // drive): true when the access may go on.
  virtual bool disketteCheck(std::string_view path) = 0;
  // "Can't read the disk in drive X:": the letter to go on with, 0 on giving up.
  virtual char driveRetryPrompt(char letter) = 0;

 protected:
  ~DrivePrompts() = default;
};

class DiskCall {
 public:
  DiskCall(OsServices& os, std::uint8_t& criticalErrorHappened) : os_(os), happened_(criticalErrorHappened) {}
  DiskCall(OsServices& os, TransientGlobals& globals)
      : os_(os), happened_(globals.critical_error_happened), suppressed_(&globals.critical_error_suppressed) {}

  // Runs `call(os)` as one disk call. Its result is a DosError or a DosResult.
  template <class Call>
  auto operator()(Call&& call) -> std::invoke_result_t<Call, OsServices&> {
    happened_ = 0;
    auto result = std::forward<Call>(call)(os_);
    if (happened_ != 0) return failedByHandler(result);
    return result;
  }

  // One disk call with the critical-error box kept quiet: a drive that does
  // not answer fails the call at once.
  template <class Call>
  auto quietly(Call&& call) -> std::invoke_result_t<Call, OsServices&> {
    if (suppressed_ != nullptr) *suppressed_ = true;
    auto result = (*this)(std::forward<Call>(call));
    if (suppressed_ != nullptr) *suppressed_ = false;
    return result;
  }

  // Open with the sharing-mode fallback: after a sharing violation the open
  // is tried once more in compatibility mode.
  DosResult<FileHandle> open(std::string_view path, OpenAccess access) {
    return (*this)([&](OsServices& dos) {
      auto handle = dos.open(path, access);
      if (handle.error == dos_error::sharing_violation) handle = dos.open(path, compatibilityMode(access));
      return handle;
    });
  }
  // The handle of an open file, closed when it goes.
  [[nodiscard]] DosFile file(FileHandle handle) { return DosFile(os_, handle); }

  // The calls every part makes, each one disk call.
  DriveNumber currentDrive() {
    happened_ = 0;
    return os_.getCurrentDrive();
  }
  DosError setCurrentDrive(DriveNumber drive) {
    return (*this)([&](OsServices& dos) { return dos.setCurrentDrive(drive); });
  }
  DosError changeDirectory(std::string_view path) {
    return (*this)([&](OsServices& dos) { return dos.changeDirectory(path); });
  }

  // Puts in the handler the operating system calls on a critical error;
  // returns the one it had.
  CriticalErrorHandler setCriticalErrorHandler(CriticalErrorHandler handler) {
    return os_.setCriticalErrorHandler(std::move(handler));
  }

  // The prompts; without a handler connected every access goes on and a
  // drive that cannot be read is given up.
  void connectPrompts(DrivePrompts* prompts) { prompts_ = prompts; }
  bool disketteCheck(DriveNumber drive) {
    const char path[3] = {driveLetter(drive), ':', '\0'};
    return prompts_ == nullptr || prompts_->disketteCheck(path);
  }
  bool disketteCheck(std::string_view path) { return prompts_ == nullptr || prompts_->disketteCheck(path); }
  std::optional<char> driveRetryPrompt(char letter) {
    const char chosen = prompts_ == nullptr ? 0 : prompts_->driveRetryPrompt(letter);
    if (chosen == 0) return std::nullopt;
    return chosen;
  }

 private:
  OsServices& os_;
  std::uint8_t& happened_;
  bool* suppressed_ = nullptr;
  DrivePrompts* prompts_ = nullptr;
};

}  // namespace dk

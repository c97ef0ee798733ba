#pragma once
// The one wrapper every disk call of DK goes through: it clears the
// critical-error-happened flag, makes the call, and when the critical-error
// handler failed the call (it set the flag) returns 83 whatever the call
// itself returned, so that callers show no message of their own.
//
// The flag is program state (the transient globals); the wrapper only holds
// a reference to it, the handler sets it.
//
//   DiskCall disk(os, globals.critical_error_happened);
//   auto file = disk.open(path, OpenAccess::read_only_deny_none);
//   DosError e = disk([&](OsServices& dos) { return dos.deleteFile(path); });

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "dk/core/os_services.h"

namespace dk {

inline DosError failedByHandler(DosError) { return dos_error::critical_error_failed; }
template <class T>
DosResult<T> failedByHandler(const DosResult<T>&) {
  return DosResult<T>::failure(dos_error::critical_error_failed);
}

class DiskCall {
 public:
  DiskCall(OsServices& os, std::uint8_t& criticalErrorHappened) : os_(os), happened_(criticalErrorHappened) {}

  // Runs `call(os)` as one disk call. Its result is a DosError or a DosResult.
  template <class Call>
  auto operator()(Call&& call) -> std::invoke_result_t<Call, OsServices&> {
    happened_ = 0;
    auto result = std::forward<Call>(call)(os_);
    if (happened_ != 0) return failedByHandler(result);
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

  [[nodiscard]] OsServices& os() const { return os_; }

 private:
  OsServices& os_;
  std::uint8_t& happened_;
};

}  // namespace dk

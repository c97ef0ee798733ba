#include "dk/core/os_services.h"

#include <utility>

namespace dk {

DosFile::DosFile(DosFile&& other) noexcept
    : os_(std::exchange(other.os_, nullptr)), handle_(other.handle_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    close();
    os_ = std::exchange(other.os_, nullptr);
    handle_ = other.handle_;
  }
  return *this;
}

DosFile::~DosFile() { close(); }

DosError DosFile::close() {
  if (os_ == nullptr) return dos_error::invalid_handle;
  return std::exchange(os_, nullptr)->close(handle_);
}

}  // namespace dk

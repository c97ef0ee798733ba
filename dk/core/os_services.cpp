/*
 * Holds the file handle owner and those services that can be built on other calls of the
 * interface. Memory calls go to the arena on behalf of its current program, and critical errors go
 * to the one installed handler. The path and program defaults fit a machine where DOS is the
 * system itself.
 */
#include "dk/core/os_services.h"

#include <utility>

namespace dk {

// A null os_ marks a file as closed, so clearing it in the source leaves one owner to close the
// handle.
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
  // os_ is cleared before the call, so a close that fails is not tried again by the destructor.
  return std::exchange(os_, nullptr)->close(handle_);
}

}  // namespace dk

namespace dk {

DosError OsServices::readProgramImage(FileHandle handle, const FilePieces& take) {
  if (const auto start = seek(handle, 0, SeekOrigin::start); !start.ok()) return start.error;
  // The one 128 KB buffer is reused for each read, so `take` must copy whatever it wants to keep.
  std::vector<std::uint8_t> piece(std::size_t{1} << 17);
  for (;;) {
    const auto got = read(handle, piece);
    if (!got.ok()) return got.error;
    if (got.value == 0) return dos_error::none;
    take(std::span<const std::uint8_t>(piece).first(got.value));
  }
}

CriticalErrorHandler OsServices::setCriticalErrorHandler(CriticalErrorHandler handler) {
  return std::exchange(handler_, std::move(handler));
}

CriticalAnswer OsServices::raiseCriticalError(const CriticalError& error) {
  if (!handler_) return CriticalAnswer::fail;
  CriticalAnswer answer = handler_(error);
  // A retry the error does not allow is turned into fail.
  return answer == CriticalAnswer::retry && !error.retry_allowed ? CriticalAnswer::fail : answer;
}

DosResult<OsServices::Allocation> OsServices::allocateMemory(std::uint16_t paragraphs) {
  Allocation out;
  auto segment = memory().allocate(paragraphs, memory().currentProgram(), out.largest_free);
  out.segment = segment.ok() ? segment.value : 0;
  return {segment.error, out};
}

DosResult<std::uint16_t> OsServices::resizeMemory(std::uint16_t segment, std::uint16_t paragraphs) {
  return memory().resize(segment, paragraphs);
}

DosError OsServices::freeMemory(std::uint16_t segment) {
  // The hook is told first, while the block is still allocated.
  if (hook_ != nullptr) hook_->freeingMemory(segment);
  return memory().free(segment);
}

std::uint16_t OsServices::programSegment() { return memory().currentProgram(); }

std::uint16_t OsServices::topOfMemory() {
  return memory().word(memory().currentProgram(), prefix_field::top_of_memory);
}

}  // namespace dk

namespace dk {

DosResult<std::string> OsServices::commandPathOf(std::string_view dosPath) { return canonicalPath(dosPath); }

void OsServices::adoptHostDirectory(std::string_view hostPath) {
  const auto canonical = canonicalPath(hostPath);
  // "C:\WORK" selects drive 2 and then "\WORK"; a bare "C:" selects the root.
  if (!canonical.ok() || canonical.value.size() < 2 || canonical.value[1] != ':') return;
  const char letter = canonical.value[0];
  if (letter < 'A' || letter > 'Z') return;
  if (setCurrentDrive(static_cast<DriveNumber>(letter - 'A'))) return;
  (void)changeDirectory(canonical.value.size() > 2 ? std::string_view(canonical.value).substr(2) : "\\");
}

bool OsServices::isHostProgram(std::string_view) { return false; }

DosResult<ExitStatus> OsServices::startDirectly(std::string_view program, std::string_view file,
                                                std::span<const std::uint8_t> parameters) {
  std::string tail(file);
  // Appending by length keeps zero bytes in the block.
  tail.append(reinterpret_cast<const char*>(parameters.data()), parameters.size());
  return execute(program, tail);
}

std::string OsServices::hostCurrentDirectory() {
  const auto drive = getCurrentDrive();
  const auto directory = getCurrentDirectory(0);
  // A directory that cannot be read gives the drive's root.
  return std::string{static_cast<char>('A' + drive), ':', '\\'} + (directory.ok() ? directory.value : "");
}

}  // namespace dk

#pragma once
// The shared test fixture: a test gets a DOS machine, either the simulated
// one or the host on a fresh temporary directory, and a few helpers that
// read like DOS (read a whole file, write one, list a directory).
//
//   class MyTest : public dk::testing::SimMachineTest {};
//   TEST_F(MyTest, ...) { os.addFile("C:\\A.TXT", "hello"); ... }
//
//   template <class M> class Both : public dk::testing::DosMachineTest<M> {};
//   TYPED_TEST_SUITE(Both, dk::testing::Machines, dk::testing::MachineName);
//   TYPED_TEST(Both, ...) { auto& m = this->machine; m.addFile("A.TXT", "x");
//                           readFile(m.dos(), m.path("A.TXT")); }

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/os_services.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_os.h"

namespace dk::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDirectory {
 public:
  TempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/dk-test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) {
      // Read-only directories inside would stop the removal.
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
      for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
           it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
          std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                       std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(path_, ignored);
    }
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

  // Writes a host file (parents made); `relative` uses "/".
  void write(std::string_view relative, std::string_view content) const {
    std::filesystem::path file = *this / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void makeDirectory(std::string_view relative) const { std::filesystem::create_directories(*this / relative); }
  [[nodiscard]] std::string read(std::string_view relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  [[nodiscard]] bool exists(std::string_view relative) const {
    struct stat info;
    return ::lstat((*this / relative).c_str(), &info) == 0;
  }
  // Host names in the directory, sorted.
  [[nodiscard]] std::vector<std::string> names(std::string_view relative = "") const {
    std::vector<std::string> out;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(relative.empty() ? path_ : *this / relative, ignored))
      out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

// --- Helpers on any DOS machine ----------------------------------------------

inline DosResult<std::string> readFile(OsServices& dos, std::string_view path) {
  auto handle = dos.open(path, OpenAccess::read_only_deny_none);
  if (!handle.ok()) return DosResult<std::string>::failure(handle.error);
  DosFile file(dos, handle.value);
  std::string out;
  std::vector<std::uint8_t> chunk(4096);
  for (;;) {
    auto got = dos.read(handle.value, chunk);
    if (!got.ok()) return DosResult<std::string>::failure(got.error);
    if (got.value == 0) break;
    out.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got.value));
  }
  return {dos_error::none, out};
}

// Creates (or truncates) the file and writes `content`; a short write is error 39.
inline DosError writeFile(OsServices& dos, std::string_view path, std::string_view content,
                          std::uint8_t attributes = 0) {
  auto handle = dos.create(path, attributes);
  if (!handle.ok()) return handle.error;
  DosFile file(dos, handle.value);
  std::vector<std::uint8_t> bytes(content.begin(), content.end());
  auto wrote = dos.write(handle.value, bytes);
  if (!wrote.ok()) return wrote.error;
  if (wrote.value != bytes.size()) return 39;
  return file.close();
}

// Every record find first / find next returns, until the end of the search.
// Stops at the first error other than 18 and records it in `error`. With
// `directoriesOnly` the search starts with find first for directories.
inline std::vector<FindRecord> findAll(OsServices& dos, std::string_view mask, std::uint8_t attributes,
                                       DosError* error = nullptr, bool directoriesOnly = false) {
  std::vector<FindRecord> out;
  FindRecord record;
  DosError e = directoriesOnly ? dos.findFirstDirectory(mask, attributes, record)
                               : dos.findFirst(mask, attributes, record);
  while (e == dos_error::none) {
    out.push_back(record);
    e = dos.findNext(record);
  }
  if (error != nullptr) *error = e == dos_error::no_more_files ? dos_error::none : e;
  return out;
}

inline std::vector<std::string> findNames(OsServices& dos, std::string_view mask,
                                          std::uint8_t attributes = 0x37) {
  std::vector<std::string> out;
  for (const auto& record : findAll(dos, mask, attributes)) out.emplace_back(record.name.data());
  return out;
}

// A critical-error handler that records what it was told and answers from a
// script (then `otherwise`); `onCall` runs before it answers (a test inserts
// the diskette there).
struct CriticalErrorRecorder {
  std::vector<CriticalError> seen;
  std::vector<CriticalAnswer> answers;
  CriticalAnswer otherwise = CriticalAnswer::fail;
  std::function<void(const CriticalError&)> onCall;

  CriticalErrorHandler handler() {
    return [this](const CriticalError& error) {
      seen.push_back(error);
      if (onCall) onCall(error);
      if (seen.size() <= answers.size()) return answers[seen.size() - 1];
      return otherwise;
    };
  }
};

// --- Machines ------------------------------------------------------------------

// The simulated machine; the test area is the root of C:.
struct SimMachine {
  SimOs os;
  static constexpr const char* name = "sim";

  SimMachine() { os.addDrive('E'); }
  // The root of another drive of the machine.
  static std::string otherDrive() { return "E:\\"; }
  OsServices& dos() { return os; }
  // The DOS path of `relative` ("SUB\\A.TXT") in the test area.
  std::string path(std::string_view relative = "") const { return "C:\\" + std::string(relative); }
  void addFile(std::string_view relative, std::string_view content = {}) { os.addFile(path(relative), content); }
  void addDirectory(std::string_view relative) { os.addDirectory(path(relative)); }
};

// The host on a fresh temporary directory mapped as D: (C: stays "/"), the
// current drive and directory D:\; labels are kept in a drives file of a
// second temporary directory.
struct HostMachine {
  TempDirectory dir;
  TempDirectory config;
  HostOs os{settings(dir, config)};
  static constexpr const char* name = "host";

  static HostSettings settings(const TempDirectory& area, const TempDirectory& configuration) {
    HostSettings s;
    DriveMapping d;
    d.host_root = area.path();
    s.drives.set(3, d);
    s.drives_file = configuration / "drives";
    s.config_directory = configuration.path();
    s.working_directory = area.path();
    s.environment = {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"};
    configuration.write("dk", "");
    s.program_file = configuration / "dk";
    return s;
  }

  OsServices& dos() { return os; }
  std::string path(std::string_view relative = "") const { return "D:\\" + std::string(relative); }
  static std::string otherDrive() { return "C:\\"; }
  // `relative` in DOS form ("SUB\\A.TXT"); the host entries are made in lower case.
  void addFile(std::string_view relative, std::string_view content = {}) { dir.write(hostForm(relative), content); }
  void addDirectory(std::string_view relative) { dir.makeDirectory(hostForm(relative)); }
  static std::string hostForm(std::string_view relative) {
    std::string out(relative);
    for (char& c : out) c = c == '\\' ? '/' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  }
};

using Machines = ::testing::Types<SimMachine, HostMachine>;

struct MachineName {
  template <class Machine>
  static std::string GetName(int) {
    return Machine::name;
  }
};

// A test with a fresh simulated machine and a recorder installed as its
// critical-error handler.
class SimMachineTest : public ::testing::Test {
 protected:
  SimMachineTest() { os.setCriticalErrorHandler(critical.handler()); }

  SimOs os;
  CriticalErrorRecorder critical;
};

template <class Machine>
class DosMachineTest : public ::testing::Test {
 protected:
  DosMachineTest() { machine.dos().setCriticalErrorHandler(critical.handler()); }

  Machine machine;
  CriticalErrorRecorder critical;
};

}  // namespace dk::testing

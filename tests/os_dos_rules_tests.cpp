// The DOS rules, one table of cases, each run on the simulated machine and
// on the host (a temporary directory mapped as a drive): device names,
// sharing, the volume-label create, attribute masks and find first / next.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include "sim_fixture.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespaces, since
// inside dk it would name another variable than the one the C library defines.
extern char** environ;

namespace dk {
namespace {

using testing::findAll;

// What a case needs of a machine.
class RuleMachine {
 public:
  // DosRules::machine() hands a case out as a unique_ptr to this base, so the destructor must be
  // virtual: the one of HostRules has a child process to end.
  virtual ~RuleMachine() = default;
  virtual OsServices& dos() = 0;
  // The DOS path of `relative` in the test area, which is the root of its drive.
  virtual std::string path(std::string_view relative = "") const = 0;
  // Default arguments follow the static type of the call. The cases call through RuleMachine& and
  // get the defaults; the overrides do not repeat them, so a call on SimRules or HostRules itself
  // must pass each argument.
  virtual void addFile(std::string_view relative, std::string_view content = {}) = 0;
  virtual void addDirectory(std::string_view relative) = 0;
  // Another program holds the file open: on the sim a scripted holder, on
  // the host the file runs as a program (so that it cannot be written).
  virtual void holdElsewhere(std::string_view relative) = 0;
  // Counts from 1: a path that starts with 'D' gives 4. The volume-label calls take a DriveNumber
  // counted from 0 and therefore subtract 1, while deleteMatching gets this value as it is. The
  // subtraction relies on path() starting with a capital letter.
  [[nodiscard]] std::uint8_t driveCode() const { return static_cast<std::uint8_t>(path()[0] - 'A' + 1); }
};

class SimRules final : public RuleMachine {
 public:
  OsServices& dos() override { return machine_.dos(); }
  std::string path(std::string_view relative) const override { return machine_.path(relative); }
  void addFile(std::string_view relative, std::string_view content) override { machine_.addFile(relative, content); }
  void addDirectory(std::string_view relative) override { machine_.addDirectory(relative); }
  void holdElsewhere(std::string_view relative) override {
    // No second process is involved here: the file is created, then its full DOS path is marked as
    // held. Note the two forms of name, relative for addFile and complete for setSharingViolation.
    machine_.addFile(relative, "MZ");
    machine_.os.setSharingViolation(path(relative), true);
  }

 private:
  testing::SimMachine machine_;
};

class HostRules final : public RuleMachine {
 public:
  ~HostRules() override {
    // holder_ stays -1 until a program was started, and kill() with -1 would signal every process
    // this user may signal, so the test is essential. The child is killed and then reaped here,
    // before the members, machine_ among them, are destroyed.
    if (holder_ > 0) {
      ::kill(holder_, SIGKILL);
      ::waitpid(holder_, nullptr, 0);
    }
  }
  OsServices& dos() override { return machine_.dos(); }
  std::string path(std::string_view relative) const override { return machine_.path(relative); }
  void addFile(std::string_view relative, std::string_view content) override { machine_.addFile(relative, content); }
  void addDirectory(std::string_view relative) override { machine_.addDirectory(relative); }
  void holdElsewhere(std::string_view relative) override {
    // A copy of the sleep program becomes the held file. Linux refuses to open a file for writing
    // while it is being executed, which gives the host a real holder without any locking.
    std::ifstream program("/bin/sleep", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    // An ASSERT leaves just this function, and works here because the function returns void. The
    // test body asks HasFatalFailure() after the setup so that the case is not run without a
    // holder.
    ASSERT_FALSE(bytes.empty());
    std::string host = machine_.dir / testing::HostMachine::hostForm(relative);
    machine_.addFile(relative, bytes);
    ASSERT_EQ(::chmod(host.c_str(), 0755), 0);
    std::string seconds = "60";
    // argv needs writable strings and a closing null, hence the two std::string objects and
    // data(). Sixty seconds outlast the wait below; the destructor normally ends the program
    // sooner, and if the test process dies the child still ends by itself.
    char* argv[] = {host.data(), seconds.data(), nullptr};
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the one good
    // answer. It takes the path as given and does not search PATH.
    ASSERT_EQ(::posix_spawn(&holder_, host.c_str(), nullptr, nullptr, argv, environ), 0);
    // The program holds its file once it runs: wait until the kernel says so.
    for (int i = 0; i < 2000; ++i) {
      char target[4096] = {};
      // Until the child has executed the new program, this link can still name the test binary, so
      // a successful readlink is not enough and the target is compared with the copy. readlink
      // writes no closing zero; the length it returns bounds the view. With 2000 tries and a pause
      // of 1000 microseconds after each, the wait gives up after two seconds or a little more.
      ssize_t length = ::readlink(("/proc/" + std::to_string(holder_) + "/exe").c_str(), target, sizeof target - 1);
      if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == host) return;
      ::usleep(1000);
    }
    FAIL() << "the holding program did not start";
  }

 private:
  testing::HostMachine machine_;
  pid_t holder_ = -1;
};

// --- What a case reports ---------------------------------------------------------

std::string errorText(DosError error) { return "error " + std::to_string(error); }

// An open handle: "device XXXX" (its device information) or "file"; closed again.
std::string handleText(OsServices& dos, DosResult<FileHandle> opened) {
  if (!opened.ok()) return errorText(opened.error);
  // The information is read while the handle is open, and the handle is closed before the answer
  // is chosen, so both outcomes release it. Bit 0x80 marks a device: 0x8084 & 0x80 is 0x80, which
  // gives "device 8084".
  auto information = dos.deviceInformation(opened.value);
  dos.close(opened.value);
  if ((information.value & 0x80) == 0) return "file";
  std::ostringstream out;
  out << "device " << std::hex << std::uppercase << information.value;
  return out.str();
}

// The names a search returns, "." and ".." first as they come, the rest sorted
// (hosts list in their own order); "error N" when it ends in another error.
std::string searchText(OsServices& dos, std::string_view mask, std::uint8_t attributes) {
  DosError error = 0;
  auto found = findAll(dos, mask, attributes, &error);
  // An empty result does not say why, so the search is started once more and the error of
  // findFirst becomes the answer: 18 for no match, 3 for a missing directory.
  if (found.empty()) {
    FindRecord record;
    return errorText(dos.findFirst(mask, attributes, record));
  }
  std::vector<std::string> names;
  for (const auto& record : found) names.emplace_back(record.name.data());
  // Finds the first name that is neither dot entry and sorts from there on: ". .. READONLY.TXT DIR
  // PLAIN.TXT" becomes ". .. DIR PLAIN.TXT READONLY.TXT". With dot entries alone the range to sort
  // is empty.
  auto dots = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n != "." && n != ".."; });
  std::sort(dots, names.end());
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
  // The expected lists carry no suffix, so the ordinary end of a search must leave error at 0;
  // another value is appended after the names already found.
  return error ? out + " error " + std::to_string(error) : out;
}

std::string labelText(RuleMachine& m) {
  // The quotes in the answer keep an empty label, "label ''", apart from an error.
  auto label = m.dos().getVolumeLabel(static_cast<DriveNumber>(m.driveCode() - 1));
  return label.ok() ? "label '" + label.value + "'" : errorText(label.error);
}

// A file with `attributes` set through the DOS services.
void addWithAttributes(RuleMachine& m, std::string_view relative, std::uint8_t attributes) {
  m.addFile(relative, "x");
  ASSERT_EQ(m.dos().setAttributes(m.path(relative), attributes), dos_error::none) << relative;
}

// The mix the attribute-mask cases search: an ordinary, a read-only, a
// hidden and a system file and a directory, in M.
void attributeMix(RuleMachine& m) {
  // M is never added by itself, so addFile is relied on to create the directory. The mix lives
  // below the root because the root has no dot entries, and the directory-mask case expects them.
  m.addFile("M\\PLAIN.TXT", "x");
  addWithAttributes(m, "M\\READONLY.TXT", attribute::read_only);
  addWithAttributes(m, "M\\HIDDEN.TXT", attribute::hidden);
  addWithAttributes(m, "M\\SYSTEM.TXT", attribute::system);
  m.addDirectory("M\\DIR");
}

// Each act turns its result into text, so that handles, searches, labels and sizes can share one
// comparison with expected. Setup and act run once per machine and should keep no state between
// runs.
struct RuleCase {
  const char* name;  // the test's name
  std::function<void(RuleMachine&)> setup;
  std::function<std::string(RuleMachine&)> act;
  const char* expected;
};

// The setup of cases that need none. An empty std::function would throw when the test calls it.
void nothing(RuleMachine&) {}

// The name becomes part of a test name, so it must be unique in the table and hold just letters,
// digits and underscores. A new row runs on both machines without further registration.
const RuleCase rule_cases[] = {
    // Device names: devices in every directory, with or without an extension.
    {"NulWithAnExtensionInASubdirectoryIsTheNullDevice", [](RuleMachine& m) { m.addDirectory("SUB"); },
     [](RuleMachine& m) { return handleText(m.dos(), m.dos().open(m.path("SUB\\NUL.TXT"), OpenAccess::write_only)); },
     "device 8084"},
    {"ConIsTheConsole", nothing,
     [](RuleMachine& m) { return handleText(m.dos(), m.dos().open(m.path("con"), OpenAccess::read_write)); },
     "device 80D3"},
    {"CreatingPrnOpensThePrinterDevice", [](RuleMachine& m) { m.addDirectory("SUB"); },
     [](RuleMachine& m) { return handleText(m.dos(), m.dos().createNew(m.path("SUB\\PRN.OUT"), 0)); }, "device 80C0"},
    {"AFileNamedLikeNoDeviceIsAFile", nothing,
     [](RuleMachine& m) { return handleText(m.dos(), m.dos().create(m.path("COM5"), 0)); }, "file"},
    {"ADeviceIsFoundInAnyDirectory", [](RuleMachine& m) { m.addDirectory("SUB"); },
     [](RuleMachine& m) {
       // The count is checked before found[0] is touched, so a search without a match reports
       // "found 0" instead of reading past an empty vector. 64 is 0x40, the device attribute.
       auto found = findAll(m.dos(), m.path("SUB\\LPT1.DOC"), 0);
       return found.size() == 1 ? std::string(found[0].name.data()) + " " + std::to_string(found[0].attribute)
                                : "found " + std::to_string(found.size());
     },
     "LPT1 64"},
    {"ADeviceHasTheDeviceAttribute", nothing,
     [](RuleMachine& m) { return std::to_string(m.dos().getAttributes(m.path("SUB\\AUX.DAT")).value); }, "64"},
    {"AWildcardNeverNamesADevice", [](RuleMachine& m) { m.addFile("NUX", "x"); },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("NU?"), 0); }, "NUX"},

    // Sharing: a file another program holds open.
    {"WritingAHeldFileInASharingModeIsASharingViolation", [](RuleMachine& m) { m.holdElsewhere("HELD.EXE"); },
     [](RuleMachine& m) {
       // The sharing mode matters as much as the write access: the row after this one opens a held
       // file in compatibility mode for reading and succeeds.
       return handleText(m.dos(), m.dos().open(m.path("HELD.EXE"), OpenAccess::write_only_deny_none));
     },
     "error 32"},
    {"ReadingAHeldFileInCompatibilityModeGoesAhead", [](RuleMachine& m) { m.holdElsewhere("HELD.EXE"); },
     [](RuleMachine& m) { return handleText(m.dos(), m.dos().open(m.path("HELD.EXE"), OpenAccess::read_only)); },
     "file"},
    {"ASharingModeOnAFileNobodyHoldsGoesAhead", [](RuleMachine& m) { m.addFile("FREE.TXT", "x"); },
     [](RuleMachine& m) {
       return handleText(m.dos(), m.dos().open(m.path("FREE.TXT"), OpenAccess::read_write_deny_write));
     },
     "file"},

    // The volume label: created as a file with the label bit in the root.
    {"CreatingWithTheLabelBitInTheRootSetsTheLabel", nothing,
     [](RuleMachine& m) {
       // The label is the 8+3 name without its dot: "NEWLABEL" fills the eight places and "X"
       // follows, giving 'NEWLABELX'. The handle is closed before the label is read back.
       auto handle = m.dos().create(m.path("NEWLABEL.X"), attribute::volume_label);
       if (!handle.ok()) return errorText(handle.error);
       m.dos().close(handle.value);
       return labelText(m);
     },
     "label 'NEWLABELX'"},
    {"CreatingWithTheLabelBitBelowTheRootIsRefused", [](RuleMachine& m) { m.addDirectory("SUB"); },
     [](RuleMachine& m) { return handleText(m.dos(), m.dos().create(m.path("SUB\\LABEL"), attribute::volume_label)); },
     "error 5"},
    {"TheLabelIsFoundWithTheLabelMaskAloneAsAName",
     [](RuleMachine& m) { m.dos().setVolumeLabel(static_cast<DriveNumber>(m.driveCode() - 1), "dos rules"); },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("*.*"), attribute::volume_label); }, "DOS RULE.S"},
    {"TheLabelIsNotAnEntryOfOtherSearches",
     [](RuleMachine& m) {
       // The mask 0x3F of this case includes the label bit 0x08 together with others, and the
       // label must still stay out. The case before finds it because there the label bit stands
       // alone.
       m.dos().setVolumeLabel(static_cast<DriveNumber>(m.driveCode() - 1), "DOS RULES");
       m.addFile("A.TXT", "a");
     },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("*.*"), 0x3F); }, "A.TXT"},
    {"DeletingWithTheLabelBitThroughAControlBlockRemovesTheLabel",
     [](RuleMachine& m) { m.dos().setVolumeLabel(static_cast<DriveNumber>(m.driveCode() - 1), "GOING"); },
     [](RuleMachine& m) {
       // A question mark in every position matches any name, blanks included, so the label need
       // not be known.
       FcbName all;
       all.fill('?');
       DosError e = m.dos().deleteMatching(m.driveCode(), all, attribute::volume_label);
       return e ? errorText(e) : labelText(m);
     },
     "label ''"},

    // Attribute masks: hidden, system and directory entries only when asked for.
    {"MaskZeroFindsOrdinaryAndReadOnlyFiles", attributeMix,
     [](RuleMachine& m) { return searchText(m.dos(), m.path("M\\*.*"), 0); }, "PLAIN.TXT READONLY.TXT"},
    {"TheHiddenBitAddsHiddenFiles", attributeMix,
     [](RuleMachine& m) { return searchText(m.dos(), m.path("M\\*.*"), attribute::hidden); },
     "HIDDEN.TXT PLAIN.TXT READONLY.TXT"},
    {"TheSystemBitAddsSystemFiles", attributeMix,
     [](RuleMachine& m) { return searchText(m.dos(), m.path("M\\*.*"), attribute::system); },
     "PLAIN.TXT READONLY.TXT SYSTEM.TXT"},
    {"TheDirectoryBitAddsDirectoriesWithTheDotsFirst", attributeMix,
     [](RuleMachine& m) { return searchText(m.dos(), m.path("M\\*.*"), attribute::directory); },
     ". .. DIR PLAIN.TXT READONLY.TXT"},
    {"TheRootHasNoDots", [](RuleMachine& m) { m.addDirectory("DIR"); },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("*.*"), attribute::directory); }, "DIR"},
    {"TheDirectoryBitCannotBeSet", [](RuleMachine& m) { m.addFile("A.TXT", "a"); },
     [](RuleMachine& m) { return errorText(m.dos().setAttributes(m.path("A.TXT"), attribute::directory)); },
     "error 5"},

    // Find first / find next.
    {"ASearchWithoutAMatchEndsWithError18", [](RuleMachine& m) { m.addFile("A.TXT", "a"); },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("*.XYZ"), 0x37); }, "error 18"},
    {"ASearchInAMissingDirectoryIsError3", nothing,
     [](RuleMachine& m) { return searchText(m.dos(), m.path("NODIR\\*.*"), 0x37); }, "error 3"},
    {"ASearchBelowAFileIsError3", [](RuleMachine& m) { m.addFile("A.TXT", "a"); },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("A.TXT\\*.*"), 0x37); }, "error 3"},
    {"AQuestionMarkAlsoMatchesTheBlankAfterAName",
     [](RuleMachine& m) {
       // Names compare as if padded with blanks. In "A?.TXT" the question mark takes the blank
       // after "A" or the "B" of "AB"; "ABC" has a letter where the mask has a blank, and "AB.DOC"
       // fails on the extension.
       for (const char* name : {"A.TXT", "AB.TXT", "ABC.TXT", "AB.DOC"}) m.addFile(name, "x");
     },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("A?.TXT"), 0); }, "A.TXT AB.TXT"},
    {"StarDotFindsNamesWithoutAnExtension",
     [](RuleMachine& m) {
       // "*." asks for a blank extension, so README and MAKEFILE match and READ.ME does not.
       for (const char* name : {"README", "READ.ME", "MAKEFILE"}) m.addFile(name, "x");
     },
     [](RuleMachine& m) { return searchText(m.dos(), m.path("*."), 0); }, "MAKEFILE README"},
    {"FindNextAfterTheEndStaysAtError18", [](RuleMachine& m) { m.addFile("ONLY.TXT", "x"); },
     [](RuleMachine& m) {
       // The record carries the search from call to call, so the same one is passed on. The single
       // file uses up findFirst (0); both later calls answer 18.
       FindRecord record;
       std::string out = errorText(m.dos().findFirst(m.path("*.*"), 0, record));
       out += " " + errorText(m.dos().findNext(record));
       return out + " " + errorText(m.dos().findNext(record));
     },
     "error 0 error 18 error 18"},
    {"AFoundFileCarriesItsSize", [](RuleMachine& m) { m.addFile("SIZED.BIN", std::string(1234, 'x')); },
     [](RuleMachine& m) {
       auto found = findAll(m.dos(), m.path("SIZED.BIN"), 0);
       return found.size() == 1 ? std::to_string(std::uint32_t{found[0].size}) : "found " + std::to_string(found.size());
     },
     "1234"},
};

enum class Kind { sim, host };

using RuleParameter = std::tuple<Kind, const RuleCase*>;

class DosRules : public ::testing::TestWithParam<RuleParameter> {
 protected:
  // Builds a new machine for each test, so files, labels and held programs of one case cannot
  // reach another.
  std::unique_ptr<RuleMachine> machine() {
    if (std::get<0>(GetParam()) == Kind::sim) return std::make_unique<SimRules>();
    return std::make_unique<HostRules>();
  }
};

TEST_P(DosRules, GiveTheSameAnswerOnBothMachines) {
  const RuleCase& rule = *std::get<1>(GetParam());
  auto m = machine();
  testing::CriticalErrorRecorder critical;
  // Installed before the setup, so that a critical error raised there also fails the check at the
  // end.
  m->dos().setCriticalErrorHandler(critical.handler());
  rule.setup(*m);
  if (HasFatalFailure()) return;
  EXPECT_EQ(rule.act(*m), rule.expected);
  EXPECT_TRUE(critical.seen.empty()) << "a critical error was raised";
}

// Collects pointers, not copies; they stay valid because rule_cases has static storage.
std::vector<const RuleCase*> allCases() {
  std::vector<const RuleCase*> out;
  for (const auto& rule : rule_cases) out.push_back(&rule);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, DosRules, ::testing::Combine(::testing::Values(Kind::sim, Kind::host),
                                                             ::testing::ValuesIn(allCases())),
                         [](const ::testing::TestParamInfo<RuleParameter>& parameter) {
                           // Gives names such as "Sim_ConIsTheConsole" and "Host_ConIsTheConsole",
                           // so a test filter can pick one machine or one rule.
                           return std::string(std::get<0>(parameter.param) == Kind::sim ? "Sim_" : "Host_") +
                                  std::get<1>(parameter.param)->name;
                         });

}  // namespace
}  // namespace dk

/*
 * Drives the critical error handler on a simulated machine and, at the end, on a real host file
 * system. A failing disk or device call reaches the installed handler, which draws a box and reads
 * keys through the dialog hooks; tests script those keys and keep a copy of the screen buffer for
 * each key read. A scripted answer may first change the machine, so that a retry finds the fault
 * gone. The host check runs in a child process because it changes its mount namespace, and it
 * reports back as a string.
 */
#include "dk/core/critical_error.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "child_check.h"
#include "dialog_fixture.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_os.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using testing::typed;

// The text of a screen row in the buffer as it was when a key was read.
std::string rowText(const CellBuffer& buffer, int row) {
  std::string text;
  for (int c = 0; c < screen_columns; ++c) text.push_back(static_cast<char>(buffer.at(c, row).character));
  return text;
}
// Rows are searched one at a time, so the text must lie within one row; characters compare as raw
// bytes, which is why frames appear as \xBA.
bool showsText(const CellBuffer& buffer, std::string_view text) {
  for (int row = 0; row < 25; ++row)
    if (rowText(buffer, row).find(text) != std::string::npos) return true;
  return false;
}

struct CriticalErrorTest : ::testing::Test, testing::DialogFixture {
  CriticalErrorTest() {
    os.addDrive('A', SimOs::diskette());
    errors.install();
  }
  // Keys the dialogs read; each may first change the machine (insert a diskette...).
  struct Answer {
    KeyWord key;
    std::function<void()> before;
  };
  // Each call starts over: tests count on seen and contexts being empty after it and on answered_
  // standing at zero.
  void answer(std::vector<Answer> answers) {
    answers_ = std::move(answers);
    script({});
    DialogHooks hooks;
    hooks.read_key = [this](std::uint8_t context) {
      contexts.push_back(context);
      // Copied before the answer acts, so the copy shows what the user had in view when the key
      // was read.
      seen.push_back(state->transient.screen_buffer);
      // Reads beyond the list still get a key; they add to seen but not to answered_, which lets a
      // test notice an extra box.
      if (answered_ >= answers_.size()) return KeyWord{0x011B};
      // before must not call answer(), which would replace the list this refers to.
      Answer& a = answers_[answered_++];
      if (a.before) a.before();
      return a.key;
    };
    answered_ = 0;
    dialogs.setHooks(hooks);
  }
  // no_more_files means the drive was read and held no match; critical_error_failed means the
  // handler gave the call up.
  DosError readDriveA() {
    FindRecord record;
    return os.findFirst("A:\\*.*", 0, record);
  }

  // errors takes disk, so disk has to be built first; the fixture base that supplies os and
  // dialogs is built before both.
  DiskCall disk{os, state->transient};
  CriticalErrors errors{dialogs, disk};
  std::vector<Answer> answers_;
  std::size_t answered_ = 0;
};

TEST_F(CriticalErrorTest, EmptyDisketteDriveRetryAfterInserting) {
  os.ejectMedium('A');
  // The diskette goes in while the box waits, so the retried call succeeds, and the single key
  // read shows that no second box came up.
  answer({{keys::enter, [&] { os.insertMedium('A'); }}});
  EXPECT_EQ(readDriveA(), dos_error::no_more_files);  // an empty diskette, read fine
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(showsText(seen[0], " Error "));
  EXPECT_TRUE(showsText(seen[0], "\xBA      Error on drive A      \xBA"));
  EXPECT_TRUE(showsText(seen[0], "\xBA Drive or device not ready. \xBA"));
  EXPECT_TRUE(showsText(seen[0], "\xBA       Retry   Abort        \xBA"));
  EXPECT_EQ(contexts, (std::vector<std::uint8_t>{2}));
  EXPECT_FALSE(state->transient.critical_error_happened);
  // Error colours: the focused Retry in role 32, the box in role 31.
  EXPECT_EQ(seen[0].at(33, 11).attribute, screen.attributeOfRole(32));
  EXPECT_EQ(seen[0].at(30, 11).attribute, screen.attributeOfRole(31));
  EXPECT_EQ(sim.shown().at(40, 10), (Cell{':', 0x1E}));  // screen restored
}

TEST_F(CriticalErrorTest, AbortGives83AndSilencesTheRestOfTheOperation) {
  os.ejectMedium('A');
  // Retry has the focus first, so Right moves to Abort; that makes two key reads for one box.
  answer({{keys::right, {}}, {keys::enter, {}}});
  EXPECT_EQ(readDriveA(), dos_error::critical_error_failed);
  EXPECT_TRUE(state->transient.critical_error_happened);
  EXPECT_EQ(answered_, 2u);
  // While the flag is set no second box appears.
  EXPECT_EQ(readDriveA(), dos_error::critical_error_failed);
  EXPECT_EQ(answered_, 2u);
  EXPECT_EQ(seen.size(), 2u);
  // Esc and the hot letter of Abort fail the call too.
  for (KeyWord k : {keys::esc, typed('a'), keys::f10}) {
    // Left set, the flag would fail the call without showing a box.
    state->transient.critical_error_happened = false;
    answer({{k, {}}});
    EXPECT_EQ(readDriveA(), dos_error::critical_error_failed);
    EXPECT_TRUE(state->transient.critical_error_happened);
  }
}

TEST_F(CriticalErrorTest, SuppressionFailsSilently) {
  os.ejectMedium('A');
  state->transient.critical_error_suppressed = true;
  answer({});
  EXPECT_EQ(readDriveA(), dos_error::critical_error_failed);
  EXPECT_TRUE(seen.empty());
  // A suppressed error does not mark the operation, unlike Abort.
  EXPECT_FALSE(state->transient.critical_error_happened);
}

TEST_F(CriticalErrorTest, PrinterErrorNamesTheDeviceUpToItsFirstBlank) {
  answer({{typed('a'), {}}});
  auto printer = os.open("PRN", OpenAccess::write_only);
  ASSERT_TRUE(printer.ok());
  const std::uint8_t byte[] = {'x'};
  EXPECT_EQ(os.write(printer.value, byte).error, dos_error::critical_error_failed);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(showsText(seen[0], " Error on device PRN: "));
  os.close(printer.value);
}

TEST_F(CriticalErrorTest, LinesAndMessagesOfTheHandler) {
  CriticalError block;
  // Drives count from zero here, so 1 is B.
  block.drive = 1;
  block.error_code = 0;
  EXPECT_EQ(CriticalErrors::firstLine(block), "Error on drive B");
  EXPECT_EQ(CriticalErrors::message(block), "Attempt to write on write-protected disk.");
  // The allocation table flag outranks the error code, which is still 0.
  block.allocation_table = true;
  EXPECT_EQ(CriticalErrors::message(block), "File allocation table bad.");
  CriticalError device;
  device.character_device = true;
  // The name is padded with blanks to eight characters; the line stops at the first blank and adds
  // the colon.
  device.device_name = {'L', 'P', 'T', '1', ' ', ' ', ' ', ' '};
  device.error_code = 9;
  EXPECT_EQ(CriticalErrors::firstLine(device), "Error on device LPT1:");
  EXPECT_EQ(CriticalErrors::message(device), "Printer out of paper.");
  device.error_code = 20;
  EXPECT_EQ(CriticalErrors::message(device), "Insufficient disk space.");
  device.error_code = 22;
  EXPECT_EQ(CriticalErrors::message(device), "Unknown error.");
}

TEST_F(CriticalErrorTest, WithoutRetryOnlyOk) {
  CriticalError error;
  error.retry_allowed = false;
  error.error_code = 12;
  answer({{keys::enter, {}}});
  EXPECT_EQ(errors.handle(error), CriticalAnswer::fail);
  EXPECT_TRUE(showsText(seen[0], "\xBA        Ok        \xBA"));
  EXPECT_FALSE(showsText(seen[0], "Retry"));
}

TEST_F(CriticalErrorTest, ClockAndScreenSaverSuspendedWhileItShows) {
  state->options().clock = 1;
  state->options().screen_blank_delay = 5;
  state->transient.deadline_hours_minutes = 0x0C00;
  dialogs.setHelpTopic(23);
  CriticalError error;
  // Start values that no check expects, so a hook that never ran would be noticed.
  std::uint8_t clockSeen = 9;
  std::uint8_t blankSeen = 9;
  answer({{keys::enter, [&] {
             clockSeen = state->options().clock;
             blankSeen = state->options().screen_blank_delay;
           }}});
  EXPECT_EQ(errors.handle(error), CriticalAnswer::retry);
  EXPECT_EQ(clockSeen, 0);
  EXPECT_EQ(blankSeen, 0);
  EXPECT_EQ(state->options().clock, 1);
  EXPECT_EQ(state->options().screen_blank_delay, 5);
  // The clock and delay come back, but the deadline is left unset.
  EXPECT_EQ(state->transient.deadline_hours_minutes, no_deadline);
  EXPECT_EQ(dialogs.helpTopic(), 23);
}

TEST_F(CriticalErrorTest, DriveRetryPromptTakesOnlyExistingDrives) {
  struct Case {
    std::vector<KeyWord> keys;
    char result;
  };
  // A result of 0 means abort; otherwise it is the drive letter shown when Enter was pressed.
  const Case cases[] = {
      {{keys::enter}, 'A'},
      {{typed('q'), keys::enter}, 'A'},  // no drive Q: nothing changes
      {{typed('c'), keys::enter}, 'C'},
      {{typed('c'), typed('1'), keys::esc}, 0},
      {{keys::f10}, 0},
  };
  for (const auto& c : cases) {
    std::vector<Answer> answers;
    for (KeyWord k : c.keys) answers.push_back({k, {}});
    answer(answers);
    const int beeps = sim.beeps();
    EXPECT_EQ(errors.driveRetryPrompt('A'), c.result);
    // One beep for the prompt; a refused letter adds none.
    EXPECT_EQ(sim.beeps(), beeps + 1);
    EXPECT_EQ(os.getCurrentDrive(), 2);  // C: stays the current drive
    EXPECT_EQ(sim.shown().at(40, 10), (Cell{':', 0x1E}));
  }
  answer({{typed('c'), {}}, {keys::enter, {}}});
  errors.driveRetryPrompt('A');
  EXPECT_TRUE(showsText(seen[0], "Can't read the disk in drive A:"));
  EXPECT_TRUE(showsText(seen[0], "or enter a different drive letter here A:"));
  EXPECT_TRUE(showsText(seen[1], "Can't read the disk in drive C:"));
  EXPECT_TRUE(showsText(seen[1], "or enter a different drive letter here C:"));
  EXPECT_EQ(contexts, (std::vector<std::uint8_t>{2, 2}));
}

TEST_F(CriticalErrorTest, DriveRetryPromptMouseAndKeysTypedAhead) {
  // The box: 53 x 8 from column 14, row 7; the mouse read through the key reader.
  dialogs.setHooks({});
  struct Step {
    int column, row;
    std::uint8_t buttons;
  };
  struct Case {
    std::vector<Step> steps;
    char result;
  };
  // In the last case the left press inside the box changes nothing, and the right press after it
  // takes A.
  const Case cases[] = {
      {{{5, 5, mouse_button::right}, {5, 5, 0}}, 'A'},                     // right: the shown letter
      {{{2, 2, mouse_button::left}, {2, 2, 0}}, 0},                        // left outside: abort
      {{{30, 10, mouse_button::middle}, {30, 10, 0}}, 0},                  // other buttons: abort
      {{{30, 10, mouse_button::left}, {30, 10, 0}, {30, 10, mouse_button::right}, {30, 10, 0}}, 'A'},
  };
  for (const Case& c : cases) {
    // Times are taken from the running clock, which moves on with the cases; the first step falls
    // at now + 200.
    std::uint64_t at = clock.now() + 100;
    for (const Step& s : c.steps) sim.mouseAt(at += 100, s.column, s.row, s.buttons);
    EXPECT_EQ(errors.driveRetryPrompt('A'), c.result) << c.steps.size() << " steps";
    EXPECT_EQ(sim.shown().at(40, 10), (Cell{':', 0x1E}));
  }
  // A letter typed ahead does not count.
  sim.keyAt(clock.now(), typed('c'));
  sim.keyAt(clock.now() + 1000, keys::enter);
  EXPECT_EQ(errors.driveRetryPrompt('A'), 'A');
}

TEST_F(CriticalErrorTest, SharedDisketteAsksForTheOtherLetter) {
  // A: and B: now share one drive, and the map tells which letter it answers to: 1 for A:, 2 for
  // B:.
  os.addSharedDiskette('A', 'B');
  answer({});
  EXPECT_TRUE(errors.disketteCheck("A:\\X.TXT"));  // A: is the active letter
  EXPECT_TRUE(errors.disketteCheck("C:\\X.TXT"));  // a drive of its own never prompts
  EXPECT_TRUE(seen.empty());

  answer({{keys::right, {}}, {keys::enter, {}}});  // Cancel
  EXPECT_FALSE(errors.disketteCheck("B:\\X.TXT"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(showsText(seen[0], " Change drive "));
  EXPECT_TRUE(showsText(seen[0], "Insert diskette for drive B:"));
  EXPECT_EQ(os.getLogicalDriveMap(1).value, 1);  // still answering to A:

  answer({{keys::esc, {}}});
  EXPECT_FALSE(errors.disketteCheck("b:"));

  answer({{keys::enter, {}}});  // Ok
  EXPECT_TRUE(errors.disketteCheck("B:\\X.TXT"));
  EXPECT_EQ(os.getLogicalDriveMap(1).value, 2);  // B: is the active letter now
  answer({});
  EXPECT_TRUE(errors.disketteCheck("B:"));
  EXPECT_TRUE(seen.empty());
}

TEST_F(CriticalErrorTest, RestorePutsThePreviousHandlerBack) {
  errors.restore();
  os.ejectMedium('A');
  answer({{keys::enter, {}}});
  EXPECT_EQ(readDriveA(), dos_error::critical_error_failed);  // the empty handler fails silently
  EXPECT_TRUE(seen.empty());
}

// ---------------------------------------------------------------------------
// The host: a write on a read-only file system reaches the handler as a
// write-protect error, and Retry repeats the write once the file system is
// writable again. The read-only file system is a tmpfs mounted in a child
// process's own mount namespace, so nothing outside the test sees it.
namespace host {

// Returned in place of a failed check, so the caller can skip the test by comparing the text.
constexpr std::string_view no_read_only_mount = "no read-only file system can be mounted here";

bool ownMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Read before entering the user namespace, where the ids have no mapping until the files below
    // are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // Mounting needs privileges; an unprivileged process can get them inside a user namespace of
    // its own.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto write = [](const char* file, const std::string& text) {
      std::FILE* f = std::fopen(file, "w");
      if (f == nullptr) return false;
      const bool ok = std::fputs(text.c_str(), f) >= 0;
      // Buffered text may reach the kernel at close, so the result of fclose counts too.
      return std::fclose(f) == 0 && ok;
    };
    // Without privileges the kernel refuses gid_map until setgroups is denied, so this comes
    // first.
    write("/proc/self/setgroups", "deny");
    // Maps the one outside id to 0 inside: uid 1000 gives "0 1000 1".
    if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Returns the check that failed, "" when all held.
std::string writeOnReadOnlyDisk(const std::string& directory) {
  if (!ownMountNamespace()) return std::string(no_read_only_mount);
  if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) return std::string(no_read_only_mount);

  testing::DialogFixture dialogs;
  HostSettings settings;
  DriveMapping d;
  d.host_root = directory;
  settings.drives.set(3, d);
  settings.working_directory = directory;
  settings.environment = {"COMSPEC=/bin/sh"};
  HostOs os(settings);
  std::uint8_t happened = 0;
  DiskCall disk(os, happened);
  CriticalErrors errors(dialogs.dialogs, disk);
  errors.install();

  bool shown = false;
  bool retry = false;
  DialogHooks hooks;
  int boxes = 0;
  // Runs while the box waits for its key: it notes what the box shows, remounts the tmpfs without
  // the read-only flag and picks Retry, so the repeated create can succeed.
  hooks.read_key = [&](std::uint8_t) -> KeyWord {
    if (++boxes > 1) return keys::esc;  // a second box: the retried write failed again
    const CellBuffer& screen = dialogs.state->transient.screen_buffer;
    shown = showsText(screen, "Error on drive D") && showsText(screen, "Attempt to write on write-protected disk.");
    retry = showsText(screen, " Retry   Abort ");
    ::mount("tmpfs", directory.c_str(), "tmpfs", MS_REMOUNT, "size=64k");
    return keys::enter;
  };
  dialogs.dialogs.setHooks(hooks);
  const auto file = os.create("D:\\NEW.TXT", 0);
  if (!shown) return "no box \"Error on drive D\" with \"Attempt to write on write-protected disk.\"";
  if (!retry) return "the box offers no \" Retry   Abort \"";
  if (!file.ok()) return "the retried create failed with error " + std::to_string(file.error);
  os.close(file.value);
  return {};
}

}  // namespace host

TEST(CriticalErrorOnHost, WriteProtectedDiskShowsRetryAbortAndRetryWorks) {
  // Made in the parent; the child's mounts on it vanish with the child's namespace.
  testing::TempDirectory area;
  const std::string failed = testing::failedCheckInChild([&] { return host::writeOnReadOnlyDisk(area.path()); });
  if (failed == host::no_read_only_mount) GTEST_SKIP() << failed;
  EXPECT_EQ(failed, "") << "failed check in the child with the read-only file system";
}

}  // namespace
}  // namespace dk

// Find file on the simulated machine: the start directories, the search of
// names and contents, the result list and the command's screens and keys.

#include <gtest/gtest.h>

#include "dk/data/find_file_texts.h"
#include "dk/panels/number_format.h"
#include "dk/tools/find_file_command.h"
#include "dk/tools/find_file_search.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

// Wraps the simulated system in the shape FileOpsBench is used with here. Tests reach `os`
// directly to add drives, files and directories.
struct Machine {
  SimOs os;
  OsServices& dos() { return os; }
};

// Runs the search without the command's screens. `list` and `found` outlive the call, so a test
// can look at records, go-to targets and the count after `search` or `subjects` returns. `machine`
// is declared before `bench`, which is built on it.
class FindFile : public ::testing::Test {
 protected:
  FindFile() { machine.os.setCriticalErrorHandler(critical.handler()); }

  // The search of `nameText` as the command runs it; the lines of the list.
  std::vector<std::string> search(std::string_view nameText, std::string_view containing = {},
                                  SearchEnd* end = nullptr) {
    const FindFileStart start = findFileStart(bench.env.disk(), nameText);
    // The list takes its room from the work buffer as it is now, so a test that wants a small list
    // must shrink the buffer before it searches. Each search starts with a new, empty list.
    list = std::make_unique<FoundList>(std::span<std::uint8_t>(bench.state->transient.work_buffer));
    SearchPatterns patterns = compileSearchPattern(containing, false, identityCaseTable());
    FindFileSearch run{bench.env, *list, findFileMask(start.pattern), containing.empty() ? nullptr : &patterns, {}, {}};
    for (const auto& directory : start.directories) {
      run.run(directory);
      // A full list or too little memory ends the whole search; the remaining start directories
      // are not tried.
      if (run.end != SearchEnd::complete) break;
    }
    if (end != nullptr) *end = run.end;
    found = run.found;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list->count(); ++i) {
      // Trailing blanks are cut so that a header can be compared with the bare path, while the
      // columns counted from the left stay in place.
      std::string line(list->at(i).line());
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Names and headers only.
  std::vector<std::string> subjects(std::string_view nameText, std::string_view containing = {}) {
    // Called for what it leaves in `list`; the formatted lines are dropped and the records are
    // read instead.
    search(nameText, containing);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list->count(); ++i)
      out.push_back(list->at(i).kind() == FoundRecord::Kind::separator ? "-" : list->at(i).subject());
    return out;
  }

  Machine machine;
  CriticalErrorRecorder critical;
  FileOpsBench<Machine> bench{machine};
  std::unique_ptr<FoundList> list;
  std::uint32_t found = 0;
};

using Strings = std::vector<std::string>;

SimDriveSpec kind(OsServices::DriveKind driveKind) {
  SimDriveSpec spec;
  spec.kind = driveKind;
  return spec;
}

TEST_F(FindFile, StartDirectoriesAndMasks) {
  machine.os.addDirectory("C:\\DOCS");
  machine.os.addDirectory("C:\\DOCS\\OLD");
  // The relative cases below start from this current directory: "*.TXT" stays in C:\DOCS, and
  // "C:..\x.c" goes up to C:\.
  ASSERT_EQ(machine.os.changeDirectory("C:\\DOCS"), dos_error::none);
  struct Case {
    std::string_view text;
    Strings directories;
    std::string_view mask;
  } cases[] = {
      {"\\*.*", {"C:\\"}, "*.*"},
      {"*.TXT", {"C:\\DOCS"}, "*.TXT"},
      {"readme", {"C:\\DOCS"}, "readme*.*"},
      {"OLD\\", {"C:\\DOCS\\OLD"}, "*.*"},
      {" \\ DOCS \\ a b ", {"C:\\DOCS"}, "ab*.*"},
      {"C:..\\x.c", {"C:\\"}, "x.c"},
      {"ABCDEFGHIJKLMNOP", {"C:\\DOCS"}, "ABCDEFGHIJKL*.*"},
      {"ABCDEFGH.IJKLMNOP", {"C:\\DOCS"}, "ABCDEFGH.IJK"},
      {"   ", {}, "*.*"},
  };
  for (const Case& c : cases) {
    const FindFileStart start = findFileStart(bench.env.disk(), c.text);
    EXPECT_EQ(start.directories, c.directories) << c.text;
    EXPECT_EQ(findFileMask(start.pattern), c.mask) << c.text;
  }
}

TEST_F(FindFile, AllDrivesSearchesFixedAndNetworkDrivesOnly) {
  machine.os.addDrive('A', kind(OsServices::DriveKind::removable));
  machine.os.addDrive('D', kind(OsServices::DriveKind::cdrom));
  machine.os.addDrive('F', kind(OsServices::DriveKind::network));
  // The same two files go on all four drives, so only the drive's kind can decide whether they are
  // listed.
  for (const char* drive : {"A", "C", "D", "F"}) {
    machine.os.addFile(std::string(drive) + ":\\README.TXT", "x");
    machine.os.addFile(std::string(drive) + ":\\SUB\\README", "x");
  }
  // A near miss: the mask readme*.* must not match a name that has the dot after READ.
  machine.os.addFile("C:\\READ.ME", "x");
  EXPECT_EQ(findFileStart(bench.env.disk(), "*:readme").directories, (Strings{"C:\\", "F:\\"}));
  EXPECT_EQ(subjects("*:readme"), (Strings{"C:\\", "readme.txt", "-", "C:\\SUB", "readme", "-", "F:\\",
                                           "readme.txt", "-", "F:\\SUB", "readme"}));
  // Only matches count. The list has 11 lines, but its four headers and three separators are left
  // out of `found`.
  EXPECT_EQ(found, 4u);
}

TEST_F(FindFile, PatternsWithADotAndAnEmptyNameAndDotNames) {
  machine.os.addFile("C:\\A.TXT", "x");
  machine.os.addFile("C:\\B.DOC", "x");
  machine.os.addFile("C:\\TXT", "x");
  // A directory can match the mask too. It is then listed in its parent, in capitals where files
  // are in small letters, and is also searched as a directory with its own header.
  machine.os.addDirectory("C:\\SUB.TXT");
  machine.os.addFile("C:\\SUB.TXT\\C.TXT", "x");
  EXPECT_EQ(subjects("\\*.TXT"), (Strings{"C:\\", "a.txt", "SUB.TXT", "-", "C:\\SUB.TXT", "c.txt"}));
  // An empty name after the backslash stands for *.*, so TXT, which has no extension, is listed
  // here but not above.
  EXPECT_EQ(subjects("\\"), (Strings{"C:\\", "a.txt", "b.doc", "txt", "SUB.TXT", "-", "C:\\SUB.TXT", "c.txt"}));
}

TEST_F(FindFile, FileLineLayout) {
  machine.os.addFile("C:\\DATA\\BIG.DAT", std::string(1234567, 'x'), attribute::archive | attribute::read_only);
  machine.os.addDirectory("C:\\DATA\\SUB", attribute::hidden);
  const Strings lines = search("C:\\DATA\\");
  ASSERT_EQ(lines.size(), 3u);  // SUB holds no match: no header of its own
  EXPECT_EQ(lines[0], "C:\\DATA");
  const std::string& file = lines[1];
  EXPECT_EQ(file.substr(0, 12), "     big.dat");
  // The size is right-aligned in 13 columns: four blanks and the nine characters of 1,234,567.
  EXPECT_EQ(file.substr(19, 13), "    1,234,567");
  // The four attribute places have fixed positions with a dot for one that is not set: archive is
  // first, hidden third and read-only last.
  EXPECT_EQ(file.substr(35, 4), "A..R");
  // Date and time come from the directory entry itself and go through the same country settings,
  // so the test does not depend on the simulated clock or on one date format.
  const FindRecord record = findAll(machine.os, "C:\\DATA\\BIG.DAT", 0x37).at(0);
  EXPECT_EQ(file.substr(39, 3), "   ");
  EXPECT_EQ(file.substr(42, 8), formatDate(record.date, machine.os.countryInfo()));
  EXPECT_EQ(file.substr(50, 2), "  ");
  EXPECT_EQ(file.substr(52, 6), formatTime(record.time, machine.os.countryInfo()));
  const std::string& dir = lines[2];
  EXPECT_EQ(dir.substr(5, 3), "SUB");
  // SUB-DIR takes the place of the size and ends in the same column, 31, counted from 0.
  EXPECT_EQ(dir.substr(25, 7), "SUB-DIR");
  EXPECT_EQ(dir.substr(35, 4), "..H.");
}

TEST_F(FindFile, ContentAcrossAChunkBorderIsFound) {
  const std::string needle = "Find the words that cross the border between chunks";  // 51 bytes
  std::string text(100000, '.');
  // 40 bytes of the needle lie before the border and 11 after it, so neither chunk holds it whole.
  text.replace(find_content_chunk - 40, needle.size(), needle);
  machine.os.addFile("C:\\CROSS.TXT", text);
  std::string late(100000, '.');
  // Here the needle ends with the last byte of the file, which checks that the final, shorter part
  // is searched to its end.
  late.replace(late.size() - needle.size(), needle.size(), needle);
  machine.os.addFile("C:\\LATE.TXT", late);
  machine.os.addFile("C:\\NONE.TXT", std::string(100000, '.'));
  machine.os.addFile("C:\\SHORT.TXT", "find THE WORDS that cross the border between chunks");
  EXPECT_EQ(subjects("\\*.TXT", needle), (Strings{"C:\\", "cross.txt", "late.txt", "short.txt"}));
  // One byte is the shortest text to look for. short.txt has no dot in its contents and drops out,
  // while none.txt now matches.
  EXPECT_EQ(subjects("\\*.TXT", "."), (Strings{"C:\\", "cross.txt", "late.txt", "none.txt"}));
}

TEST_F(FindFile, LongDirectoryPathsAreSkipped) {
  // "C:" and 9 characters a level: 11, 20, ... 56 are searched, 65 and 74 not.
  std::string path = "C:";
  for (int i = 0; i < 8; ++i) {
    path += "\\DIRECTOR";
    machine.os.addDirectory(path);
    machine.os.addFile(path + "\\HIT.TXT", "x");
  }
  const Strings hits = subjects("\\HIT.TXT");
  for (const auto& line : hits) {
    // Headers are the lines that begin with the drive; file names do not.
    if (line.starts_with("C:")) {
      EXPECT_LT(line.size(), find_file_path_limit) << line;
    }
  }
  // Eight levels hold a HIT.TXT, and the two with paths of 65 and 74 characters are left out.
  EXPECT_EQ(std::count(hits.begin(), hits.end(), "hit.txt"), 6);
}

TEST_F(FindFile, AFullListStopsTheSearchAndKeepsTheResults) {
  for (int i = 0; i < 20; ++i) machine.os.addFile("C:\\F" + std::to_string(i) + ".TXT", "x");
  // This must come before the search, because the list is laid over the buffer when the search
  // begins.
  bench.state->transient.work_buffer.assign(found_record_size * 9, 0);  // room for 8 records
  SearchEnd end{};
  const Strings lines = search("\\*.TXT", {}, &end);
  EXPECT_EQ(end, SearchEnd::list_full);
  EXPECT_EQ(lines.size(), 7u);  // the header and six files, one record to spare
  // The header takes a record but is no match, so seven lines make six files found.
  EXPECT_EQ(found, 6u);
}

// The file does contain "x", so the empty list comes from the small buffer and not from a missing
// match. The end value is what tells the two apart.
TEST_F(FindFile, TooLittleMemoryForTheContentTestStops) {
  machine.os.addFile("C:\\A.TXT", "x");
  bench.state->transient.work_buffer.assign(3000, 0);
  SearchEnd end{};
  EXPECT_TRUE(search("\\*.*", "x", &end).empty());
  EXPECT_EQ(end, SearchEnd::no_memory);
}

TEST_F(FindFile, GoToTargets) {
  machine.os.addFile("C:\\A\\ONE.TXT", "x");
  machine.os.addFile("C:\\B\\TWO.TXT", "x");
  // The call fills `list`, which the checks below read.
  search("\\*.TXT");
  // 0 C:\A, 1 one.txt, 2 separator, 3 C:\B, 4 two.txt
  ASSERT_EQ(list->count(), 5u);
  EXPECT_EQ(list->targetOf(0).directory, "C:\\A");
  EXPECT_EQ(list->targetOf(0).file, "");
  EXPECT_EQ(list->targetOf(1).file, "one.txt");
  EXPECT_EQ(list->targetOf(4).directory, "C:\\B");
  EXPECT_EQ(list->targetOf(4).file, "two.txt");
  // A separator belongs to the group after it, so going to it leads to C:\B.
  EXPECT_EQ(list->targetOf(2).directory, "C:\\B");
}

TEST_F(FindFile, BadInputNeverBreaksTheSearch) {
  machine.os.addFile("C:\\X.TXT", "abc");
  const std::string longText(64, 'Q');
  // The name is cut to twelve Qs before the search, and no file matches it.
  EXPECT_TRUE(subjects(longText).empty());
  EXPECT_TRUE(subjects("\\*.*", longText).empty());
  // After the overlong texts an ordinary search still finds its file.
  EXPECT_EQ(subjects("\\*.*", "b"), (Strings{"C:\\", "x.txt"}));
  EXPECT_TRUE(subjects("Q:\\*.*").empty());  // no such drive
  EXPECT_TRUE(subjects("C:\\MISSING\\*.*").empty());
}

// --- The command ----------------------------------------------------------

class FindFileCommand : public FindFile {
 protected:
  // Runs the whole command on scripted keys. They must be queued first, and the dialog takes its
  // starting texts from the state's carry-over.
  FindFileOutcome command() {
    FindFileServices services{bench.env, bench.key_reader, memory, {}};
    return findFileCommand(services);
  }
  // A member and not a local, so it is shared when one test runs the command twice.
  SearchMemory memory;
};

TEST_F(FindFileCommand, OneFileFoundAndGoToTheFile) {
  machine.os.addFile("C:\\DOCS\\README.TXT", "hello");
  machine.os.addFile("C:\\OTHER.TXT", "bye");
  bench.state->carryOver().find_file_name.assign("\\readme");
  // The first Enter accepts the dialog, the second goes to the file under the cursor in the result
  // list.
  bench.keys({enter_key, enter_key});
  const FindFileOutcome outcome = command();
  EXPECT_EQ(bench.shown("1 file found."), 1);
  EXPECT_EQ(bench.shown(" Find File "), 2);
  EXPECT_EQ(bench.shown("C:\\DOCS"), 1);
  EXPECT_EQ(outcome.end, FindFileEnd::go_to);
  EXPECT_EQ(outcome.directory, "C:\\DOCS");
  EXPECT_EQ(outcome.file, "readme.txt");
  // The command has changed the current directory itself. Drives count from 1 in this call, so 3
  // is C:, and the path comes without drive or leading backslash.
  EXPECT_EQ(machine.os.getCurrentDirectory(3).value, "DOCS");

  PanelRecord panel = bench.panelOn("C:\\");
  // The panel gets the new path and a single entry with the found name, and is marked to be read
  // again.
  showFoundInPanel(panel, outcome);
  EXPECT_EQ(panel.path(), "C:\\DOCS");
  ASSERT_EQ(panel.entries.size(), 1u);
  EXPECT_EQ(panel.entries[0].nameView(), "readme.txt");
  EXPECT_EQ(panel.reread_needed, 1);
}

TEST_F(FindFileCommand, GoToOnAHeaderChangesDirectoryWithoutAFile) {
  machine.os.addFile("C:\\DOCS\\A.TXT", "x");
  machine.os.addFile("C:\\DOCS\\B.TXT", "x");
  bench.state->carryOver().find_file_name.assign("\\*.TXT");
  // Home moves the cursor from the file lines up to the header, so the second Enter finds a
  // directory and no file name.
  bench.keys({enter_key, keys::home, enter_key});
  const FindFileOutcome outcome = command();
  EXPECT_EQ(bench.shown("2 files found."), 2);
  EXPECT_EQ(outcome.end, FindFileEnd::go_to);
  EXPECT_EQ(outcome.directory, "C:\\DOCS");
  EXPECT_EQ(outcome.file, "");
}

TEST_F(FindFileCommand, NewSearchKeepsTheTextsAndEscQuits) {
  machine.os.addFile("C:\\A.TXT", "needle");
  bench.state->carryOver().find_file_name.assign("\\*.TXT");
  storeSearchString(bench.state->carryOver(), "needle");
  // Enter searches, Tab Enter is New search, Enter searches again, Esc quits.
  bench.keys({enter_key, keys::tab, enter_key, enter_key, escape_key});
  const FindFileOutcome outcome = command();
  EXPECT_EQ(outcome.end, FindFileEnd::quit);
  // Three of the five keys are read while the results are up: Tab, the Enter on New search and the
  // final Esc.
  EXPECT_EQ(bench.shown("1 file found."), 3);
  EXPECT_EQ(bench.state->carryOver().find_file_name.text(), "\\*.TXT");
  EXPECT_EQ(searchString(bench.state->carryOver()), "needle");
}

TEST_F(FindFileCommand, EscInTheDialogEndsAndAnEmptyTextEnds) {
  bench.keys({escape_key});
  EXPECT_EQ(command().end, FindFileEnd::quit);
  // Esc must end the command at once, without waiting for a second key.
  EXPECT_EQ(bench.keysRead(), 1u);
  bench.state->carryOver().find_file_name.assign("");
  bench.keys({enter_key});
  EXPECT_EQ(command().end, FindFileEnd::quit);
  // Enter on an empty name ends the command before any search, so no result line appears.
  EXPECT_EQ(bench.shown("found."), 0);
}

TEST_F(FindFileCommand, EscDuringTheSearchStopsItAndKeepsTheResults) {
  for (int i = 0; i < 5; ++i) machine.os.addFile("C:\\D" + std::to_string(i) + "\\F.TXT", "x");
  bench.state->carryOver().find_file_name.assign("\\F.TXT");
  // This key goes to the display's keyboard, apart from the scripted keys below, so that the
  // running search meets it. The scripted Esc then leaves the result list.
  bench.display.key(escape_key);  // waiting before the first match
  bench.keys({enter_key, escape_key});
  EXPECT_EQ(command().end, FindFileEnd::quit);
  // Five files match, so a count of zero shows that the search stopped early.
  EXPECT_EQ(bench.shown("0 files found."), 1);
}

TEST_F(FindFileCommand, TheListFollowsTheNewestResult) {
  // Numbering from 10 gives the names F10 to F39, all of one length, so no name is part of another
  // and the counts below are exact.
  for (int i = 0; i < 30; ++i) machine.os.addFile("C:\\F" + std::to_string(10 + i) + ".TXT", "x");
  bench.state->carryOver().find_file_name.assign("\\*.TXT");
  bench.keys({enter_key, escape_key});
  (void)command();
  EXPECT_EQ(bench.shown("30 files found."), 1);
  EXPECT_EQ(bench.shown("f39.txt"), 1);  // the newest line is visible
  EXPECT_EQ(bench.shown("f10.txt"), 0);  // the first ones scrolled away
}

}  // namespace
}  // namespace dk::testing

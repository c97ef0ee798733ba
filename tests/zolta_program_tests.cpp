// ZOLTA on real files in a temporary directory: through the library with the DOS chunk of
// 2,048 bytes and with the chunk the program uses, and through the program itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "zolta/search.h"
#include "zolta_test_support.h"

namespace zolta {
namespace {

namespace fs = std::filesystem;
using namespace zolta::testing;

constexpr std::size_t dosChunk = 2048;

const std::string usageText =
    "ZOLTA v1.0, find string in binary file\n"
    "\n"
    "Usage: zolta <string> <file>\n"
    "Returns: errorlevel 1 when found. 0 when not found.\n";

// The arguments of a run; "{file}" stands for the path of the case's file.
struct Case {
    std::string name;
    std::vector<std::string> arguments;
    // An empty string here still creates a file of zero bytes; std::nullopt is what leaves the
    // file out.
    std::optional<std::string> fileContent;  // no file at all when empty
    int exitCode;
    std::string standardOutput;
    std::string errorOutput;
};

// None of the patterns searched for contains a dot, so filler can neither start nor extend a
// match.
std::string filler(std::size_t size) { return std::string(size, '.'); }

std::string mixedCaseText(std::size_t size) {
    std::string text;
    for (std::size_t index = 0; index < size; ++index) {
        // 11 and 26 share no factor, so the letters run through the whole alphabet before
        // repeating, with a capital at every seventh place. Indexes 0 to 3 give 'a', 'l', 'w',
        // 'H'.
        text += static_cast<char>((index % 7 == 3 ? 'A' : 'a') + index * 11 % 26);
    }
    return text;
}

std::string lowerCase(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character + 32);
    }
    return text;
}

const std::string fileArgument = "{file}";

// File sizes are built from `chunk`, so the borders fall where the case names say for either chunk
// size: filler(chunk - 6) plus "needle" fills one chunk exactly.
std::vector<Case> casesFor(std::size_t chunk) {
    // A failed open is expected on standard output with exit code 0, whereas a failed read is
    // reported on the error output.
    const std::string opening = "Error opening \"{file}\" for reading\n";
    std::vector<Case> cases = {
        {"no arguments", {}, "HELLO", 0, usageText, ""},
        {"one argument", {"hello"}, "HELLO", 0, usageText, ""},
        {"empty string", {"", fileArgument}, "HELLO", 0, usageText, ""},
        {"hello in HeLLo", {"hello", fileArgument}, "say HeLLo!", 1, "", ""},
        {"E4h does not match C4h", {"b\xE4r", fileArgument}, "B\xC4R", 0, "", ""},
        {"E4h matches E4h", {"b\xE4r", fileArgument}, "B\xE4R", 1, "", ""},
        {"not found", {"hello", fileArgument}, "help, hell, lo", 0, "", ""},
        {"ends at the last byte", {"needle", fileArgument}, filler(3 * chunk + 17) + "NeeDLE", 1, "", ""},
        {"ends at the last byte of a full chunk", {"needle", fileArgument}, filler(chunk - 6) + "needle", 1, "", ""},
        {"empty file", {"hello", fileArgument}, "", 0, "", ""},
        {"longer than the file", {"abcdefgh", fileArgument}, "abcdefg", 0, "", ""},
        {"missing file", {"hello", fileArgument}, std::nullopt, 0, opening, ""},
        {"third argument ignored", {"hello", fileArgument, "extra"}, "HELLO", 1, "", ""},
        {"only match in the last of several chunks", {"MaTcH", fileArgument},
         filler(5 * chunk + 123) + "match" + filler(chunk / 2), 1, "", ""},
    };
    // With 0 the text starts a chunk, with 5 it ends one, and with 2 the chunk ends after "Ab", so
    // a match has to be recognised across two reads.
    for (std::size_t before = 0; before <= 5; ++before) {
        cases.push_back({"abcde with " + std::to_string(before) + " bytes before the chunk boundary",
                         {"abcde", fileArgument}, filler(chunk - before) + "AbCdE" + filler(9), 1, "", ""});
    }
    // With chunks of 2,048 bytes this pattern is almost 49 chunks long, so no single read can hold
    // it. It is passed in lower case against mixed case in the file and matches through folding
    // alone.
    const std::string longPattern = mixedCaseText(100'000);
    std::string nearMiss = longPattern;
    nearMiss.back() = '#';
    cases.push_back({"pattern of 100,000 bytes", {lowerCase(longPattern), fileArgument},
                     filler(chunk + 5) + longPattern + filler(chunk), 1, "", ""});
    cases.push_back({"pattern of 100,000 bytes, last byte differs", {lowerCase(longPattern), fileArgument},
                     filler(chunk + 5) + nearMiss + filler(chunk), 0, "", ""});
    return cases;
}

std::string replaceFile(std::string text, const std::string& file) {
    // Each search starts again from the beginning, so `file` must not contain {file} itself, or
    // the loop would not end.
    for (auto at = text.find(fileArgument); at != std::string::npos; at = text.find(fileArgument)) {
        text.replace(at, fileArgument.size(), file);
    }
    return text;
}

enum class Runner { libraryDosChunk, libraryChosenChunk, program };

// GoogleTest builds a new fixture for each test and Runner, so each gets its own directory, while
// the cases inside one test share it.
class ZoltaCases : public ::testing::TestWithParam<Runner> {
protected:
    std::size_t chunk() const { return GetParam() == Runner::libraryDosChunk ? dosChunk : chunkSize; }

    Outcome run(const std::vector<std::string>& arguments) const {
        if (GetParam() == Runner::program) return runProgram(arguments, directory_.path());
        return runLibrary(arguments, chunk());
    }

    TemporaryDirectory directory_;
};

TEST_P(ZoltaCases, GiveTheirExitCodeAndMessages) {
    for (const auto& testCase : casesFor(chunk())) {
        SCOPED_TRACE(testCase.name);
        const fs::path file = directory_.path() / "data.bin";
        // The cases share one path, so the previous file has to go first; otherwise the
        // missing-file case would find it. Removing a file that is not there is no error.
        fs::remove(file);
        if (testCase.fileContent) std::ofstream(file, std::ios::binary) << *testCase.fileContent;
        std::vector<std::string> arguments;
        for (const auto& argument : testCase.arguments) arguments.push_back(replaceFile(argument, file.string()));

        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, testCase.exitCode);
        EXPECT_EQ(outcome.standardOutput, replaceFile(testCase.standardOutput, file.string()));
        EXPECT_EQ(outcome.errorOutput, testCase.errorOutput);
    }
}

// Reading a process's memory at address 0 fails with an input/output error.
TEST_P(ZoltaCases, ReadErrorEndsTheSearchWithExitCodeZero) {
    // In the library runs this is the memory of the test process, in the program run that of the
    // program. The open succeeds and the read fails, which keeps this apart from the opening
    // error.
    const std::string name = "/proc/self/mem";
    const Outcome outcome = run({"hello", name});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.errorOutput, "Error reading \"" + name + "\"\n");
}

// On DOS a directory cannot be opened as a file.
TEST_P(ZoltaCases, DirectoryCannotBeOpened) {
    for (const fs::path& name : {directory_.path(), directory_.path() / "."}) {
        // Linux lets a directory be opened for reading and fails at the first read, so the search
        // needs its own check to give the opening message.
        const Outcome outcome = run({"hello", name.string()});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.standardOutput, "Error opening \"" + name.string() + "\" for reading\n");
        EXPECT_EQ(outcome.errorOutput, "");
    }
}

// Writes `content` in pieces of `piece` bytes; a reader that has ended makes a write fail.
void writeInPieces(int descriptor, const std::string& content, std::size_t piece) {
    for (std::size_t at = 0; at < content.size(); at += piece) {
        const std::size_t size = std::min(piece, content.size() - at);
        if (::write(descriptor, content.data() + at, size) != static_cast<ssize_t>(size)) return;
    }
}

// A pipe or a FIFO delivers the data a piece at a time, often fewer bytes than a chunk
// and fewer than the pattern. The writer keeps writing after a match is found.
struct StreamCase {
    std::string name;
    std::string pattern;
    std::string content;
    std::size_t piece;
    int exitCode;
};

std::vector<StreamCase> streamCases() {
    const std::string longPattern = mixedCaseText(3000);
    // In the second case 4,093 dots leave room for "NEE" in the first write, and "DLE" comes with
    // the next. The 200,000 bytes behind it are more than a Linux pipe holds by default, so the
    // program can stop while the writer is still busy.
    return {
        {"found at the end", "needle", filler(300'000) + "NeEdLe", 4096, 1},
        {"found across pieces", "needle", filler(4093) + "NEEDLE" + filler(200'000), 4096, 1},
        {"not found", "needle", filler(300'000) + "needl", 4096, 0},
        {"pattern longer than a piece", lowerCase(longPattern), filler(5000) + longPattern, 1000, 1},
        {"pattern longer than a piece, last byte differs", lowerCase(longPattern) + "x", filler(5000) + longPattern + "y",
         1000, 0},
    };
}

TEST(ZoltaStreams, PipeAsTheFile) {
    // A program that stops at its match closes the pipe early; without this, the next write would
    // kill the test process instead of failing.
    std::signal(SIGPIPE, SIG_IGN);
    for (const auto& streamCase : streamCases()) {
        SCOPED_TRACE(streamCase.name);
        const TemporaryDirectory directory;
        int ends[2];
        // O_CLOEXEC keeps the write end from surviving exec in the child; a reader that still
        // holds a write end of its own pipe does not see the end of the data.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = startProgram({streamCase.pattern, "/dev/stdin"}, directory.path(), ends[0]);
        ::close(ends[0]);
        // The parent's read end is already closed, so writes fail once the program is gone instead
        // of blocking on a full pipe. The write end closes before finishProgram, because a search
        // without a match needs the end of the data to finish.
        writeInPieces(ends[1], streamCase.content, streamCase.piece);
        ::close(ends[1]);
        const Outcome outcome = finishProgram(child, directory.path());
        EXPECT_EQ(outcome.exitCode, streamCase.exitCode);
        EXPECT_EQ(outcome.standardOutput, "");
        EXPECT_EQ(outcome.errorOutput, "");
    }
}

TEST(ZoltaStreams, FifoAsTheFile) {
    std::signal(SIGPIPE, SIG_IGN);
    for (const auto& streamCase : streamCases()) {
        SCOPED_TRACE(streamCase.name);
        const TemporaryDirectory directory;
        const fs::path fifo = directory.path() / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Started before the open below, which blocks until a reader appears; in the other order
        // the test would hang.
        const pid_t child = startProgram({streamCase.pattern, fifo.string()}, directory.path());
        const int writer = ::open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
        ASSERT_GE(writer, 0);
        writeInPieces(writer, streamCase.content, streamCase.piece);
        ::close(writer);
        const Outcome outcome = finishProgram(child, directory.path());
        EXPECT_EQ(outcome.exitCode, streamCase.exitCode);
        EXPECT_EQ(outcome.standardOutput, "");
        EXPECT_EQ(outcome.errorOutput, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Zolta, ZoltaCases,
                         ::testing::Values(Runner::libraryDosChunk, Runner::libraryChosenChunk, Runner::program),
                         [](const auto& parameter) {
                             // GoogleTest needs these names to be unique and free of spaces and
                             // punctuation. There is no default, so a compiler that checks
                             // switches can warn about a Runner without a name.
                             switch (parameter.param) {
                                 case Runner::libraryDosChunk: return std::string("LibraryChunk2048");
                                 case Runner::libraryChosenChunk: return std::string("LibraryChosenChunk");
                                 case Runner::program: return std::string("Program");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace zolta

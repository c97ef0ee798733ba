/*
 * Runs a search in two ways and returns the exit code and both outputs in an Outcome. runLibrary
 * calls runZolta in the test's own process with string streams; startProgram spawns ZOLTA_BINARY
 * with its outputs sent to two files, and finishProgram waits for it and reads them back. Start
 * and finish are separate so that a test can act while the child runs. Both need the same
 * directory, which must exist until the files are read.
 */
#pragma once
// Running ZOLTA in tests: through the library with a given chunk, and as the program
// itself with its output in files of a temporary directory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zolta/program.h"

namespace zolta::testing {

namespace fs = std::filesystem;

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards
        // holds the path of the new directory.
        std::string name = (fs::temp_directory_path() / "zolta-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TemporaryDirectory() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time, perhaps while the other object still
    // uses it.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Outcome {
    // Stays -1 when the program could not be started, and is also -1 when it ended by a signal.
    int exitCode = -1;
    std::string standardOutput;
    std::string errorOutput;
};

inline std::string readAll(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline Outcome runLibrary(const std::vector<std::string>& arguments, std::size_t chunk) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.exitCode = runZolta(views, out, err, chunk);
    outcome.standardOutput = out.str();
    outcome.errorOutput = err.str();
    return outcome;
}

// Starts the program with its output going to files in `directory` and, unless it is -1,
// `input` as its standard input; -1 when it could not be started.
inline pid_t startProgram(const std::vector<std::string>& arguments, const fs::path& directory, int input = -1) {
    const std::string outPath = (directory / "stdout").string();
    const std::string errPath = (directory / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    // The path goes first as argv[0]. The copies give the writable char pointers that posix_spawn
    // takes, and the vector must not change once argv points into it.
    std::vector<std::string> all = {ZOLTA_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, ZOLTA_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

inline Outcome finishProgram(pid_t child, const fs::path& directory) {
    Outcome outcome;
    if (child < 0) return outcome;
    int status = 0;
    // The child must have ended before its files are read, or the output could be incomplete.
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.standardOutput = readAll(directory / "stdout");
    outcome.errorOutput = readAll(directory / "stderr");
    return outcome;
}

inline Outcome runProgram(const std::vector<std::string>& arguments, const fs::path& directory) {
    return finishProgram(startProgram(arguments, directory), directory);
}

}  // namespace zolta::testing

#include "zolta/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "zolta/pattern.h"
#include "zolta/search.h"

namespace zolta {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A directory cannot be opened as a file, as on DOS.
FileHandle openForReading(const std::string& name) {
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) return nullptr;
    return FileHandle(std::fopen(name.c_str(), "rb"));
}

void showUsage(std::ostream& out) {
    out << "ZOLTA v1.0, find string in binary file\n"
           "\n"
           "Usage: zolta <string> <file>\n"
           "Returns: errorlevel 1 when found. 0 when not found.\n";
}

}  // namespace

int runZolta(std::span<const std::string_view> arguments, std::ostream& standardOutput,
             std::ostream& errorOutput, std::size_t chunk) {
    // An empty string can only be given by quoting, usually from an unset batch
    // variable; it would "occur" in every non-empty file, so it gets the usage text.
    if (arguments.size() < 2 || arguments[0].empty()) {
        showUsage(standardOutput);
        return exitNotFound;
    }
    const SearchPattern pattern(arguments[0]);
    const std::string fileName(arguments[1]);

    auto buffer = SearchBuffer::allocate(pattern.size(), chunk);
    if (!buffer) {
        standardOutput << "Error allocating " << pattern.size() + chunk << " bytes of memory\n";
        return exitNotFound;
    }
    const FileHandle file = openForReading(fileName);
    if (!file) {
        standardOutput << "Error opening \"" << fileName << "\" for reading\n";
        return exitNotFound;
    }
    // Each chunk goes straight from the file into the search buffer.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    switch (searchFile(*file, pattern, *buffer)) {
        case SearchResult::found:
            return exitFound;
        case SearchResult::notFound:
            return exitNotFound;
        case SearchResult::readError:
            errorOutput << "Error reading \"" << fileName << "\"\n";
            return exitNotFound;
    }
    return exitNotFound;
}

}  // namespace zolta

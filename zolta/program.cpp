#include "zolta/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "zolta/pattern.h"
#include "zolta/search.h"

namespace zolta {

namespace {

class OpenFile {
public:
    // A directory cannot be opened as a file, as on DOS.
    explicit OpenFile(const std::string& name) : descriptor_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status {};
        if (descriptor_ >= 0 && (::fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode))) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~OpenFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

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
    const OpenFile file(fileName);
    if (!file.isOpen()) {
        standardOutput << "Error opening \"" << fileName << "\" for reading\n";
        return exitNotFound;
    }
    switch (searchFile(file.descriptor(), pattern, *buffer)) {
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

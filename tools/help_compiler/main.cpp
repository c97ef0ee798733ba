// dk_help_compiler SOURCE OUTPUT: builds DK.HLP from the help source.
// Every problem is reported as "SOURCE:LINE: message"; then nothing is
// written and the exit code is 1.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/help_compiler/help_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dk_help_compiler SOURCE OUTPUT\n";
    // Wrong usage returns 2, apart from the 1 for a failed build.
    return 2;
  }
  const std::string sourcePath = argv[1];
  const std::filesystem::path outputPath = argv[2];
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::cerr << sourcePath << ": cannot be read\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The string is a temporary that lasts only through this call; parse copies the titles and lines
  // it keeps.
  auto parsed = dk::help_source::parse(text.str());
  std::vector<std::uint8_t> bytes;
  // build adds its problems to the same list, so the next test catches those of both steps.
  if (parsed.ok()) bytes = dk::help_source::build(parsed.source, parsed.problems);
  if (!parsed.ok()) {
    for (const auto& p : parsed.problems)
      std::cerr << sourcePath << ':' << (p.line > 0 ? std::to_string(p.line) + ":" : std::string()) << " error: "
                << p.message << '\n';
    return 1;
  }
  // The bytes go to a neighbouring name first, so that a return before the rename leaves an
  // existing output file as it was.
  std::filesystem::path temporary = outputPath;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << temporary.string() << ": cannot be written\n";
      return 1;
    }
  }
  // With an error code a failed rename is reported below instead of throwing.
  std::error_code error;
  std::filesystem::rename(temporary, outputPath, error);
  if (error) {
    std::cerr << outputPath.string() << ": " << error.message() << '\n';
    return 1;
  }
  return 0;
}

/*
 * Finds DK's directories from the raw environment block, a run of zero-terminated NAME=value
 * strings closed by an empty one, with the program's path behind it. readEnvironment locates the
 * parts as offsets, and the lookups read strings at them. Each lookup fetches the block again, so
 * nothing is kept between calls.
 */
#include "dk/core/environment.h"

namespace dk {

namespace {

// A directory the user gave (DOS or host path) in DOS form; the value as it
// is when it cannot be translated.
std::string userDirectory(OsServices& os, std::string_view value) {
  const auto translated = os.translateUserPath(value);
  return translated.ok() ? translated.value : std::string(value);
}

}  // namespace

EnvironmentLayout readEnvironment(OsServices& os) {
  EnvironmentLayout env{os.environmentBlock(), 0, 0};
  const auto& b = env.block;
  std::size_t i = 0;
  while (i < b.size() && b[i] != 0) {
    while (i < b.size() && b[i] != 0) ++i;
    ++i;
  }
  env.strings_end = i;
  // `i` stands on the closing zero, and a 16-bit word lies between it and the path: with "A=1" as
  // the only string, i is 4 and the path starts at 7. An offset of 0 can therefore mean no path.
  if (i + 3 <= b.size()) env.program_path = i + 3;
  return env;
}

std::string stringAt(const std::vector<std::uint8_t>& block, std::size_t offset) {
  std::string out;
  while (offset < block.size() && block[offset] != 0) out.push_back(static_cast<char>(block[offset++]));
  return out;
}

// Offset of the value of NAME= (0 = absent).
std::size_t valueOffset(const EnvironmentLayout& env, std::string_view name) {
  std::size_t i = 0;
  while (i < env.strings_end) {
    const std::string entry = stringAt(env.block, i);
    // The "=" test keeps "DK" from matching "DKX=1". Case counts, and the first match wins.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return i + name.size() + 1;
    i += entry.size() + 1;
  }
  return 0;
}

std::string programPath(OsServices& os) {
  const EnvironmentLayout env = readEnvironment(os);
  return env.program_path == 0 ? std::string{} : stringAt(env.block, env.program_path);
}

std::optional<std::string> environmentValue(OsServices& os, std::string_view name) {
  const EnvironmentLayout env = readEnvironment(os);
  const std::size_t offset = valueOffset(env, name);
  if (offset == 0) return std::nullopt;
  return stringAt(env.block, offset);
}

std::string findHomeDirectory(OsServices& os) {
  const auto value = environmentValue(os, "DK");
  if (!value || value->empty()) return os.defaultHomeDirectory();
  std::string home = userDirectory(os, *value);
  // Gives a directory from DK its closing backslash; the default home above is returned as it
  // comes.
  if (home.empty() || home.back() != '\\') home.push_back('\\');
  return home;
}

std::vector<std::string> readOnlyFileDirectories(OsServices& os, std::string_view homeDirectory) {
  std::vector<std::string> directories;
  auto add = [&](std::string directory) {
    for (const std::string& known : directories)
      if (known == directory) return;
    directories.push_back(std::move(directory));
  };
  if (!homeDirectory.empty()) add(std::string(homeDirectory));
  const std::string program = programPath(os);
  const std::size_t slash = program.rfind('\\');
  if (slash == std::string::npos) return directories;
  const std::string own = program.substr(0, slash + 1);
  add(own);
  // Starting at size - 2 skips the closing backslash: "C:\DK\BIN\" gives "C:\DK\SHARE\DK\". A
  // program in the root has no parent and adds nothing more.
  const std::size_t parent = own.rfind('\\', own.size() - 2);
  if (own.size() >= 2 && parent != std::string::npos) add(own.substr(0, parent + 1) + "SHARE\\DK\\");
  return directories;
}

// An empty variable counts as unset. No backslash is added here, so callers must cope with a
// result with or without one.
std::string findTemporaryDirectory(OsServices& os, std::string_view home) {
  if (const auto temp = environmentValue(os, "TEMP"); temp && !temp->empty()) return userDirectory(os, *temp);
  if (const auto tmpdir = environmentValue(os, "TMPDIR"); tmpdir && !tmpdir->empty())
    return userDirectory(os, *tmpdir);
  return std::string(home);
}

}  // namespace dk

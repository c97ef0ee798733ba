/*
 * Builds the function that answers, for a drive letter, where its tree file lies: in the drive's
 * root, or in a cache directory named after the drive's host directory.
 */
#include "dk/tools/host/host_tree_file.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dk/tools/tree_file.h"

namespace dk {

namespace {

// "/home/u/data" -> "%2Fhome%2Fu%2Fdata": one directory name per host directory.
std::string cacheNameOf(const std::string& hostRoot) {
  // The percent sign is escaped as well, so "/a%2Fb" and "/a/b" get different names.
  std::string name;
  for (char c : hostRoot) {
    if (c == '/') name += "%2F";
    else if (c == '%') name += "%25";
    else name += c;
  }
  return name;
}

}  // namespace

std::string defaultTreeCacheDirectory() {
  // Only absolute paths are taken; a relative or empty value is passed over.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && *cache == '/') return std::string(cache) + "/dk/trees";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::string(home) + "/.cache/dk/trees";
  return {};
}

std::function<std::string(char drive)> hostTreeFileLocator(HostOs& os, std::string cacheDirectory) {
  // os is captured by reference and must outlive the returned function.
  return [&os, cache = std::move(cacheDirectory)](char drive) -> std::string {
    const std::string root{drive, ':', '\\'};
    const auto number = static_cast<DriveNumber>(drive - 'A');
    const auto kind = os.driveKind(number);
    const bool inRoot = (kind.ok() && kind.value == OsServices::DriveKind::removable) || os.treeFileInRoot(number);
    if (inRoot) return root + std::string(tree_file_name);
    const auto hostRoot = os.hostPathOf(root);
    if (cache.empty() || !hostRoot.ok()) return {};
    const std::string directory = cache + "/" + cacheNameOf(hostRoot.value);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return {};
    const auto dos = os.dosPathOf(directory);
    if (!dos) return {};
    // The root of a drive already ends in a backslash, and a second one must not follow.
    return *dos + (dos->ends_with('\\') ? "" : "\\") + std::string(tree_file_name);
  };
}

}  // namespace dk

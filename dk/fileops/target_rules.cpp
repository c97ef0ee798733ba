/*
 * Works on path text alone, without any disk access. Wildcards are mapped by position:
 * nameTemplate lays out mask and source in 11 characters each, mapWildcards fills the question
 * marks from the source, and templateName turns the result back into text. Results of shortened
 * and displayPath are meant for showing, since a cut path no longer names its file.
 */
#include "dk/fileops/target_rules.h"

#include <algorithm>

namespace dk {

namespace {
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Expects its part of `out` to be filled with blanks already, as it writes no padding. A star
// fills only the rest of this part and ends it, so A*B becomes A followed by seven question marks
// in the name part.
void fillPart(FcbName& out, std::size_t from, std::size_t width, std::string_view part) {
  std::size_t i = 0;
  for (; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (std::size_t j = i; j < width; ++j) out[from + j] = '?';
      return;
    }
    out[from + i] = upper(part[i]);
  }
}
}  // namespace

std::size_t namePartStart(std::string_view path) {
  const std::size_t at = path.find_last_of(":\\");
  return at == std::string_view::npos ? 0 : at + 1;
}

bool hasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

FcbName nameTemplate(std::string_view name) {
  FcbName out;
  out.fill(' ');
  const std::size_t dot = name.find('.');
  fillPart(out, 0, 8, name.substr(0, dot));
  if (dot != std::string_view::npos) fillPart(out, 8, 3, name.substr(dot + 1));
  return out;
}

std::string templateName(const FcbName& pattern) {
  std::string base(pattern.begin(), pattern.begin() + 8);
  std::string extension(pattern.begin() + 8, pattern.end());
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!extension.empty() && extension.back() == ' ') extension.pop_back();
  return extension.empty() ? base : base + "." + extension;
}

// Mask X?.* on AB.TXT gives XB.TXT. A question mark that meets a blank in the source becomes a
// blank, which templateName drops at the end of a part. Mask NEW on DOCS\A.TXT gives NEW\A.TXT.
std::string mapWildcards(std::string_view mask, std::string_view source) {
  const std::size_t slash = source.find('\\');
  const FcbName from = nameTemplate(source.substr(0, slash));
  FcbName to = nameTemplate(mask);
  for (std::size_t i = 0; i < to.size(); ++i)
    if (to[i] == '?') to[i] = from[i];
  std::string out = templateName(to);
  if (slash != std::string_view::npos) out += source.substr(slash);
  return out;
}

std::string canonicalForm(std::string_view path, std::string_view currentDirectory) {
  std::string full;
  const bool hasDrive = path.size() >= 2 && path[1] == ':';
  const char currentDrive = currentDirectory.empty() ? 0 : upper(currentDirectory[0]);
  // Only the current drive's directory is known here, so a path such as D:X cannot be completed
  // and stays relative.
  if (hasDrive && upper(path[0]) != currentDrive) {
    full = path;
  } else {
    std::string_view rest = hasDrive ? path.substr(2) : path;
    if (!rest.empty() && rest[0] == '\\') {
      full = std::string(currentDirectory.substr(0, 2)) + std::string(rest);
    } else {
      full = currentDirectory;
      if (full.empty() || full.back() != '\\') full += '\\';
      full += rest;
    }
  }
  std::erase(full, ' ');
  full = upperCased(full);
  if (!full.empty() && full.back() == '.') full.pop_back();
  return full;
}

char driveOfPath(std::string_view path, char currentDrive) {
  if (path.size() >= 2 && path[1] == ':') return upper(path[0]);
  return upper(currentDrive);
}

bool isNetworkPath(std::string_view path) { return path.starts_with("\\\\"); }

std::string shortened(std::string_view text, std::size_t maximum) {
  if (text.size() <= maximum || maximum < 5) return std::string(text.substr(0, maximum));
  const std::size_t kept = maximum - 3;
  // The head gets the odd character: a maximum of 10 keeps 7, split into 4 and 3, so ABCDEFGHIJKL
  // becomes ABCD...JKL.
  const std::size_t head = (kept + 1) / 2;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - (kept - head)));
}

std::string displayPath(std::string_view path, std::size_t maximum) {
  std::string out(path);
  const std::size_t name = namePartStart(out);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i < name ? upper(out[i]) : lower(out[i]);
  return shortened(out, maximum);
}

std::string cutToDosName(std::string_view name) {
  const std::string upperName = upperCased(name);
  const std::size_t dot = upperName.find('.');
  // Without a dot the position is npos, and the minimum then leaves the limit of 8.
  std::string out = upperName.substr(0, std::min<std::size_t>(dot, 8));
  if (dot != std::string::npos) {
    const std::string extension = upperName.substr(dot + 1, 3);
    if (!extension.empty()) out += "." + extension;
  }
  return out;
}

std::string parentOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string_view::npos) return {};
  if (slash + 1 == path.size()) return {};  // a root "C:\"
  // The backslash is kept, because a bare C: would mean the drive's current directory instead of
  // its root.
  if (slash == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  if (slash == 0) return "\\";
  return std::string(path.substr(0, slash));
}

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // Nothing is added after a colon, since that would turn a drive-relative path into one from the
  // root.
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

}  // namespace dk

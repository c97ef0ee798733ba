/*
 * Turns the bytes of a menu or extension file into typed lines, finds the entry wanted and makes a
 * command set of its commands. Each line is classified once by userFileLines; menuEntries or
 * findExtensionEntry then yields a header's index, and entryCommands collects from that index up
 * to the next header. buildCommandSet comes last and replaces the "!" sequences through
 * substitutedLine. Lines and commands are views into the caller's bytes, so those bytes must
 * outlive them; menu entries own their texts.
 */
#include "dk/tools/user_file.h"

#include <algorithm>

#include "dk/data/user_menu_texts.h"

namespace dk {

namespace {

constexpr std::uint8_t end_of_text = 0x1A;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string blanksForTabs(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The empty test comes first because front() of an empty view is undefined. So " dir" is a
// command, "'note" a comment and "F2: List" a header.
UserLineKind kindOf(std::string_view text) {
  if (text.empty()) return UserLineKind::empty;
  if (text.front() == '\'') return UserLineKind::comment;
  if (isBlank(text.front())) return UserLineKind::command;
  return UserLineKind::header;
}

// The function key of a prefix "F1:" to "F12:" (either case) and its length
// with the ":"; 0 when the line has none.
std::pair<KeyWord, std::size_t> functionKeyPrefix(std::string_view text) {
  if (text.size() < 3 || (text[0] != 'F' && text[0] != 'f')) return {0, 0};
  // "F3:" takes table index 2 and length 3. "F1:" is caught here too, as its third character is
  // the ":".
  if (text[1] >= '1' && text[1] <= '9' && text[2] == ':')
    return {user_menu_text::function_keys[text[1] - '1'], 3};
  // "F10:" to "F12:" take table indexes 9 to 11. "F13:" fails both tests, so the whole line
  // becomes a label without a hot key.
  if (text.size() >= 4 && text[1] == '1' && text[2] >= '0' && text[2] <= '2' && text[3] == ':')
    return {user_menu_text::function_keys[9 + (text[2] - '0')], 4};
  return {0, 0};
}

}  // namespace

// Empty lines are kept, so an index counts every line of the text. "a", CR LF, CR LF, "b" gives
// "a", "" and "b"; a line end at the very end of the text adds no further line.
std::vector<UserLine> userFileLines(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), end_of_text);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<std::size_t>(end - bytes.begin()));
  std::vector<UserLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = text.substr(at, stop - at);
    lines.push_back(UserLine{line, kindOf(line)});
    at = stop;
    if (at < text.size()) {
      const char first = text[at++];
      // Two line-end characters are one end when they differ; LF LF is two ends with an empty line
      // between them.
      if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != first) ++at;
    }
  }
  return lines;
}

std::vector<MenuEntry> menuEntries(std::span<const UserLine> lines, std::size_t maximum,
                                   const std::function<std::uint8_t(std::uint8_t)>& upper) {
  std::vector<MenuEntry> entries;
  // The limit counts entries, not lines; headers after the last one that fits are left out.
  for (std::size_t i = 0; i < lines.size() && entries.size() < maximum; ++i) {
    if (lines[i].kind != UserLineKind::header) continue;
    const std::string_view text = lines[i].text;
    MenuEntry entry;
    entry.line = i;
    std::string_view label = text;
    if (const auto [key, length] = functionKeyPrefix(text); key != 0) {
      entry.hot_function_key = key;
      // For "f10:" the length is 4, so two characters from index 1 give "10" and the prefix shown
      // is "F10".
      entry.prefix = std::string(1, 'F') + std::string(text.substr(1, length - 2));
      label = text.substr(length);
    } else if (text.size() >= 2 && text[1] == ':') {
      entry.hot_character = upper(static_cast<std::uint8_t>(text[0]));
      entry.prefix = std::string(1, static_cast<char>(entry.hot_character));
      label = text.substr(2);
    }
    entry.label = blanksForTabs(entry.prefix.empty() ? label : withoutLeadingBlanks(label));
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool isHotKey(const MenuEntry& entry, KeyWord key, const std::function<std::uint8_t(std::uint8_t)>& upper) {
  // An entry with a function key has no hot character, so nothing else can choose it.
  if (entry.hot_function_key != 0) return key == entry.hot_function_key;
  const std::uint8_t character = characterByte(key);
  // Zero means no character on both sides. Without these tests an entry without a hot key could
  // match a key that types no character.
  return entry.hot_character != 0 && character != 0 && upper(character) == entry.hot_character;
}

bool extensionHeaderMatches(std::string_view header, std::string_view fileName) {
  const std::size_t colon = header.find(':');
  if (colon == std::string_view::npos) return false;
  // The extension: after the first ".", at most three characters, blank-padded.
  std::string extension(3, ' ');
  if (const std::size_t dot = fileName.find('.'); dot != std::string_view::npos) {
    // ARCHIVE.TAR.GZ gives "TAR" and .HIDDEN gives "HID". For "X." the start equals the size,
    // which substr allows, and the extension stays blank.
    const std::string_view after = fileName.substr(dot + 1, 3);
    std::copy(after.begin(), after.end(), extension.begin());
  }
  const std::string_view pattern = header.substr(0, colon);
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= pattern.size() || pattern[i] == '\t') {
      // The pattern ended: the rest of the extension must be blank.
      return std::all_of(extension.begin() + static_cast<std::ptrdiff_t>(i), extension.end(),
                         [](char c) { return c == ' '; });
    }
    const char p = pattern[i];
    if (p == '*') return true;
    if (p == '?') continue;
    if (asciiUpper(p) != asciiUpper(extension[i])) return false;
  }
  // Pattern characters after the third are not looked at: "HTML:" matches both X.HTM and X.HTML.
  return true;
}

std::optional<ExtensionEntry> findExtensionEntry(std::span<const UserLine> lines, std::string_view fileName) {
  // The first match in file order wins, so a "*:" header hides the entries below it.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != UserLineKind::header || !extensionHeaderMatches(lines[i].text, fileName)) continue;
    const std::string_view text = lines[i].text;
    return ExtensionEntry{i, text.substr(text.find(':') + 1)};
  }
  return std::nullopt;
}

std::vector<std::string_view> entryCommands(std::span<const UserLine> lines, std::size_t header,
                                            std::string_view onHeader) {
  std::vector<std::string_view> commands;
  if (const std::string_view first = withoutLeadingBlanks(onHeader); !first.empty()) commands.push_back(first);
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    if (lines[i].kind == UserLineKind::header) break;
    if (lines[i].kind != UserLineKind::command) continue;
    commands.push_back(withoutLeadingBlanks(lines[i].text));
  }
  return commands;
}

// One pass from left to right; text put in is not scanned again, so a "!" within a file name
// stays. With the stem README, "type !.txt" gives "type README.txt", because ".t" is not ".!".
std::string substitutedLine(std::string_view line, Substitutions& substitutions,
                            std::optional<std::string>& listPath, bool& substituted) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '!') {
      out += c == '\t' ? ' ' : c;
      continue;
    }
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (next == '!') {
      // "!!" does not count as a substitution, so such a line may still be cut when it is too
      // long.
      out += '!';
      ++i;
      continue;
    }
    substituted = true;
    if (next == ':') {
      out += substitutions.drive;
      ++i;
    } else if (next == '\\') {
      out += substitutions.directory;
      ++i;
    } else if (next == '.' && i + 2 < line.size() && line[i + 2] == '!') {
      out += substitutions.name;
      i += 2;
    } else if (next == '@') {
      // The path is kept for the whole command set: writing the list unselects the entries, so a
      // second call would list something else.
      if (!listPath) listPath = substitutions.list_file ? substitutions.list_file() : std::string{};
      out += *listPath;
      ++i;
    } else {
      out += substitutions.stem;  // the next character is copied as it is
    }
  }
  return out;
}

BuiltCommandSet buildCommandSet(std::span<const std::string_view> commands, Substitutions& substitutions,
                                CommandSetBytes set) {
  BuiltCommandSet built;
  CommandSetBuilder builder(set);
  std::optional<std::string> list_path;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::string_view line = commands[i];
    std::string first_blank;
    if (i == 0 && line.starts_with('@')) {
      built.quiet = true;
      // `line` becomes a view into first_blank, which is therefore declared outside this block. A
      // "@" on a later command is left in place.
      first_blank = " " + std::string(line.substr(1));
      line = first_blank;
    }
    bool substituted = false;
    std::string text = substitutedLine(line, substitutions, list_path, substituted);
    // A zero byte would end the command there, or the whole set.
    const bool zero = text.find('\0') != std::string::npos;
    // The length is measured after the replacement, so a short line with a long name in it can be
    // refused.
    if (zero || text.size() > command_length_maximum) {
      if (zero || substituted) {
        const CommandSetBuilder cleared(set);
        return BuiltCommandSet{built.quiet, true, {}};
      }
      text.resize(command_length_maximum);
    }
    // When the set is full the remaining commands are dropped and those already added still run.
    if (!builder.add(text)) break;
    if (i == 0) built.first = text;
  }
  return built;
}

namespace {

// The entry's only command as one word without "!", or nothing.
std::optional<std::string_view> singleWord(std::span<const std::string_view> commands) {
  if (commands.size() != 1) return std::nullopt;
  std::string_view word = commands.front();
  while (!word.empty() && isBlank(word.back())) word.remove_suffix(1);
  if (word.empty() || word.find_first_of(" \t!") != std::string_view::npos) return std::nullopt;
  return word;
}

}  // namespace

bool isMenuCommand(std::span<const std::string_view> commands) {
  const auto word = singleWord(commands);
  if (!word || word->size() < user_menu_text::menu_extension.size()) return false;
  const std::string_view tail = word->substr(word->size() - user_menu_text::menu_extension.size());
  // Only the word's side is upper-cased, so the extension constant must be in upper case.
  return std::equal(tail.begin(), tail.end(), user_menu_text::menu_extension.begin(),
                    [](char a, char b) { return asciiUpper(a) == b; });
}

bool isProgramCommand(std::span<const std::string_view> commands) {
  const auto word = singleWord(commands);
  // Tests the form alone: in "EDIT.COM" the "." is at index 4 of 8. Any three characters may
  // follow it, and the caller checks that the file exists.
  return word && word->size() >= 4 && (*word)[word->size() - 4] == '.';
}

}  // namespace dk

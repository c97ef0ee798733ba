/*
 * Turns strings with embedded colour and insertion codes into character cells, and prepares plain
 * strings to be inserted into them. One walker understands the codes and hands each cell to a
 * callback; measuring, drawing and extracting plain text differ only in that callback, so their
 * results agree on what a string contains. Argument preparation works apart from the walker: it
 * cuts, trims and changes case, and leaves the final fitting to the path shortener.
 */
#include "dk/screen/markup.h"

#include <algorithm>
#include <optional>

namespace dk {
namespace {

std::optional<std::uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Walks the text and hands every cell it produces to `put(character,
// attribute)`; stops when `put` answers false or the text ends.
template <class Put>
void interpret(std::string_view text, const RoleAttributes& roles, const MarkupStrings& strings,
               Put&& put) {
  // 0 normal, 1-3 the role set by ^r ^b ^u, 4 a raw attribute from ^C.
  int mode = 0;
  std::uint8_t attribute = roles[0];
  // Inserted strings go out character by character in the current attribute, so a "^" inside them
  // is shown and not interpreted. False means that the receiver wants no more and the whole walk
  // has to end.
  auto insert = [&](std::string_view inserted) {
    for (char c : inserted) {
      if (c == '\0') break;
      if (!put(static_cast<std::uint8_t>(c), attribute)) return false;
    }
    return true;
  };
  auto twoHexDigits = [&](std::size_t at) -> std::optional<std::uint8_t> {
    // Both digits must lie within the text; "1F" gives 1 << 4 | 15 = 0x1F.
    if (at + 1 >= text.size()) return std::nullopt;
    auto high = hexDigit(text[at]);
    auto low = hexDigit(text[at + 1]);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint8_t>(*high << 4 | *low);
  };

  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0') {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == repeat_byte) {
      if (i + 1 >= text.size() || text[i + 1] == '\0') return;
      // The low seven bits are the count, and the high bit says that the character follows;
      // otherwise blanks are repeated. 0x85 and "-" give five dashes, 0x05 gives five blanks. Both
      // bytes are used up here, so a "^" as the repeated character starts no code.
      const auto count = static_cast<std::uint8_t>(text[i + 1]);
      std::uint8_t character = ' ';
      i += 2;
      if (count & 0x80) {
        if (i >= text.size()) return;
        character = static_cast<std::uint8_t>(text[i]);
        ++i;
      }
      for (int n = 0; n < (count & 0x7F); ++n)
        if (!put(character, attribute)) return;
      continue;
    }
    if (text[i] != '^') {
      if (!put(byte, attribute)) return;
      ++i;
      continue;
    }
    // A "^" as the last character produces nothing and ends the walk.
    if (i + 1 >= text.size() || text[i + 1] == '\0') return;
    const char letter = upper(text[i + 1]);
    i += 2;
    switch (letter) {
      case '^':
        if (!put('^', attribute)) return;
        break;
      case 'V':
        if (!insert(strings.first)) return;
        break;
      case 'W':
        if (!insert(strings.second)) return;
        break;
      case 'I':
        if (!insert(strings.inserted)) return;
        break;
      case 'N':
        mode = 0;
        attribute = roles[0];
        break;
      case 'R':
      case 'B':
      case 'U': {
        const int role = letter == 'R' ? 1 : letter == 'B' ? 2 : 3;
        // The same letter again returns to normal, while another letter switches straight over. No
        // earlier role is remembered: after ^r ^b, a second ^b leads to normal and not back to ^r.
        mode = mode == role ? 0 : role;
        attribute = roles[static_cast<std::size_t>(mode)];
        break;
      }
      case 'A':
      case 'C': {
        // Two bytes follow; when they are not both hexadecimal digits the
        // whole sequence is ignored.
        if (i + 1 >= text.size() || text[i] == '\0' || text[i + 1] == '\0') return;
        auto code = twoHexDigits(i);
        if (!code) {
          i += 2;
          break;
        }
        i += 2;
        if (letter == 'A') {
          // The code is output as a character without further meaning, so ^A5E shows a "^".
          if (!put(*code, attribute)) return;
        } else {
          // Mode 4 matches none of the roles, so a following ^r, ^b or ^u selects its role and
          // does not switch it off.
          mode = 4;
          attribute = *code;
        }
        break;
      }
      default:
        break;  // unknown pair: both bytes ignored
    }
  }
}

}  // namespace

int textWidth(std::string_view text, const MarkupStrings& strings) {
  int width = 0;
  // The attributes are ignored here, so a zeroed role table will do.
  interpret(text, RoleAttributes{}, strings, [&](std::uint8_t, std::uint8_t) {
    ++width;
    return true;
  });
  return width;
}

int drawText(CellBuffer& buffer, int column, int row, std::string_view text,
             const RoleAttributes& roles, const MarkupStrings& strings, int limit) {
  const int end = std::min(column + limit, screen_columns);
  int at = column;
  // The callback checks the limit only after writing a cell, so a start at or beyond the end has
  // to be refused here.
  if (at >= end || row < 0 || row >= max_screen_rows) return 0;
  interpret(text, roles, strings, [&](std::uint8_t character, std::uint8_t attribute) {
    // Cells left of the screen are counted but not written: "abcdef" at column -3 shows "def" from
    // column 0 and returns 6.
    if (at >= 0) buffer.at(at, row) = Cell{character, attribute};
    ++at;
    return at < end;
  });
  return at - column;
}

std::string plainText(std::string_view text, const MarkupStrings& strings) {
  std::string result;
  interpret(text, RoleAttributes{}, strings, [&](std::uint8_t character, std::uint8_t) {
    result.push_back(static_cast<char>(character));
    return true;
  });
  return result;
}

std::string shortenPath(std::string_view text, std::size_t maximum) {
  if (text.size() <= maximum) return std::string(text);
  std::string_view head;
  // The drive stays visible, with its backslash if there is one. "C:\DOS\UTIL\FILE.TXT" cut to 15
  // keeps 3 characters, adds 3 dots and has room for a tail of 9, giving "C:\...\FILE.TXT".
  if (text.size() >= 2 && text[1] == ':') head = text.substr(0, text.size() > 2 && text[2] == '\\' ? 3 : 2);
  constexpr std::string_view ellipsis = "...";
  // When drive and dots do not fit, the drive goes first; below 3 characters the dots go too.
  // These two steps also keep the unsigned subtraction for the tail from wrapping.
  if (head.size() + ellipsis.size() > maximum) head = {};
  if (ellipsis.size() > maximum) return std::string(text.substr(text.size() - maximum));
  const std::size_t tail = maximum - head.size() - ellipsis.size();
  std::string result(head);
  result += ellipsis;
  result += text.substr(text.size() - tail);
  return result;
}

std::string prepareArgument(std::string_view source, std::uint8_t flags, std::uint8_t maximum,
                            const CaseTables& cases) {
  // One character more than the longest result is kept, so that text cut here still counts as too
  // long and gets its dots at the end.
  source = source.substr(0, std::min<std::size_t>(source.size(), argument_string_length + 1));
  source = source.substr(0, std::min(source.size(), source.find('\0')));
  std::string text(source);

  if (flags & argument_flag::trim) {
    const auto first = text.find_first_not_of(' ');
    // A string of blanks only has no first character to cut from and becomes empty.
    if (first == std::string::npos) {
      text.clear();
    } else {
      text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
  }
  auto map = [](std::string& s, std::size_t from, bool toUpper, std::span<const std::uint8_t> table) {
    for (std::size_t k = from; k < s.size(); ++k) {
      const auto c = static_cast<std::uint8_t>(s[k]);
      if (c >= 0x80) {
        // The table covers the codes from 0x80 up, so 0x81 reads entry 1; with a table of fewer
        // than 128 entries these characters stay unchanged.
        if (table.size() >= 128) s[k] = static_cast<char>(table[c - 0x80]);
      } else if (toUpper && c >= 'a' && c <= 'z') {
        s[k] = static_cast<char>(c - 'a' + 'A');
      } else if (!toUpper && c >= 'A' && c <= 'Z') {
        s[k] = static_cast<char>(c - 'A' + 'a');
      }
    }
  };
  if (flags & argument_flag::upper_case) {
    map(text, 0, true, cases.upper);
    // Works only together with the upper-case flag, on text already in capitals: "c:\dos\Edit.Com"
    // becomes "C:\DOS\EDIT.COM" and then "C:\DOS\edit.com". Without a separator the whole text is
    // lowered.
    if (flags & argument_flag::lower_last_component) {
      const auto separator = text.find_last_of("\\:");
      map(text, separator == std::string::npos ? 0 : separator + 1, false, cases.lower);
    }
  }
  // A maximum of 0 stands for no limit of the caller's own, so the general argument length
  // applies.
  const std::size_t limit =
      (maximum == 0 || maximum > argument_string_length) ? argument_string_length : maximum;
  return shortenPath(text, limit);
}

}  // namespace dk

#pragma once
// The three box patterns most commands use, built from the texts the caller
// gives: a message box (text lines and " Ok "), a question box (text lines and
// a row of buttons) and an input box (a prompt and a 64-column input line).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dk/screen/dialog.h"

namespace dk {

struct BoxTexts {
  std::string_view title;             // " Error "
  std::span<const BoxLine> lines;     // the text lines (markup allowed)
  std::string_view buttons = " Ok ";  // one box line holding the buttons
  bool error = false;                 // error colours (roles 31, 32, 32); keys typed ahead cleared
  std::uint8_t column = 40;           // centre of the box
  std::uint8_t row = 7;               // its top margin row
  std::uint8_t help_topic = 0;
  std::uint8_t flags = 0;             // dialog_flag bits
  std::string_view inserted;          // ^I
};

// The buttons of a button line: each run of non-blank characters, with one
// blank on each side when the line starts with a blank (" Retry   Abort ").
[[nodiscard]] std::vector<ButtonPlace> buttonLayoutOf(std::string_view line);

// A message: returns 0 for Ok, 255 when cancelled.
std::uint8_t messageBox(Dialogs& dialogs, const BoxTexts& texts);
// A question: the index of the chosen button (0 the first), 255 when cancelled.
std::uint8_t questionBox(Dialogs& dialogs, const BoxTexts& texts);
inline constexpr std::string_view yes_no_buttons = "Yes" "\xFF\x03" "No";

// An input box: title, prompt and an input line of `width` columns, 5
// columns in from the box's left; `text` is copied in and, when accepted,
// out. Returns 0 when accepted, 255 when cancelled.
std::uint8_t inputBox(Dialogs& dialogs, std::string_view title, std::string_view prompt, std::span<char> text,
                      std::uint8_t width = 64, std::uint8_t inputFlags = input_flag::trim,
                      std::uint8_t row = 7, std::uint8_t helpTopic = 0);

// The quit confirmation: true when the user wants to quit (or the
// confirm-quit option is off).
bool confirmQuit(Dialogs& dialogs);

}  // namespace dk

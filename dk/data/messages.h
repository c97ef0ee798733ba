/*
 * Supplies the message texts for critical errors and the pieces from which the first line of their
 * box is put together. criticalErrorText is the way into the table, as it also covers codes beyond
 * its end.
 */
#pragma once
// Message texts shown in boxes.

#include <array>
#include <cstdint>
#include <string_view>

namespace dk::messages {

// Critical errors, indexed by the error code DOS hands the handler.
inline constexpr std::array<std::string_view, 22> critical_error_texts = {
    "Attempt to write on write-protected disk.",  //  0
    "Unknown disk drive.",                        //  1
    "Drive or device not ready.",                 //  2
    "Unknown command.",                           //  3
    "Data error.",                                //  4
    "Bad request.",                               //  5
    "Seek error.",                                //  6
    "Non-DOS disk.",                              //  7
    "Sector not found.",                          //  8
    "Printer out of paper.",                      //  9
    "Write fault.",                               // 10
    "Read fault.",                                // 11
    "General failure.",                           // 12
    "Sharing violation.",                         // 13
    "Lock violation.",                            // 14
    "Invalid disk change.",                       // 15
    "FCB unavailable.",                           // 16
    "Sharing buffer overflow.",                   // 17
    "Code page mismatch.",                        // 18
    "Out of input.",                              // 19
    "Insufficient disk space.",                   // 20
    "Unknown error.",                             // 21
};
// Kept outside the table, so no error code passed to criticalErrorText leads to it.
inline constexpr std::string_view allocation_table_bad = "File allocation table bad.";

// Codes 0 to 20 have a text of their own; 21 and everything above it give "Unknown error.", so a
// code of 200 never reads past the array.
[[nodiscard]] constexpr std::string_view criticalErrorText(std::uint8_t code) {
  return code < critical_error_texts.size() ? critical_error_texts[code] : critical_error_texts[21];
}

// The first line of the critical-error box: "Error " and what failed.
inline constexpr std::string_view error_prefix = "Error ";
// The letter is the last character, index 9. The constant itself is read-only, so the replacement
// has to be made in a copy.
inline constexpr std::string_view on_drive = "on drive A";  // the letter is replaced
// Ends in a blank so that a name can follow directly.
inline constexpr std::string_view on_device = "on device ";

inline constexpr std::string_view program_name = "Dravik Commander";

}  // namespace dk::messages

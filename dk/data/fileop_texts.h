/*
 * Supplies the wording of the file commands' boxes as compile-time constants. A Question ties
 * together a title, a view of one line array in `detail` and a button string; the number of the
 * chosen button is then read against the constants in `answer`. That link is by position only, so
 * reordering the buttons in a string changes what the numbers mean without a compile error. The
 * loose pieces further down carry their own spaces, ready for joining into prompts and counts.
 */
#pragma once
// Texts of copy, move, rename, delete and make directory: the questions and
// messages as constant data. In the lines "^V" is the first path argument,
// "^W" the second; a title "^I" is the running command's title.

#include <array>
#include <span>
#include <string_view>

#include "dk/data/box_descriptor.h"

namespace dk::fileop_texts {

// A box of the file operations: title, text lines and one line of buttons.
struct Question {
  std::string_view title;
  // A view, not a copy: the array it covers has to outlive the Question, which the arrays in
  // `detail` do because they have static storage.
  std::span<const BoxLine> lines;
  // Buttons count from 0 at the left, so with Ok and Cancel an answer of 1 means Cancel.
  std::string_view buttons;
};

inline constexpr std::string_view title_copy = " Copy ";
inline constexpr std::string_view title_move = " Move ";
inline constexpr std::string_view title_rename = " Rename ";
inline constexpr std::string_view title_delete = " Delete ";
inline constexpr std::string_view title_make_directory = " Make directory ";
inline constexpr std::string_view title_error = " Error ";

// The literal is split because a hex escape takes in every hex digit that follows it: with Cancel
// joined on, the escape would run on through "Ca" and no longer fit a char. Button names that
// begin with A, a or D need the same split.
inline constexpr std::string_view ok_cancel = "Ok" "\xFF\x03" "Cancel";
inline constexpr std::string_view ok_only = " Ok ";

namespace detail {
inline constexpr BoxLine cant_open[] = {"Can't open the file", "^V"};
inline constexpr BoxLine copy_to_itself[] = {"You can't copy a file to itself", "^V"};
inline constexpr BoxLine cant_rename[] = {"Can't rename the file", "^V"};
inline constexpr BoxLine cant_delete_file[] = {"Can't delete the file", "^V"};
inline constexpr BoxLine cant_create_directory[] = {"Can't create the directory", "^V"};
inline constexpr BoxLine cant_delete_subdirectory[] = {"Can't delete the subdirectory", "^V"};
inline constexpr BoxLine no_room[] = {"There isn't enough room to copy", "^V to", "^W"};
inline constexpr BoxLine path_too_long[] = {"Path too long", "^V"};
inline constexpr BoxLine file_exists[] = {"The following file exists", "^V", "Do you wish to write over the old file?"};
inline constexpr BoxLine read_only_target[] = {"^V", "is a read-only file.", "Do you still wish to overwrite it?"};
inline constexpr BoxLine read_only_source[] = {"The following file is marked read-only.", "^V",
                                               "Do you still wish to delete it?"};
// Both lines come wholly from the arguments, with the second argument above the first, so the
// caller has to supply the message as well as the name.
inline constexpr BoxLine cant_find[] = {"^W", "^V"};
inline constexpr BoxLine not_empty[] = {"The following subdirectory is not empty.", "^V",
                                        "Do you still wish to delete it?"};
// No space stands before ^I, so the text put there must bring its own, as " the directory" does.
inline constexpr BoxLine delete_entry[] = {"Do you wish to delete^I", "^V"};
inline constexpr BoxLine delete_selected[] = {"You have selected", "^V"};
inline constexpr BoxLine deleting_selected[] = {"You are ^uDELETING^u", "^V from", "^W"};
inline constexpr BoxLine delete_all_warning[] = {"WARNING!", "Do you want to delete all the files", "^V?"};
}  // namespace detail

inline constexpr Question cant_open = {"^I", detail::cant_open, ok_cancel};
inline constexpr Question copy_to_itself = {"^I", detail::copy_to_itself, ok_cancel};
// The title is fixed, so this box is headed " Rename " whichever command shows it.
inline constexpr Question cant_rename = {title_rename, detail::cant_rename, ok_cancel};
inline constexpr Question cant_delete_file = {"^I", detail::cant_delete_file, ok_cancel};
// With Ok as its only button this box reports and offers no choice; the same holds for the other
// boxes that use `ok_only`.
inline constexpr Question cant_create_directory = {"^I", detail::cant_create_directory, ok_only};
inline constexpr Question cant_delete_subdirectory = {"^I", detail::cant_delete_subdirectory, ok_cancel};
// Button 0 stops the work here, while in the Ok and Cancel boxes button 0 is the consenting one;
// an answer from this box must not be tested against `answer::ok`.
inline constexpr Question no_room = {"^I", detail::no_room, "Abort" "\xFF\x03" "Continue"};
inline constexpr Question path_too_long = {title_error, detail::path_too_long, ok_only};
inline constexpr Question file_exists = {
    "^I", detail::file_exists, "Overwrite" "\xFF\x03" "All" "\xFF\x03" "aPpend" "\xFF\x03" "Skip"};
inline constexpr Question read_only_target = {"^I", detail::read_only_target, "Yes" "\xFF\x03" "No"};
// Button 1 is Skip in this box but All in `not_empty` and `deleting_selected`, although all three
// have Delete first and Cancel last.
inline constexpr Question read_only_source = {
    "^I", detail::read_only_source, "Delete" "\xFF\x03" "Skip" "\xFF\x03" "Cancel"};
inline constexpr Question cant_find = {"^I", detail::cant_find, ok_only};
inline constexpr Question not_empty = {
    title_delete, detail::not_empty, "Delete" "\xFF\x03" "All" "\xFF\x03" "Cancel"};
inline constexpr Question delete_entry = {title_delete, detail::delete_entry, "Delete" "\xFF\x03" "Cancel"};
inline constexpr Question delete_selected = {title_delete, detail::delete_selected, "Delete" "\xFF\x03" "Cancel"};
inline constexpr Question deleting_selected = {
    title_delete, detail::deleting_selected, "Delete" "\xFF\x03" "All" "\xFF\x03" "Cancel"};
inline constexpr Question delete_all_warning = {title_delete, detail::delete_all_warning,
                                                "Delete" "\xFF\x03" "Cancel"};

// Answers, by button index.
namespace answer {
inline constexpr int ok = 0;
// These follow the button order of `file_exists`: Overwrite 0, All 1, Append 2, Skip 3.
inline constexpr int overwrite = 0, all = 1, append = 2, skip = 3;
inline constexpr int yes = 0;
// Named `carry_on` because `continue` is a C++ keyword; `remove` below likewise stands for the
// Delete button.
inline constexpr int abort = 0, carry_on = 1;
inline constexpr int remove = 0, remove_skip = 1;  // Delete, Skip (Cancel: 2)
// Has the same value as `remove_skip`, so the compiler can't tell a mix-up: which of the two
// applies depends on the box that was shown.
inline constexpr int remove_all = 1;               // Delete, All, Cancel
}  // namespace answer

inline constexpr std::string_view cant_find_file = "Can't find file";
inline constexpr std::string_view the_directory = " the directory";
inline constexpr std::string_view in_current_directory = "in the current directory";

// Progress boxes.
inline constexpr std::string_view copying_file = "Copying the file";
inline constexpr std::string_view moving_file = "Moving the file";
inline constexpr std::string_view renaming_file = "Renaming or moving the file";
inline constexpr std::string_view copying_directory = "Copying the directory";
inline constexpr std::string_view moving_directory = "Renaming or moving the directory";
inline constexpr std::string_view deleting_file = "Deleting the file";
inline constexpr std::string_view deleting_subdirectory = "Deleting the subdirectory";
inline constexpr std::string_view to = "to";

// The target dialogs.
inline constexpr std::string_view prompt_copy = "Copy ";
// The trailing space lets the name or count follow directly, and `prompt_to` starts with a space
// for the same reason.
inline constexpr std::string_view prompt_move = "Rename or move ";
inline constexpr std::string_view prompt_to = " to";
inline constexpr std::string_view prompt_file = "file";
inline constexpr std::string_view button_copy = " Copy ";
inline constexpr std::string_view button_move = " Move ";
// A number can stand directly before these pieces: 3, " files", " and ", 1 and " directory" join
// to "3 files and 1 directory". Singular and plural are whole words because "directory" changes
// its ending.
inline constexpr std::string_view count_file = " file";
inline constexpr std::string_view count_files = " files";
inline constexpr std::string_view count_and = " and ";
inline constexpr std::string_view count_directory = " directory";
inline constexpr std::string_view count_directories = " directories";
inline constexpr std::string_view delete_prompt = "Delete the file:";
inline constexpr std::string_view make_directory_prompt = "Create the directory";
// F6 in the tree: ^V is the directory's current name.
inline constexpr std::string_view rename_in_tree_prompt = "Rename \"^V\" to";
// The input lines of the tree forms hold a bare name.
inline constexpr std::uint8_t tree_name_width = 12;

// Help topics of the commands.
inline constexpr std::uint8_t help_copy = 20;
inline constexpr std::uint8_t help_move = 21;
inline constexpr std::uint8_t help_make_directory = 22;
inline constexpr std::uint8_t help_delete = 23;

}  // namespace dk::fileop_texts

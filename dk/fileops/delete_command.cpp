/*
 * Takes the delete command from the key to the disk: a tree directory, a typed name or pattern, or
 * the selected or current entries. Each route asks its questions first and then hands the sources
 * to a DeleteEngine. Engine and command share one OperationState, whose `changed` becomes the
 * command's answer. It is reset after the questions and before the first deletion.
 */
#include <array>

#include "dk/fileops/delete_engine.h"
#include "dk/fileops/file_commands.h"
#include "dk/fileops/selection_loop.h"
#include "dk/fileops/target_rules.h"
#include "dk/fileops/tree_source.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace texts = fileop_texts;

namespace {

constexpr std::uint8_t delete_button = 0;
// A tree path in the question is cut to this many characters.
constexpr std::size_t tree_question_maximum = 62;

bool typedDelete(FileOpsEnvironment& env, FilePanels panels, OperationState& state) {
  std::array<char, 65> buffer{};
  const std::string_view last = env.state().carryOver().typed_name.text();
  // At most 64 characters go into the zeroed buffer of 65, so the text always ends in a zero.
  last.copy(buffer.data(), std::min<std::size_t>(last.size(), 64));
  if (inputBox(env.dialogs(), texts::title_delete, texts::delete_prompt, buffer, 64, input_flag::trim, 7,
               texts::help_delete) != 0)
    return false;
  std::string typed(buffer.data());
  std::erase(typed, ' ');
  if (typed.empty()) return false;
  // Remembered without blanks but before the change of case below, so the next box offers the name
  // in the case it was typed.
  env.state().carryOver().typed_name.assign(typed);
  const std::size_t nameAt = namePartStart(typed);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    char& c = typed[i];
    if (i < nameAt && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (i >= nameAt && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string namePart = typed.substr(nameAt);
  const FcbName pattern = nameTemplate(namePart);
  // A lone "." or a template of nothing but question marks matches every file, which calls for one
  // more warning. The name is rewritten to "*.*" because "." has no wildcard and would otherwise
  // miss the quick pass below.
  const bool everything = namePart == "." || std::all_of(pattern.begin(), pattern.end(), [](char c) { return c == '?'; });
  if (everything) {
    typed = typed.substr(0, nameAt) + "*.*";
    const std::string where = nameAt == 0 ? std::string(texts::in_current_directory) : typed;
    if (env.ask(texts::delete_all_warning, texts::title_delete, where) != delete_button) return false;
  }
  state.reset();
  DeleteEngine engine(env, state);
  bool found = false;
  bool aborted = false;
  if (hasWildcards(typed.substr(nameAt))) {
    // The quick pass removes what it can in one call. The loop after it deals with the matching
    // files that are left, such as read-only ones, each with its own question.
    const QuickPassResult quick = engine.quickPass(typed);
    aborted = quick == QuickPassResult::abort;
    found = quick == QuickPassResult::some_deleted;
  }
  if (!aborted) {
    if (runTypedNameLoop(env, state, typed, engine.operation(), aborted)) found = true;
    // "Can't find" is shown only when both passes came up empty; after an abort it would be
    // misleading.
    if (!found && !aborted) {
      const std::string message = std::string(texts::cant_find_file) + (hasWildcards(typed) ? "s" : "");
      env.ask(texts::cant_find, texts::title_delete, typed, message);
    }
  }
  if (state.changed) {
    // Both panels are marked, since a typed path may lie in either one's directory.
    panels.active.reread_needed = 1;
    panels.passive.reread_needed = 1;
  }
  return state.changed;
}

// F8 in a tree panel: the directory under the tree cursor with everything
// in it, after the question; the tree cursor then goes to its parent.
bool deleteFromTree(FileOpsEnvironment& env, OperationState& state) {
  const std::string path = treePath(env);
  // The root is refused before any question is shown.
  if (isTreeRoot(path)) return false;
  const std::string shown = "\"" + shortened(path, tree_question_maximum) + "\"";
  if (env.ask(texts::delete_entry, texts::title_delete, shown, {}, texts::the_directory) != delete_button)
    return false;
  state.reset();
  DeleteEngine engine(env, state);
  // The cursor moves to the parent only when the directory itself is gone. If part of the tree
  // stayed, the cursor stays too, though `changed` may still be true.
  if (engine(path, attribute::directory) == EntryResult::done) setTreePath(env, parentOf(path));
  return state.changed;
}

}  // namespace

bool deleteCommand(FileOpsEnvironment& env, FilePanels panels, CommandForm form) {
  OperationState state;
  state.current_only = form == CommandForm::current_only;
  env.dialogs().setHelpTopic(texts::help_delete);
  env.dialogs().boxes().clearOnceFlag();
  if (form != CommandForm::typed_name && showsTree(panels.active)) return deleteFromTree(env, state);
  if (form == CommandForm::typed_name || !panels.active.isVisible() || !panels.active.isFileList())
    return typedDelete(env, panels, state);

  // With the current entry alone, the count is left at zero, which leads to the cursor branch
  // below even when entries are selected.
  const SelectionCount count = state.current_only ? SelectionCount{} : countSelected(panels.active);
  if (count.files + count.directories > 0) {
    const std::string subject = countText(count);
    if (env.ask(texts::delete_selected, texts::title_delete, subject) != delete_button) return false;
    // A selection gets a second question, where "All" also settles the later questions about
    // non-empty directories.
    const std::uint8_t answer = env.ask(texts::deleting_selected, texts::title_delete, subject,
                                        std::string(panels.active.path()));
    if (answer == dialog_cancelled || answer > texts::answer::remove_all) return false;
    state.overwrite_all = answer == texts::answer::remove_all;
  } else {
    const FileEntry* entry = panels.active.cursorEntry();
    if (entry == nullptr || entry->isParent()) return false;
    const bool directory = entry->isDirectory();
    const std::string name = directory ? "\"" + std::string(entry->nameView()) + "\"" : std::string(entry->nameView());
    if (env.ask(texts::delete_entry, texts::title_delete, name, {}, directory ? texts::the_directory : "") !=
        delete_button)
      return false;
  }
  DeleteEngine engine(env, state);
  // The "All" answer was given before the reset, so it is carried across it; otherwise
  // deleteDirectory() could ask again for each non-empty directory.
  const bool overwriteAll = state.overwrite_all;
  state.reset();
  state.overwrite_all = overwriteAll;
  return runSelectionLoop(env, state, panels.active, &panels.passive, engine.operation()).changed;
}

}  // namespace dk

/*
 * Runs the copy and move commands from the user's choice of target to the last entry. copyOrMove
 * picks one of three sources: a typed name, the directory under the tree cursor, or the entries of
 * the active file list. Each path asks for a target, resets the shared OperationState, stores the
 * target in it and lets a CopyEngine process the entries. The mode is set before that reset and
 * read by the engine after it, so the reset has to leave it alone.
 */
#include <array>

#include "dk/data/fileop_dialogs.h"
#include "dk/fileops/copy_engine.h"
#include "dk/fileops/file_commands.h"
#include "dk/fileops/selection_loop.h"
#include "dk/fileops/target_rules.h"
#include "dk/fileops/tree_source.h"

namespace dk {

namespace texts = fileop_texts;

namespace {

// Names found by a typed pattern are passed on with this attribute in place of the one in their
// find record.
constexpr std::uint8_t plain_file = attribute::archive;
constexpr std::uint8_t skipped_in_patterns = attribute::hidden | attribute::system | attribute::directory;
// A tree path in the prompt is cut to this many characters.
constexpr std::size_t tree_subject_maximum = 54;

bool usablePanel(const PanelRecord& panel) { return panel.isVisible() && panel.isFileList(); }

// Keeps at most 64 characters; the 65th byte stays zero, which textOf needs to find the end.
void storeText(std::array<char, 65>& buffer, std::string_view text) {
  buffer.fill(0);
  text.copy(buffer.data(), std::min<std::size_t>(text.size(), 64));
}
std::string textOf(const std::array<char, 65>& buffer) { return std::string(buffer.data()); }

// Proposes the first of these that applies: the other panel's directory, its tree path if not
// empty, the current entry's own name if the caller allows it, and finally the last target used.
std::string defaultTarget(FileOpsEnvironment& env, const FilePanels& panels, bool useEntryName) {
  if (panels.passive.isVisible() && panels.passive.isFileList()) return std::string(panels.passive.path());
  if (showsTree(panels.passive) && !treePath(env).empty()) return treePath(env);
  const FileEntry* entry = panels.active.isFileList() ? panels.active.cursorEntry() : nullptr;
  if (useEntryName && entry != nullptr && !entry->isParent()) return std::string(entry->nameView());
  return std::string(env.state().carryOver().last_target.text());
}

// The other panel's directory: a target naming it is a directory.
std::string otherPanelDirectory(FileOpsEnvironment& env, const FilePanels& panels) {
  if (showsTree(panels.passive)) return treePath(env);
  return std::string(panels.passive.path());
}

// Runs a target dialog until it is accepted or cancelled; F10 and the tree
// button open the choose-directory dialog and fill `target`.
bool askTarget(FileOpsEnvironment& env, const DialogTemplate& dialog, std::string_view title, std::string_view prompt,
               std::string_view button, std::array<char, 65>* source, std::array<char, 65>& target) {
  Dialogs& dialogs = env.dialogs();
  for (;;) {
    // The arguments are set again on each pass, so the dialog also has them when it returns from
    // the directory chooser.
    dialogs.boxes().setArgument(1, prompt);
    dialogs.boxes().setArgument(2, title);
    std::uint8_t chosen = 0;
    std::vector<DialogVariable> variables;
    // The source field exists only in the typed form and has to be bound ahead of the target,
    // matching the order of the dialog's fields.
    if (source != nullptr) variables.emplace_back(std::span<char>(*source));
    variables.emplace_back(std::span<char>(target));
    variables.emplace_back(&chosen);
    const std::uint8_t result = dialogs.run(dialog, DialogCall{button, {}, variables});
    if (result == dialog_cancelled || result > fileop_dialogs::tree_button) return false;
    if (result == fileop_dialogs::accept_button) return true;
    // Without a chooser the tree button has nothing to open, so the dialog simply comes up again
    // with the typed text intact.
    if (!env.hooks().choose_directory) continue;
    char drive = 0;
    const std::string typed = textOf(target);
    // With the Alt-F10 marker and a typed target such as "d:\x" the chooser is called with 'D'; in
    // other cases it gets 0.
    if (dialogs.altF10Marker() && typed.size() >= 2 && typed[1] == ':') drive = static_cast<char>(std::toupper(typed[0]));
    if (auto chosenPath = env.hooks().choose_directory(drive)) {
      std::string path = *chosenPath;
      // The closing backslash leaves the target without a name part, so the engine puts entries
      // into this directory: "C:\DOCS" becomes "C:\DOCS\", and a.txt goes to "C:\DOCS\a.txt".
      if (path.empty() || path.back() != '\\') path += '\\';
      storeText(target, path);
    }
  }
}

// Removes blanks inside the text too, not just at its ends: "A B.TXT" becomes "AB.TXT".
std::string withoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

bool typedForm(FileOpsEnvironment& env, FilePanels panels, OperationState& state) {
  const bool copying = state.mode == OperationMode::copy;
  std::array<char, 65> source{};
  std::array<char, 65> target{};
  storeText(source, env.state().carryOver().typed_name.text());
  storeText(target, defaultTarget(env, panels, false));
  const std::string prompt = std::string(copying ? texts::prompt_copy : texts::prompt_move) + std::string(texts::prompt_file);
  if (!askTarget(env, copying ? fileop_dialogs::copy_typed : fileop_dialogs::move_typed,
                 copying ? texts::title_copy : texts::title_rename, prompt,
                 copying ? texts::button_copy : texts::button_move, &source, target))
    return false;
  const std::string pattern = withoutBlanks(textOf(source));
  const std::string spec = withoutBlanks(textOf(target));
  // Both values are checked before they are remembered, so an empty field does not replace the
  // name or target of the previous command.
  if (pattern.empty() || spec.empty()) return false;
  env.state().carryOver().typed_name.assign(pattern);
  env.state().carryOver().last_target.assign(spec);
  state.reset();
  state.target_spec = spec;
  // No panel is handed to the engine, because these sources come from a pattern and not from the
  // panel's entries.
  CopyEngine engine(env, state, otherPanelDirectory(env, panels), nullptr);
  bool aborted = false;
  if (!runTypedNameLoop(env, state, pattern, engine.operation(), aborted)) {
    const std::string message = std::string(texts::cant_find_file) + (hasWildcards(pattern) ? "s" : "");
    env.ask(texts::cant_find, engine.title(), pattern, message);
  }
  // This form does not pass through the selection loop, so it marks both panels for re-reading
  // itself.
  if (state.changed) {
    panels.active.reread_needed = 1;
    panels.passive.reread_needed = 1;
  }
  return state.changed;
}

// The target dialog for `subject` ("Copy " subject " to") with `proposed` in
// its input line. On acceptance the typed target becomes the last target and
// the `target_spec` of the freshly reset operation state.
bool acceptTarget(FileOpsEnvironment& env, OperationState& state, std::string_view subject,
                  std::string_view proposed) {
  const bool copying = state.mode == OperationMode::copy;
  std::string prompt = std::string(copying ? texts::prompt_copy : texts::prompt_move) + std::string(subject) +
                       std::string(texts::prompt_to);
  if (prompt.size() < target_spec_maximum) prompt.resize(target_spec_maximum, ' ');
  std::array<char, 65> target{};
  storeText(target, proposed);
  if (!askTarget(env, copying ? fileop_dialogs::copy_target : fileop_dialogs::move_target,
                 copying ? texts::title_copy : texts::title_rename, prompt,
                 copying ? texts::button_copy : texts::button_move, nullptr, target))
    return false;
  const std::string spec = withoutBlanks(textOf(target));
  if (spec.empty()) return false;
  env.state().carryOver().last_target.assign(spec);
  state.reset();
  state.target_spec = spec;
  return true;
}

// F5 in a tree panel: the directory under the tree cursor, with everything
// in it, is the one source (nothing happens on the root).
bool copyFromTree(FileOpsEnvironment& env, FilePanels panels, OperationState& state) {
  const std::string source = treePath(env);
  if (isTreeRoot(source)) return false;
  if (!acceptTarget(env, state, "\"" + shortened(source, tree_subject_maximum) + "\"",
                    defaultTarget(env, panels, false)))
    return false;
  // Must follow acceptTarget, which resets the state. For "C:\A\B" the name starts at 5, so the
  // directory is named "B" and a file inside it "B\X.TXT"; the fixed start carries the tree's
  // shape over to the target.
  state.source_name_start = namePartStart(source);
  CopyEngine engine(env, state, otherPanelDirectory(env, panels), nullptr);
  (void)engine(source, attribute::directory);
  return state.changed;
}

bool copyOrMove(FileOpsEnvironment& env, FilePanels panels, CommandForm form, OperationMode mode) {
  OperationState state;
  state.mode = mode;
  state.current_only = form == CommandForm::current_only;
  const bool copying = mode == OperationMode::copy;
  env.dialogs().setHelpTopic(copying ? texts::help_copy : texts::help_move);
  env.dialogs().boxes().clearOnceFlag();
  if (form == CommandForm::typed_name) return typedForm(env, panels, state);
  if (showsTree(panels.active)) return copying ? copyFromTree(env, panels, state) : renameInTree(env, state);
  if (!usablePanel(panels.active)) return typedForm(env, panels, state);

  // For the current entry alone the count stays zero, so a selection in the panel is ignored from
  // here on.
  const SelectionCount count = state.current_only ? SelectionCount{} : countSelected(panels.active);
  const bool selection = count.files + count.directories > 0;
  const FileEntry* entry = panels.active.cursorEntry();
  if (!selection && (entry == nullptr || entry->startsWithDot())) return false;

  const std::string subject = selection ? countText(count) : "\"" + std::string(entry->nameView()) + "\"";
  // Only a move of a single entry may propose that entry's name, which the user can then edit into
  // a new one.
  if (!acceptTarget(env, state, subject, defaultTarget(env, panels, !copying && (!selection || state.current_only))))
    return false;
  CopyEngine engine(env, state, otherPanelDirectory(env, panels), &panels.active);
  const SelectionLoopResult result = runSelectionLoop(env, state, panels.active, &panels.passive, engine.operation());
  return result.changed;
}

}  // namespace

// One file and two directories give "1" with count_file, then count_and, then "2" with
// count_directories. A zero part is left out, and two zeros give an empty string.
std::string countText(const SelectionCount& count) {
  std::string out;
  if (count.files != 0)
    out += std::to_string(count.files) + std::string(count.files == 1 ? texts::count_file : texts::count_files);
  if (count.files != 0 && count.directories != 0) out += texts::count_and;
  if (count.directories != 0)
    out += std::to_string(count.directories) +
           std::string(count.directories == 1 ? texts::count_directory : texts::count_directories);
  return out;
}

// Returns false only when nothing matched, which the caller reports as a file not found. Aborts
// before the first file return true with `aborted` set, so that message does not follow them.
bool runTypedNameLoop(FileOpsEnvironment& env, OperationState& state, std::string_view pattern,
                      const EntryOperation& operation, bool& aborted) {
  aborted = false;
  const std::size_t nameAt = namePartStart(pattern);
  // The find record holds a bare name, so the directory is put back in front: "C:\DOCS\*.TXT"
  // splits at 8 into "C:\DOCS\" and the pattern.
  const std::string directory(pattern.substr(0, nameAt));
  state.source_name_start = nameAt;
  // Collected first: the operations change the directory being searched.
  std::vector<std::string> names;
  FindRecord record;
  if (!env.disketteCheck(pattern)) {
    aborted = true;
    return true;
  }
  DosError e = env.disk()([&](OsServices& dos) { return dos.findFirst(pattern, 0, record); });
  while (e == dos_error::none) {
    if ((record.attribute & skipped_in_patterns) == 0) names.emplace_back(record.name.data());
    e = env.disk()([&](OsServices& dos) { return dos.findNext(record); });
  }
  // Another error, such as no more files, just ends the search; after a critical one even the
  // names already collected are dropped.
  if (e == dos_error::critical_error_failed) {
    aborted = true;
    return true;
  }
  for (const std::string& name : names) {
    if (env.interrupted()) {
      aborted = true;
      break;
    }
    if (operation(directory + name, plain_file) == EntryResult::abort) {
      aborted = true;
      break;
    }
  }
  return !names.empty();
}

bool copyCommand(FileOpsEnvironment& env, FilePanels panels, CommandForm form) {
  return copyOrMove(env, panels, form, OperationMode::copy);
}

bool moveCommand(FileOpsEnvironment& env, FilePanels panels, CommandForm form) {
  return copyOrMove(env, panels, form, OperationMode::move);
}

}  // namespace dk

/*
 * Registers the user menu, run-by-extension, view/edit and menu-file commands in the program's
 * command registry. Their handlers share one UserCommands object, which picks the menu entry,
 * external program or file to edit. View and edit requests pass through one function that settles
 * the file name first, then goes to the internal viewer or editor, a prepared command set or a
 * directly started program. Each handler returns a Continuation that tells its caller how to go
 * on.
 */
#include "dk/core/user_menu_wiring.h"

#include <array>
#include <memory>

#include "dk/core/environment.h"
#include "dk/core/program.h"
#include "dk/data/user_menu_texts.h"
#include "dk/screen/message_box.h"
#include "dk/tools/user_commands.h"

namespace dk {

namespace text = user_menu_text;

namespace {

// The block behind the path of a directly started program.
std::array<std::uint8_t, text::parameter_block_size> parameterBlock(const ProgramState& state) {
  // The block starts zeroed, so byte 0 stays zero ahead of the magic, and without a mouse bytes 11
  // to 13 stay zero too.
  std::array<std::uint8_t, text::parameter_block_size> block{};
  std::copy(text::parameter_magic.begin(), text::parameter_magic.end(), block.begin() + 1);
  block[7] = 0x1F;
  block[8] = 0x01;
  block[9] = state.options().colour_set;
  if (state.carryOver().mouse_present != 0) {
    block[11] = 0xFF;
    block[12] = state.options().left_handed_mouse;
    block[13] = 0x01;
  }
  return block;
}

void loadFailed(Program& p, DosError error, std::string_view program) {
  // This error ends without a message box; other errors get one of the two texts below.
  if (error == dos_error::critical_error_failed) return;
  p.boxes.setArgument(1, program);
  const bool memory = error == dos_error::memory_blocks_destroyed || error == dos_error::not_enough_memory;
  const std::array<BoxLine, 2> memory_lines{text::not_enough_memory, "^V"};
  const std::array<BoxLine, 2> other_lines{text::cannot_run, text::try_rebooting};
  BoxTexts texts;
  texts.title = text::error_title;
  // The lines are a view of the local arrays, which therefore have to live until messageBox
  // returns.
  texts.lines = memory ? std::span<const BoxLine>(memory_lines) : std::span<const BoxLine>(other_lines);
  texts.error = true;
  (void)messageBox(p.dialogs, texts);
}

// The viewer or editor started with the file, DK staying as it is.
Continuation directStart(Program& p, bool editing, const std::string& program, std::string_view name) {
  const auto full = p.disk([&](OsServices& os) { return os.canonicalPath(name); });
  // When the full path can't be formed, the program gets the name as it was chosen.
  const std::string file = full.ok() ? full.value : std::string(name);
  p.boxes.setArgument(1, program);
  p.boxes.setArgument(2, editing ? text::loading_editor : text::loading_viewer);
  p.boxes.clearOnceFlag();
  (void)p.boxes.showBoxOnce(text::loading, 40, 7, BoxCall{editing ? text::edit_title : text::view_title, {}});
  const auto block = parameterBlock(p.state);
  // The pointer is hidden and the screen given up before the program runs; afterwards the screen
  // is entered again, the loading box closed and the pointer shown last.
  p.mouse.hidePointer();
  p.display.leaveScreen();
  const auto ran = p.disk([&](OsServices& os) { return os.startDirectly(program, file, block); });
  (void)p.display.enterScreen();
  p.key_bar.forceRedraw();
  p.boxes.closeBox(SaveAreaId::progress);
  p.screen.showScreen();
  p.mouse.showPointer();
  // A failure is reported only now, because the message box needs DK's own screen back.
  if (!ran.ok()) loadFailed(p, ran.error, program);
  // The program may have changed files in either directory, so both panels are marked for
  // rereading, even after a failed start.
  p.panels.left().reread_needed = 1;
  p.panels.right().reread_needed = 1;
  return Continuation::refresh_panels;
}

// F3 and F4 in all their forms: the internal viewer or editor, or the
// program DKVIEW.EXT or DKEDIT.EXT names for the file.
Continuation viewOrEdit(Program& p, UserCommands& user, bool editing, bool typed, bool alternative) {
  PanelRecord& panel = p.panels.active();
  // Edit without a typed name, in its plain or alternative form, goes to the dirinfo file when the
  // active panel is visible and in info mode; no file name is chosen then.
  if (editing && !typed && panel.isVisible() && panel.mode() == panel_mode::info)
    return p.viewer_commands.editDirinfo();
  if (!p.viewer_commands.chooseName(typed, editing)) return Continuation::auto_save;
  const std::string name(p.state.carryOver().typed_name.text());
  bool external = (editing ? p.state.options().alternative_editor : p.state.options().alternative_viewer) != 0;
  // The alternative form reverses the configured choice: with the option at 0 it looks for an
  // external program, with the option set it uses the internal one.
  if (alternative) external = !external;
  if (external) {
    Continuation next = Continuation::auto_save;
    const ExternalProgram chosen = user.external(editing, name, next);
      // The command set is not run here; next, which external() can fill in, tells the caller how
      // to continue. A kind that is neither this nor direct_start falls through to the internal
      // viewer or editor.
      if (chosen.kind == ExternalProgram::Kind::commands) return next;
    if (chosen.kind == ExternalProgram::Kind::direct_start) return directStart(p, editing, chosen.program, name);
  }
  return editing ? p.viewer_commands.editFile(name) : p.viewer_commands.viewFile(name);
}

Continuation editUserFile(Program& p, UserCommands& user, std::string_view fileName, bool menu,
                          std::uint8_t topic) {
  const auto path = user.chooseFileToEdit(fileName, menu, topic);
  // No path means there is nothing to edit, so only the panels are redrawn.
  if (!path) return Continuation::redraw_panels;
  return p.viewer_commands.editFile(*path);
}

}  // namespace

void registerUserMenuCommands(Program& program) {
  Program* p = &program;
  UserCommandServices services{
      program.panel_context,
      [p] { return readOnlyFileDirectories(p->os, p->state.transient.home_directory.text()); },
      [p](std::string_view path) { return p->critical_errors.disketteCheck(path); }};
  // The handlers hold this object by shared pointer, so it lives on after this function returns,
  // as long as one of them does. They hold the program by plain pointer, so it must outlive them.
  auto user = std::make_shared<UserCommands>(std::move(services));
  CommandRegistry& commands = program.commands;
  commands.add(CommandId::user_menu, [user] { return user->showMenu(false); });
  commands.add(CommandId::user_menu_home, [user] { return user->showMenu(true); });
  commands.add(CommandId::run_by_extension, [user] { return user->runByExtension(); });
  struct Form {
    CommandId id;
    bool editing, typed, alternative;
  };
  static constexpr Form forms[] = {
      {CommandId::view, false, false, false},          {CommandId::edit, true, false, false},
      {CommandId::view_by_name, false, true, false},   {CommandId::edit_by_name, true, true, false},
      {CommandId::alternative_view, false, false, true}, {CommandId::alternative_edit, true, false, true},
  };
  // Each handler copies its table row, so it does not depend on the loop variable.
  for (const Form& form : forms)
    commands.add(form.id, [p, user, form] { return viewOrEdit(*p, *user, form.editing, form.typed, form.alternative); });
  struct Edit {
    CommandId id;
    std::string_view file;
    bool menu;
    std::uint8_t topic;
  };
  static constexpr Edit edits[] = {
      {CommandId::edit_menu_file, text::menu_file, true, text::edit_menu_help_topic},
      {CommandId::edit_extension_file, text::extension_file, false, text::edit_extension_help_topic},
      {CommandId::edit_viewers_file, text::viewers_file, false, text::edit_viewers_help_topic},
      {CommandId::edit_editors_file, text::editors_file, false, text::edit_editors_help_topic},
  };
  for (const Edit& edit : edits)
    commands.add(edit.id, [p, user, edit] { return editUserFile(*p, *user, edit.file, edit.menu, edit.topic); });
}

}  // namespace dk

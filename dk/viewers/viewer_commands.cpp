/*
 * Turns the panels' view and edit commands into runs of the internal viewer or editor. A command
 * first settles a name through chooseName, which leaves it in the carried-over typed_name; view
 * and edit then pass a copy of it to viewFile or editFile. The DIRINFO route has a fixed name and
 * skips that choice. The outcome of the run becomes the Continuation that tells the caller how
 * much of the screen to restore.
 */
#include "dk/viewers/viewer_commands.h"

#include <array>
#include <string>

#include "dk/data/editor_texts.h"
#include "dk/data/viewer_texts.h"
#include "dk/screen/message_box.h"
#include "dk/viewers/editor.h"
#include "dk/viewers/viewer.h"

namespace dk {

namespace {

// The window over the info panel's DIRINFO text: 11 rows below the panel's
// top and 2 columns in from its sides, down to the row above the frame.
Rect dirinfoWindow(const PanelGeometry& g) { return Rect{g.left + 2, g.top + 11, g.width - 4, g.height - 12}; }

}  // namespace

// The handlers capture a bare this, so this object must outlive the registry's use of them.
void ViewerCommands::registerCommands(CommandRegistry& registry) {
  registry.add(CommandId::view, [this] { return view(false); });
  registry.add(CommandId::edit, [this] { return edit(false); });
  registry.add(CommandId::view_by_name, [this] { return view(true); });
  registry.add(CommandId::edit_by_name, [this] { return edit(true); });
  // The alternative viewer and editor come from DKVIEW.EXT and DKEDIT.EXT;
  // without an entry there the internal ones are used.
  registry.add(CommandId::alternative_view, [this] { return view(false); });
  registry.add(CommandId::alternative_edit, [this] { return edit(false); });
  registry.add(CommandId::edit_dirinfo, [this] { return editDirinfo(); });
}

bool ViewerCommands::chooseName(bool typedName, bool editing) {
  PanelContext& context = services_.context;
  PanelRecord& panel = context.panels.active();
  AsciizField<65>& name = context.state().carryOver().typed_name;
  // A hidden panel or one without a file list falls through to the box, even for the commands that
  // take the cursor's file.
  if (!typedName && panel.isVisible() && panel.isFileList()) {
    const FileEntry* entry = panel.cursorEntry();
    if (entry == nullptr || entry->isDirectory()) return false;
    name.assign(entry->nameView());
    return true;
  }
  // Zero-filled with at most 64 characters copied in, so the last byte stays a terminator; the box
  // starts with the previous name.
  std::array<char, 65> typed{};
  const std::string_view last = name.text();
  last.copy(typed.data(), std::min<std::size_t>(last.size(), 64));
  const std::string_view title = editing ? editor_texts::edit_title : viewer_texts::view_title;
  const std::string_view prompt = editing ? editor_texts::edit_file_prompt : viewer_texts::view_file_prompt;
  // A cancelled or emptied box returns before the assignment, so the previous typed name survives.
  if (inputBox(context.dialogs, title, prompt, typed, 64) != 0) return false;
  const std::string_view chosen(typed.data());
  if (chosen.empty()) return false;
  name.assign(chosen);
  return true;
}

Continuation ViewerCommands::view(bool typedName) {
  if (!chooseName(typedName, false)) return Continuation::auto_save;
  return viewFile(std::string(services_.context.state().carryOver().typed_name.text()));
}

Continuation ViewerCommands::viewFile(std::string_view name) {
  PanelContext& context = services_.context;
  ViewerServices viewer{context.state(), services_.os, context.dialogs, context.keys, services_.search,
                        services_.diskette_check};
  if (runViewer(viewer, name) == ViewerOutcome::not_started) return Continuation::show_screen;
  return Continuation::redraw_panels;
}

Continuation ViewerCommands::edit(bool typedName) {
  PanelContext& context = services_.context;
  PanelRecord& panel = context.panels.active();
  // Tested before chooseName, which would open the name box for an info panel.
  if (!typedName && panel.isVisible() && panel.mode() == panel_mode::info) return editDirinfo();
  if (!chooseName(typedName, true)) return Continuation::auto_save;
  return editFile(std::string(context.state().carryOver().typed_name.text()));
}

Continuation ViewerCommands::editFile(std::string_view name) {
  PanelContext& context = services_.context;
  EditorServices editor{{context.state(), services_.os, context.dialogs, context.keys, services_.search,
                         services_.diskette_check}};
  return afterEditor(runEditor(editor, name));
}

Continuation ViewerCommands::editDirinfo() {
  PanelContext& context = services_.context;
  PanelRecord& panel = context.panels.active();
  // The command edit_dirinfo arrives here directly, without the test in edit, so the panel is
  // checked again.
  if (!panel.isVisible() || panel.mode() != panel_mode::info) return Continuation::auto_save;
  context.state().carryOver().typed_name.assign(editor_texts::dirinfo_name);
  EditorServices editor{{context.state(), services_.os, context.dialogs, context.keys, services_.search,
                         services_.diskette_check}};
  // A panel at left 0, top 1, 40 wide and 21 high gives a window at 2, 12, 36 wide and 9 high:
  // rows 12 to 20, with the frame on row 21.
  editor.small_window = dirinfoWindow(context.panels.geometry(panel));
  return afterEditor(runEditor(editor, editor_texts::dirinfo_name));
}

Continuation ViewerCommands::afterEditor(EditorOutcome outcome) {
  switch (outcome) {
    case EditorOutcome::not_started: return Continuation::show_screen;
    case EditorOutcome::left: return Continuation::redraw_panels;
    case EditorOutcome::left_after_writing: break;
  }
  // Only a run that wrote a file gets here. Either panel may list the directory written to, so
  // both are marked for rereading.
  Panels& panels = services_.context.panels;
  panels.left().reread_needed = 1;
  panels.right().reread_needed = 1;
  return Continuation::refresh_panels;
}

}  // namespace dk

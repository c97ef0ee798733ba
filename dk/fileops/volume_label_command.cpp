#include <algorithm>
#include <array>

#include "dk/data/attribute_texts.h"
#include "dk/fileops/attribute_command.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace texts = attribute_texts;

namespace {

constexpr std::uint8_t delete_button = 0;

// The label of the drive: the root entry with the label attribute, its name
// without the dot and with trailing blanks removed. Empty when there is none.
std::string readLabel(FileOpsEnvironment& env, char drive) {
  const std::string mask = std::string(1, drive) + ":\\*.*";
  FindRecord record;
  if (env.disk()([&](OsServices& dos) { return dos.findFirst(mask, attribute::volume_label, record); }))
    return {};
  std::string label(record.name.data());
  std::erase(label, '.');
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

// Deletes the label through an extended control block with the label attribute.
DosError deleteLabel(FileOpsEnvironment& env, std::string_view label) {
  FcbName name;
  name.fill(' ');
  std::copy_n(label.begin(), std::min(label.size(), name.size()), name.begin());
  return env.disk()([&](OsServices& dos) { return dos.deleteMatching(0, name, attribute::volume_label); });
}

// Creates the label as a root file with the label attribute: a "." after the
// eighth character makes the 11 characters name and extension.
DosError createLabel(FileOpsEnvironment& env, char drive, std::string_view label) {
  std::string name(label);
  if (name.size() > 8) name.insert(8, ".");
  const std::string path = std::string(1, drive) + ":\\" + name;
  auto handle = env.disk()([&](OsServices& dos) { return dos.create(path, attribute::volume_label); });
  if (!handle.ok()) return handle.error;
  return env.disk()([&](OsServices& dos) { return dos.close(handle.value); });
}

}  // namespace

bool volumeLabelCommand(FileOpsEnvironment& env) {
  env.dialogs().setHelpTopic(texts::help_volume_label);
  env.dialogs().boxes().clearOnceFlag();
  const DriveNumber drive = env.os().getCurrentDrive();
  const char letter = driveLetter(drive);
  if (!env.disketteCheck(std::string(1, letter) + ":\\")) return false;
  const auto kind = env.disk()([&](OsServices& dos) { return dos.driveKind(drive); });
  if (kind.ok() && kind.value == OsServices::DriveKind::network) return false;
  const std::string label = readLabel(env, letter);

  std::array<char, 12> typed{};
  env.dialogs().boxes().setArgument(1, " \"" + label + "\"");
  if (inputBox(env.dialogs(), texts::title_volume_label, texts::change_label, typed, texts::label_length,
               input_flag::trim, 7, texts::help_volume_label) != 0)
    return false;
  std::string wanted(typed.data());
  std::erase(wanted, ' ');

  if (wanted.empty()) {
    if (label.empty()) return false;
    if (env.ask(texts::delete_label, texts::title_volume_label, label) != delete_button) return false;
    (void)deleteLabel(env, label);
    return true;
  }
  if (!label.empty()) (void)deleteLabel(env, label);
  if (createLabel(env, letter, wanted) != dos_error::none)
    env.ask(texts::could_not_set_label, texts::title_volume_label, wanted);
  return true;
}

}  // namespace dk

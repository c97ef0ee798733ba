/*
 * Adds up the file sizes below the directories of a panel, and marks the files in which two panels
 * differ. For the sizes, computeDirectorySizes() hands one path after another to a SizeWalk, whose
 * walk() and record callback call each other through the directory walker and share one running
 * total. An abort travels back up through these levels as a return value. compareDirectories()
 * works on the entries already held by the two panels.
 */
#include "dk/tools/directory_sizes.h"

#include <array>
#include <unordered_map>

#include "dk/data/attribute_texts.h"
#include "dk/fileops/directory_walk.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace texts = attribute_texts;

namespace {

// The size operation: a directory is walked into, a file adds its size.
class SizeWalk {
 public:
  // The guard is kept by reference and must outlive the walk.
  SizeWalk(FileOpsEnvironment& env, const WalkGuard& mayEnter) : env_(env), may_enter_(mayEnter) {}

  // The total below `directory`; nothing when an interrupt key or a
  // critical-error abort stopped the walk.
  std::optional<std::uint32_t> total(std::string_view directory) {
    total_ = 0;
    if (walk(directory) == WalkResult::abort) return std::nullopt;
    return total_;
  }

 private:
  // A refused directory counts as done with nothing added, so it gets a total of 0 instead of
  // stopping the others.
  WalkResult walk(std::string_view directory) {
    // The guard looks at what the directory is (a link is not entered).
    if (may_enter_ && !may_enter_(directory)) return WalkResult::all_done;
    return walkDirectoryRecords(env_, directory, operation_, false, OsServices::WalkSearch::sizes,
                                static_cast<bool>(may_enter_));
  }

  FileOpsEnvironment& env_;
  const WalkGuard& may_enter_;
  std::uint32_t total_ = 0;
  // Captures this, so a copied SizeWalk would add to the total of the original.
  const RecordOperation operation_ = [this](std::string_view path, const FindRecord& record) {
    if ((record.attribute & attribute::directory) == 0) {
      total_ = addSaturating(total_, record.size);
      return EntryResult::done;
    }
    return walk(path) == WalkResult::abort ? EntryResult::abort : EntryResult::done;
  };
};

}  // namespace

bool computeDirectorySizes(FileOpsEnvironment& env, PanelRecord& panel, const WalkGuard& mayEnter) {
  SizeWalk sizes(env, mayEnter);
  std::string base(panel.path());
  if (!base.empty() && base.back() != '\\') base += '\\';
  const std::size_t nameAt = base.size();
  for (std::size_t i = 0; i < panel.shownCount(); ++i) {
    FileEntry& entry = panel.entries[i];
    if (!entry.isDirectory() || entry.nameView() == "." || entry.isParent()) continue;
    base.resize(nameAt);
    base += entry.nameView();
    const auto total = sizes.total(base);
    if (!total) return false;
    entry.size = *total;
  }
  panel.directory_sizes_known = 1;
  return true;
}

bool directorySizesCommand(FileOpsEnvironment& env, PanelRecord& panel, const WalkGuard& mayEnter) {
  if (!panel.isVisible() || !panel.isFileList()) return false;
  env.dialogs().setHelpTopic(texts::help_directory_sizes);
  const std::array<std::string, 2> lines = {std::string(texts::scanning_sizes),
                                            std::string(texts::on_drive) + panel.driveLetter() + ":"};
  env.showProgress(texts::title_tree, lines, false);
  // The result is not passed on: after an interrupt the box is closed and the command still
  // returns true.
  computeDirectorySizes(env, panel, mayEnter);
  env.closeProgress();
  return true;
}

namespace {

// Files show in lower case and directories in upper case: names are matched
// without regard to case.
std::string nameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

}  // namespace

std::size_t compareDirectories(FileOpsEnvironment& env, PanelRecord& active, PanelRecord& passive) {
  std::size_t picked = 0;
  auto pick = [&picked](PanelRecord& mine, const PanelRecord& other) {
    std::unordered_map<std::string, std::size_t> names;
    // With two names that differ only in case, emplace() keeps the first.
    for (std::size_t i = 0; i < other.shownCount(); ++i) names.emplace(nameKey(other.entries[i].nameView()), i);
    for (std::size_t i = 0; i < mine.shownCount(); ++i) {
      FileEntry& entry = mine.entries[i];
      if (entry.isDirectory()) continue;
      const auto at = names.find(nameKey(entry.nameView()));
      bool select = at == names.end();
      if (!select) {
        const FileEntry& namesake = other.entries[at->second];
        // The time decides only on equal dates; files with equal date and time are picked on
        // neither side.
        select = namesake.isDirectory() || entry.date > namesake.date ||
                 (entry.date == namesake.date && entry.time > namesake.time);
      }
      if (!select) continue;
      // Marks set earlier are left on, and a file that already had one is counted too.
      entry.attributes |= entry_mark::selected;
      ++picked;
    }
  };
  pick(active, passive);
  pick(passive, active);
  if (picked == 0) {
    env.dialogs().setHelpTopic(texts::help_compare);
    env.ask(texts::identical, texts::identical.title);
  }
  return picked;
}

}  // namespace dk

/*
 * Gives the file operations a shared place for disk calls, hook fallbacks, questions, the progress
 * box and the work buffer. showProgress opens the progress box, setProgressBar writes bar cells
 * into the screen buffer and puts them on the display at intervals, and closeProgress or
 * closeProgressLater ends it. Cells written but not yet displayed are remembered in bar_waiting_,
 * and ask displays them before its question appears. While bar_row_ is -1 there is no bar, so
 * progress calls that come without one or after closing draw nothing.
 */
#include "dk/fileops/file_operation.h"

#include <algorithm>
#include <vector>

#include "dk/screen/message_box.h"

namespace dk {

namespace {
constexpr int progress_column = 40;
constexpr int progress_row = 2;
constexpr std::size_t sector = 512;
constexpr std::size_t smallest_work_buffer = 8192;
constexpr std::uint8_t light_shade = 176;
constexpr std::uint8_t full_block = 219;
constexpr auto bar_interval = std::chrono::milliseconds(40);
}  // namespace

FileOpsEnvironment::FileOpsEnvironment(DiskCall& disk, OsServices& os, ProgramState& state, Dialogs& dialogs,
                                       FileOpsHooks hooks)
    : os_(os), state_(state), dialogs_(dialogs), hooks_(std::move(hooks)), disk_(disk) {}

// own_disk_ is declared before disk_ in the class, so the wrapper is complete when the reference
// binds to it. Swapping the two declarations would bind the reference before the optional exists.
FileOpsEnvironment::FileOpsEnvironment(OsServices& os, ProgramState& state, Dialogs& dialogs, FileOpsHooks hooks)
    : os_(os), state_(state), dialogs_(dialogs), hooks_(std::move(hooks)),
      own_disk_(std::in_place, os, state.transient.critical_error_happened), disk_(*own_disk_) {}

bool FileOpsEnvironment::disketteCheck(std::string_view path) {
  return hooks_.diskette_check ? hooks_.diskette_check(path) : disk_.disketteCheck(path);
}

bool FileOpsEnvironment::interrupted() { return hooks_.interrupted && hooks_.interrupted(); }

// A failed query is answered as ordinary, so a caller cannot tell an error from an ordinary entry.
EntryKind FileOpsEnvironment::entryKind(std::string_view path) {
  auto kind = disk_([&](OsServices& dos) { return dos.entryKind(path); });
  return kind.ok() ? kind.value : EntryKind::ordinary;
}

void FileOpsEnvironment::invalidateTreeFile(char drive) {
  if (hooks_.invalidate_tree_file) hooks_.invalidate_tree_file(drive);
}

std::uint8_t FileOpsEnvironment::ask(const fileop_texts::Question& question, std::string_view title,
                                     std::string_view first, std::string_view second, std::string_view inserted) {
  // A box that is only waiting to close is taken down first. That also clears progress_shown_, so
  // the question starts at row 7 instead of row 8.
  if (progress_ending_) closeProgress();
  showProgressBar();
  Boxes& boxes = dialogs_.boxes();
  // The title is the command's own when the question names none.
  const std::string titleText = question.title == "^I" ? std::string(title) : std::string(question.title);
  boxes.setArgument(1, first);
  boxes.setArgument(2, second);
  BoxTexts texts;
  texts.title = titleText;
  texts.lines = question.lines;
  texts.buttons = question.buttons;
  texts.inserted = inserted;
  texts.row = static_cast<std::uint8_t>(7 + (progress_shown_ ? 1 : 0));
  texts.help_topic = dialogs_.helpTopic();
  return questionBox(dialogs_, texts);
}

void FileOpsEnvironment::showProgress(std::string_view title, std::span<const std::string> lines, bool bar) {
  // A box left to close later gives way to this one (in its place when of the same size).
  if (!progress_ending_) closeProgress();
  progress_ending_ = false;
  std::vector<std::string> owned;
  owned.emplace_back(title);
  for (const auto& line : lines) {
    // A path never carries markup into the box.
    std::string plain;
    for (char c : line) {
      if (c == '^') plain += '^';
      if (static_cast<std::uint8_t>(c) == repeat_byte) plain += "\xFF\x81";  // one FFh, not a repeat
      plain += c;
    }
    owned.push_back(std::move(plain));
  }
  int widest = 0;
  // Widths come from the original lines, because the escapes added above lengthen the text: A^B
  // counts 3 although its escaped form has 4 characters. The title sits at index 0 of owned, hence
  // the i - 1, and does not count towards the width.
  for (std::size_t i = 1; i < owned.size(); ++i) widest = std::max(widest, static_cast<int>(lines[i - 1].size()));
  widest = std::max(widest, 40);
  // The blank line reserves the bar's row. It has to stay the last line, since the bar's row is
  // taken from the last index of boxLines.
  if (bar) owned.emplace_back(static_cast<std::size_t>(widest), ' ');
  std::vector<BoxLine> boxLines(owned.begin(), owned.end());
  const BoxDescriptor box = makeBox(box_roles::progress, SaveAreaId::progress, boxLines);
  Boxes& boxes = dialogs_.boxes();
  // No real fill count equals -1, so the first draw writes its cells even when none of them is
  // filled.
  bar_filled_ = -1;
  bar_row_ = -1;
  bar_width_ = 0;
  bar_waiting_ = false;
  // The empty bar is drawn into the box before it is shown.
  boxes.showBoxOnce(box, progress_column, progress_row, {}, [&](const BoxGeometry& geometry) {
    if (!bar) return;
    bar_row_ = geometry.lineRow(static_cast<int>(boxLines.size()) - 1);
    bar_width_ = widest;
    bar_column_ = centredStart(geometry.centre, widest);
    drawProgressBar(0, 1);
  });
  progress_shown_ = true;
  bar_shown_at_ = std::chrono::steady_clock::now();
}

bool FileOpsEnvironment::drawProgressBar(std::uint64_t done, std::uint64_t total) {
  if (bar_row_ < 0) return false;
  const std::uint64_t width = static_cast<std::uint64_t>(bar_width_);
  // The product is taken before the division to keep the fraction: with 40 cells, 1 of 4 gives 40
  // * 1 / 4 = 10. A total of zero shows a full bar, and done beyond total stops at the full width.
  const int filled = static_cast<int>(total == 0 ? width : std::min(width, width * done / total));
  if (filled == bar_filled_) return false;
  bar_filled_ = filled;
  Screen& screen = dialogs_.boxes().screen();
  if (bar_row_ >= screen.rows()) return false;
  // The bar is clipped at the right screen edge, while bar_filled_ still counts against the full
  // width.
  for (int i = 0; i < bar_width_ && bar_column_ + i < screen_columns; ++i)
    screen.buffer().at(bar_column_ + i, bar_row_).character = i < filled ? full_block : light_shade;
  return true;
}

void FileOpsEnvironment::setProgressBar(std::uint64_t done, std::uint64_t total) {
  if (drawProgressBar(done, total)) bar_waiting_ = true;
  if (!bar_waiting_) return;
  // A bar that moves faster than anyone can see is shown a few times a
  // second; what it reached meanwhile is shown with the next box or question.
  const auto now = std::chrono::steady_clock::now();
  // When the interval has not passed, bar_waiting_ stays set, so a later call displays the cells
  // even if the fill count did not move again.
  if (now - bar_shown_at_ < bar_interval) return;
  showProgressBar();
  bar_shown_at_ = now;
}

void FileOpsEnvironment::showProgressBar() {
  if (!bar_waiting_) return;
  bar_waiting_ = false;
  if (bar_row_ >= 0) dialogs_.boxes().screen().showRectangle(Rect{bar_column_, bar_row_, bar_width_, 1});
}

// progress_shown_ stays true because the box is still open. closeProgress can therefore still take
// it down at once, and showProgress sees from progress_ending_ that it may replace it without
// closing it first.
void FileOpsEnvironment::closeProgressLater() {
  if (!progress_shown_ || progress_ending_) return;
  bar_waiting_ = false;  // the box goes or gives way to the next, shown whole
  dialogs_.boxes().closeBoxLater(SaveAreaId::progress);
  progress_ending_ = true;
  bar_row_ = -1;
}

void FileOpsEnvironment::closeProgress() {
  if (!progress_shown_) return;
  progress_ending_ = false;
  bar_waiting_ = false;
  dialogs_.boxes().closeBox(SaveAreaId::progress);
  progress_shown_ = false;
  bar_row_ = -1;
  bar_width_ = 0;
}

std::span<std::uint8_t> FileOpsEnvironment::workBuffer() {
  auto& buffer = state_.transient.work_buffer;
  if (buffer.size() < smallest_work_buffer) buffer.resize(smallest_work_buffer);
  // Rounds down to whole sectors: 9000 bytes give 17 sectors, or 8704 bytes. The span points into
  // the shared buffer, so it must not be kept across a resize.
  return std::span<std::uint8_t>(buffer.data(), buffer.size() / sector * sector);
}

std::string currentDirectoryPath(DiskCall& disk) {
  const DriveNumber drive = disk.currentDrive();
  std::string path{driveLetter(drive), ':', '\\'};
  // The current drive counts from 0 and this call from 1, so drive 0 is passed as 1.
  auto directory = disk([&](OsServices& dos) { return dos.getCurrentDirectory(static_cast<std::uint8_t>(drive + 1)); });
  // On failure the path stays at the root, which looks the same as a current directory that is the
  // root.
  if (directory.ok()) path += directory.value;
  return path;
}

}  // namespace dk

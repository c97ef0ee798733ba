/*
 * Plays back queued results: run(), waitForEnterOrEscape() and startLoader() each take the front
 * of their own queue and use a fixed answer when it is empty. Printed text goes through write() to
 * both the transcript and screen_, with column_ and row_ as the cursor.
 */
#include "dk/platform/sim/sim_command_runner.h"

#include <algorithm>

namespace dk {

CommandResult SimCommandRunner::run(std::string_view command, CommandPath path) {
  // Only the first line counts; without a line end, min() turns npos into the full length.
  command = command.substr(0, std::min(command.find_first_of("\r\n"), command.size()));
  if (interpreter_.empty()) return {CommandStart::interpreter_missing, 0};
  ran_.push_back({std::string(command), path, directory_});
  if (scripted_.empty()) return {};
  Scripted next = std::move(scripted_.front());
  scripted_.pop_front();
  if (next.result.start != CommandStart::ran) {
    // A command scripted as not started leaves no record.
    ran_.pop_back();
    return next.result;
  }
  // The script is already off the queue, so the action can queue more.
  if (next.action) next.action();
  write(next.output);
  if (next.directory_after) directory_ = *next.directory_after;
  return next.result;
}

void SimCommandRunner::write(std::string_view text) {
  transcript_ += text;
  teletypeInto(screen_, max_screen_rows, column_, row_, text);
}

RetryAnswer SimCommandRunner::waitForEnterOrEscape() {
  if (answers_.empty()) return RetryAnswer::abort;
  const RetryAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

ScreenPlace SimCommandRunner::captureUserScreen(CellBuffer& into, int rows) {
  rows = std::clamp(rows, 1, max_screen_rows);
  // The window ends at the cursor row: row 24 with 10 rows starts at 15, and the cursor is
  // returned as row 9.
  const int first = std::max(0, row_ - rows + 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < screen_columns; ++c) into.at(c, r) = screen_.at(c, first + r);
  return {column_, row_ - first};
}

void SimCommandRunner::showUserScreen(const CellBuffer& cells, int rows, ScreenPlace cursor) {
  screen_ = CellBuffer{};
  rows = std::clamp(rows, 1, max_screen_rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < screen_columns; ++c) screen_.at(c, r) = cells.at(c, r);
  column_ = cursor.column;
  row_ = cursor.row;
}

LoaderAnswer SimCommandRunner::startLoader(std::string_view program_host_path, std::uint16_t image_end) {
  loader_starts_.emplace_back(program_host_path);
  image_ends_.push_back(image_end);
  if (loader_answers_.empty()) return {CommandStart::ran, 0, image_sum_};
  const LoaderAnswer answer = loader_answers_.front();
  loader_answers_.pop_front();
  return answer;
}

}  // namespace dk

#pragma once
// The simulated command runner: records every command run and every text
// written, and answers with results a test has scripted (by default: ran,
// exit status 0, directory unchanged). Output scripted for a command goes
// into the user screen as teletype text.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dk/core/command_runner.h"

namespace dk {

class SimCommandRunner final : public CommandRunner {
 public:
  struct Scripted {
    CommandResult result;
    std::optional<std::string> directory_after;  // where the command leaves the interpreter
    std::string output;                          // what it prints ("\r\n" line ends)
    std::function<void()> action;                // what the command does on the machine (programs it starts)
  };
  struct Ran {
    std::string command;
    CommandPath path;
    std::string directory;  // where it started
    friend bool operator==(const Ran&, const Ran&) = default;
  };

  void script(Scripted next) { scripted_.push_back(std::move(next)); }
  void scriptAnswer(RetryAnswer answer) { answers_.push_back(answer); }
  [[nodiscard]] const std::vector<Ran>& ran() const { return ran_; }
  // Everything written and printed, in order.
  [[nodiscard]] const std::string& transcript() const { return transcript_; }

  void setInterpreter(std::string_view host_path) override { interpreter_ = host_path; }
  [[nodiscard]] std::string interpreter() const override { return interpreter_; }
  void setWorkingDirectory(std::string_view host_path) override { directory_ = host_path; }
  [[nodiscard]] std::string workingDirectory() const override { return directory_; }
  CommandResult run(std::string_view command, CommandPath path) override;
  void write(std::string_view text) override;
  RetryAnswer waitForEnterOrEscape() override;
  ScreenPlace captureUserScreen(CellBuffer& into, int rows) override;
  void showUserScreen(const CellBuffer& cells, int rows, ScreenPlace cursor) override;
  LoaderAnswer startLoader(std::string_view program_host_path, std::uint16_t image_end) override;

  // The answers of the next loader starts (by default: ran, exit 0, the
  // image sum set here).
  void scriptLoader(LoaderAnswer answer) { loader_answers_.push_back(answer); }
  void setImageSum(std::uint16_t sum) { image_sum_ = sum; }
  // The program files the loader was started from, and the end offsets handed over.
  [[nodiscard]] const std::vector<std::string>& loaderStarts() const { return loader_starts_; }
  [[nodiscard]] const std::vector<std::uint16_t>& imageEnds() const { return image_ends_; }


 private:
  std::string interpreter_ = "/bin/sh";
  std::string directory_ = "/";
  std::deque<Scripted> scripted_;
  std::deque<RetryAnswer> answers_;
  std::vector<Ran> ran_;
  std::string transcript_;
  std::deque<LoaderAnswer> loader_answers_;
  std::uint16_t image_sum_ = 0;
  std::vector<std::string> loader_starts_;
  std::vector<std::uint16_t> image_ends_;
  CellBuffer screen_;
  int column_ = 0;
  int row_ = 0;
};

}  // namespace dk

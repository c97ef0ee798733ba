/*
 * Keeps the variables as texts such as "A=1" and turns them into lines a shell script can source.
 * EnvironmentList::set() lets in only texts with an equals sign behind a non-empty name, and
 * assignments() relies on that when it splits them again. writeBack() puts the result in the file,
 * replacing what it held before.
 */
#include "novipar/environment_output.h"

#include <fstream>
#include <new>

#include "novipar/text_format.h"

namespace novipar {

bool EnvironmentList::set(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  // The equals sign belongs to the compared prefix, so "AB=1" replaces "AB=0" but leaves "ABC=0"
  // alone.
  const std::string_view name = text.substr(0, equals + 1);
  try {
    for (std::string& variable : variables_) {
      if (std::string_view(variable).starts_with(name)) {
        variable = text;
        return true;
      }
    }
    variables_.emplace_back(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote added
      // and the word reopened.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string ShellAssignmentFile::assignments(const EnvironmentList& list) {
  std::string text;
  for (const std::string& variable : list.variables()) {
    const std::size_t equals = variable.find('=');
    const std::string_view name(variable.data(), equals);
    const std::string_view value = std::string_view(variable).substr(equals + 1);
    if (value.empty()) {
      text += "unset " + std::string(name) + "\n";
    } else {
      text += "export " + std::string(name) + "=" + shellQuoted(value) + "\n";
    }
  }
  return text;
}

std::optional<ExitCode> ShellAssignmentFile::writeBack(const EnvironmentList& list,
                                                       Console console) {
  if (!path_) {
    console.err << formatText("%s is not set: the PCI variables are not written back\n",
                              fileVariable);
    return std::nullopt;
  }
  std::ofstream file(*path_, std::ios::binary | std::ios::trunc);
  file << assignments(list);
  // Closing flushes the buffered text, so the test below sees late write errors as well as a
  // failed open.
  file.close();
  if (!file) {
    console.err << formatText("Cannot write the environment to \"%s\"\n", path_->c_str());
    return exitPutenvError;
  }
  return std::nullopt;
}

}  // namespace novipar

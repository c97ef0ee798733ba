#pragma once
// Locales for tests that need a country: those the machine lacks are built
// with localedef into a private directory, which the test then names in
// LOCPATH (for itself and for the programs it starts).
//
//   PrivateLocales locales({"de_DE.UTF-8"});
//   ASSERT_TRUE(locales.ready()) << locales.problem();
//   locale_t german = locales.open("de_DE.UTF-8");

#include <locale.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"

namespace dk::testing {

class PrivateLocales {
 public:
  explicit PrivateLocales(std::vector<std::string> names) : names_(std::move(names)) {
    bool installed = true;
    for (const std::string& name : names_) {
      locale_t locale = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
      if (locale == static_cast<locale_t>(nullptr)) installed = false;
      else ::freelocale(locale);
    }
    if (installed) return;
    // With LOCPATH set the C library looks only there: every locale the
    // test needs goes into the private directory.
    directory_.emplace();
    for (const std::string& name : names_) {
      const std::size_t dot = name.find('.');
      const std::string source = name.substr(0, dot);
      const std::string charmap = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
      const std::string command = "localedef -i '" + source + "' -f '" + charmap + "' '" + (*directory_ / name) +
                                  "' >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        problem_ = "localedef could not build " + name;
    }
    if (problem_.empty()) ::setenv("LOCPATH", directory_->path().c_str(), 1);
  }
  PrivateLocales(const PrivateLocales&) = delete;
  PrivateLocales& operator=(const PrivateLocales&) = delete;
  ~PrivateLocales() {
    if (directory_) ::unsetenv("LOCPATH");
  }

  [[nodiscard]] bool ready() const { return problem_.empty(); }
  [[nodiscard]] const std::string& problem() const { return problem_; }
  // The directory to name in LOCPATH; empty when the machine has them all.
  [[nodiscard]] std::string path() const { return directory_ ? directory_->path() : std::string{}; }
  // The environment a program started by the test needs for `name`.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> environment(const std::string& name) const {
    std::vector<std::pair<std::string, std::string>> settings = {{"LC_ALL", name}};
    if (directory_) settings.emplace_back("LOCPATH", directory_->path());
    return settings;
  }
  // The locale (LC_ALL); the caller frees it. Null when it cannot be loaded.
  [[nodiscard]] locale_t open(const std::string& name) const {
    return ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  }

 private:
  std::vector<std::string> names_;
  std::optional<TempDirectory> directory_;
  std::string problem_;
};

}  // namespace dk::testing

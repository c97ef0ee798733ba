#pragma once
// The commands of DK by their id: each subsystem adds the handlers of its
// commands once, when the program is put together; the main loop runs them
// by the id the key table names. A command nobody added does nothing.
//
//   registry.add(CommandId::view, [&viewer] { return viewer.viewCursorFile(); });
//   Continuation next = registry.run(CommandId::view);

#include <array>
#include <functional>
#include <utility>

#include "dk/core/continuation.h"
#include "dk/data/command_ids.h"

namespace dk {

class CommandRegistry {
 public:
  using Handler = std::function<Continuation()>;

  // Adds (or replaces) the handler of a command.
  void add(CommandId id, Handler handler) { handlers_[index(id)] = std::move(handler); }
  [[nodiscard]] bool has(CommandId id) const { return id != CommandId::count && static_cast<bool>(handlers_[index(id)]); }
  // Runs the command; one nobody added goes on with the next key.
  Continuation run(CommandId id) {
    if (!has(id)) return Continuation::auto_save;
    return handlers_[index(id)]();
  }

 private:
  static constexpr std::size_t index(CommandId id) { return static_cast<std::size_t>(id); }
  std::array<Handler, command_count> handlers_{};
};

}  // namespace dk

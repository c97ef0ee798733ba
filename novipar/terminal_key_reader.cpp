/*
 * Switches the terminal to unbuffered input without echo for the length of one key, and tells a
 * lone Esc from a key sequence by timing. Each call makes its own RawTerminal, whose destructor
 * undoes the change on every way out.
 */
#include "novipar/terminal_key_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace novipar {
namespace {

constexpr char escape = 0x1B;
// After Esc, the rest of a key's sequence arrives within this time.
constexpr int sequenceMilliseconds = 25;

class RawTerminal {
 public:
  RawTerminal() : descriptor_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (descriptor_ < 0) return;
    if (::tcgetattr(descriptor_, &saved_) != 0) return;
    termios raw = saved_;
    // Only line buffering and echo are turned off; signal keys such as Ctrl-C keep the setting
    // they had.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modesChanged_ = ::tcsetattr(descriptor_, TCSANOW, &raw) == 0;
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal() {
    // The modes must go back before the descriptor is closed, and only if they were changed.
    if (modesChanged_) ::tcsetattr(descriptor_, TCSANOW, &saved_);
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  [[nodiscard]] bool usable() const { return modesChanged_; }

  // A timeout of -1 waits without limit. An interrupting signal starts the wait again with the
  // full timeout; a timeout, hangup or error gives nothing.
  [[nodiscard]] std::optional<char> readByte(int timeoutMilliseconds) const {
    pollfd request{descriptor_, POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&request, 1, timeoutMilliseconds);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (request.revents & POLLIN) == 0) return std::nullopt;
      char byte = 0;
      const ssize_t count = ::read(descriptor_, &byte, 1);
      if (count < 0 && errno == EINTR) continue;
      if (count != 1) return std::nullopt;
      return byte;
    }
  }

 private:
  int descriptor_;
  termios saved_{};
  bool modesChanged_ = false;
};

}  // namespace

bool TerminalKeyReader::hasTerminal() { return RawTerminal().usable(); }

std::optional<char> TerminalKeyReader::readKey() {
  const RawTerminal terminal;
  if (!terminal.usable()) return std::nullopt;
  const auto key = terminal.readByte(-1);
  if (!key) return std::nullopt;
  if (*key != escape) return key;
  // The bytes after Esc are read away so that they do not count as later keys: Esc [ A returns
  // '\0', while Esc followed by silence returns Esc.
  bool sequence = false;
  while (terminal.readByte(sequenceMilliseconds)) sequence = true;
  return sequence ? '\0' : escape;
}

}  // namespace novipar

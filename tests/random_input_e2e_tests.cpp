// DK end to end under a storm of random input: printable and control bytes,
// pieces of escape sequences and mouse reports (presses whose release never
// comes among them), typed into the real program in a tmux pane. Afterwards
// DK still answers the keyboard: F10 asks the quit question, "y" quits with
// exit code 0 and the terminal settings are as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "dk_terminal_fixture.h"

namespace dk {
namespace {

using namespace std::chrono_literals;

// Sequences a terminal sends for keys, F10 and every form of Enter left out
// (the storm must neither quit nor confirm a command line), and the
// protocol's own reports.
const char* const key_sequences[] = {
    "\x1b[A",    "\x1b[B",     "\x1b[C",     "\x1b[D",     "\x1b[H",    "\x1b[F",    "\x1b[1;5A", "\x1b[1;2B",
    "\x1b[1;3C", "\x1b[5~",    "\x1b[6~",    "\x1b[2~",    "\x1b[3~",   "\x1bOP",    "\x1bOQ",    "\x1bOR",
    "\x1bOS",    "\x1b[15~",   "\x1b[17~",   "\x1b[18~",   "\x1b[19~",  "\x1b[20~",  "\x1b[23~",  "\x1b[24~",
    "\x1b[1;2P", "\x1b[15;5~", "\x1b[17;3~", "\x1b[Z",     "\x1bOk",    "\x1bOm",    "\x1bOj",    "\x1bOx",
    "\x1b[200~", "\x1b[201~",  "\x1b[I",     "\x1b[O",     "\x1b[?1u",  "\x1b[?62c", "\x1b[27;5;9~", "\x1b[[A",
    "\x1bx",     "\x1b\x1b",   "\x1b[97;5u", "\x1b[57441;2u",
};

class RandomInput {
 public:
  explicit RandomInput(unsigned seed) : random_(seed) {}

  std::string sequence() {
    switch (below(8)) {
      case 0:
      case 1: return std::string(1, static_cast<char>(0x20 + below(0x5F)));  // printable
      case 2: {
        // A control byte other than the two Enters (CR, LF).
        char c = 0;
        do c = static_cast<char>(below(0x20)); while (c == '\r' || c == '\n');
        return std::string(1, c);
      }
      case 3: return key_sequences[below(std::size(key_sequences))];
      case 4: {  // a key sequence cut short
        const std::string whole = key_sequences[below(std::size(key_sequences))];
        return whole.substr(0, 1 + below(static_cast<unsigned>(whole.size() - 1)));
      }
      default: return mouseReport();
    }
  }

 private:
  unsigned below(std::size_t n) { return static_cast<unsigned>(random_() % n); }

  // Rows 2-24 (1-based): the key bar and the menu bar could quit DK.
  std::string mouseReport() {
    const int column = 1 + static_cast<int>(below(80));
    const int row = 2 + static_cast<int>(below(23));
    const int button = static_cast<int>(below(3));
    const unsigned kind = below(4);  // press, release, drag, motion
    if (below(2) == 0) {
      int code = button;
      if (kind == 1) code = 3;
      if (kind == 2) code = button + 32;
      if (kind == 3) code = 35;
      return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
             static_cast<char>(32 + row);
    }
    int code = kind == 2 ? button + 32 : kind == 3 ? 35 : button;
    const char final_byte = kind == 1 ? 'm' : 'M';
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + final_byte;
  }

  std::mt19937 random_;
};

class RandomInputEndToEnd : public test::DkTerminalFixture<::testing::TestWithParam<unsigned>> {};

TEST_P(RandomInputEndToEnd, AfterAStormOfInputF10StillQuits) {
  work.write("readme.txt", "hello");
  work.write("notes.txt", "one\ntwo\nthree\n");
  work.makeDirectory("docs");
  work.write("docs/inner.txt", "x");
  // One drive, the work directory: nothing outside it can be reached.
  launchInShell(options({{"DK_DRIVES", "C=;D=" + work.path()}}));
  ASSERT_TRUE(dk->waitForText("10Quit"));

  RandomInput input(GetParam());
  for (int batch = 0; batch < 60; ++batch) {
    std::string bytes;
    for (int i = 0; i < 50; ++i) bytes += input.sequence();
    dk->sendBytes(bytes);
  }
  // A press is the last thing for certain: its release never comes.
  dk->sendBytes("\x1b[<2;50;10M");

  // Whatever the storm opened (a dialog, the viewer, the editor), Esc
  // closes it (the editor's question about changes is answered with
  // "Don't save"); F10 then asks the quit question. A dialog opened from a
  // dialog (the tree that F10 opens from the copy dialog) takes an Esc for
  // each, so each attempt sends one more.
  const auto shown = [&](std::string_view text) {
    for (const std::string& row : dk->screenText())
      if (row.find(text) != std::string::npos) return true;
    return false;
  };
  bool asked = false;
  for (int attempt = 0; attempt < 8 && !asked; ++attempt) {
    const std::string_view changed = "You've made changes since the last save.";
    for (int esc = 0; esc < 2 + attempt; ++esc) {
      if (!shown(changed)) {  // F10 in the editor asks it too
        dk->sendBytes("\x1b");
        (void)dk->settledCapture(2s);
      }
      if (shown(changed)) {
        dk->sendKeys({"Right", "Enter"});
        (void)dk->settledCapture(2s);
      }
    }
    dk->sendKeys({"F10"});
    asked = dk->waitForText("Do you want to quit the Dravik Commander?", 3s);
  }
  ASSERT_TRUE(asked) << screen();
  dk->sendText("y");
  EXPECT_TRUE(dk->waitForText("exit=0", 10s));
  EXPECT_TRUE(dk->waitForText("settings kept"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInputEndToEnd, ::testing::Values(20260426u, 7u, 1234567u));

}  // namespace
}  // namespace dk

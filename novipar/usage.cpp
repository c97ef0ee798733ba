/*
 * Prints a fixed text line by line and waits for a key between full pages when there is a
 * terminal. The text goes to console.out and the prompt to console.err, so redirected output holds
 * no prompts.
 */
#include "novipar/usage.h"

#include "novipar/text_format.h"

namespace novipar {
namespace {

constexpr std::string_view text =
    "\n"
    "Usage: NOVIPAR [options] mapfile1 [mapfile2 ...]\n"
    "\n"
    "options:   -?\t   this help information\n"
    "    -v\t   verbose mode (use also to see a list of PCI devices)\n"
    "    -s\t   return slot number\n"
    "    -u\t   return bus number\n"
    "    -d\t   return device number\n"
    "    -x\t   return duplicate devices\n"
    "    -b<x>  bypass BIOS -- talk directly to PCI hardware ports using\n"
    "\t   access mechanism <x> (1 or 2) (using wrong one can\n"
    "\t   reboot/hang!)\n"
    "\n"
    "mapfile:   A plane text file novipar uses to find PCI devices (see mapfile\n"
    "    details below for more info)\n"
    "\n"
    "Errorlevel returned:\t 0 - OK (no error)\n"
    "\t\t       255 - Out of memory\n"
    "\t\t       254 - No PCI BIOS detected\n"
    "\t\t       253 - Syntax error in mapfile\n"
    "\t\t       252 - Putenv() error (could not set environment\n"
    "\t\t\t     variable)\n"
    "\n"
    "The return values are returned in environment variable(s) PCIx, x\n"
    "starts at 0 and is incremented for each next value.\n"
    "When using the \"-s\" parameter the SLOTn variable will contain the slot\n"
    "where that card is inserted.\n"
    "\n"
    "See novipar.txt (in original archive) for more info\n";

constexpr int linesPerPage = 20;

// Any other key goes on to the next page.
bool endsPaging(char key) {
  return key == 0x1B || key == 'N' || key == 'n' || key == 'Q' || key == 'q';
}

}  // namespace

std::string_view usageText() { return text; }

void showUsage(Console console, KeyReader& keys) {
  std::string_view rest = text;
  int lines = 0;
  bool terminal = keys.hasTerminal();
  while (!rest.empty()) {
    // Tested before a line is written and only while text remains, so a text that ends exactly at
    // a full page is not followed by a prompt.
    if (lines == linesPerPage && terminal) {
      lines = 0;
      // The two streams may be buffered separately; flushing makes the page appear before its
      // prompt.
      console.out.flush();
      console.err << ">>> More?" << std::flush;
      const auto key = keys.readKey();
      if (!key) {
        // If no key can be read, paging is switched off and the rest is written without stopping.
        terminal = false;
      } else if (endsPaging(*key)) {
        return;
      }
      // Blanks out the nine characters of the prompt and returns to the start of the line.
      console.err << formatText("\r%9s\r", "");
    }
    const std::size_t end = rest.find('\n');
    // The length includes the line feed; a last line without one is taken whole.
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    console.out << rest.substr(0, length);
    rest.remove_prefix(length);
    ++lines;
  }
  console.out.flush();
}

}  // namespace novipar

// DK in a terminal: the quit question, the drive retry prompt and a
// critical error on a read-only file system.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dk/core/default_options.h"
#include "dk_terminal_fixture.h"

namespace dk {
namespace {

std::string frame(int n) {
  std::string s;
  while (n-- > 0) s += "═";
  return s;
}

// The attribute of a colour role in the Color set on a colour display.
int colourRole(int role) { return defaultOptions().colour_table[static_cast<std::size_t>(role) * 6 + 2]; }

class QuitQuestion : public test::DkTerminalTest {};

TEST_F(QuitQuestion, DrawnAsABoxNoReturnsYesQuits) {
  launch(options());
  ASSERT_TRUE(dk->waitForText("Quit"));
  // Where the shadow will fall: the right panel, right of the box.
  const int under = dk->settledCapture().at(65, 10).pcAttribute();
  ASSERT_GE(under, 0);
  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Do you want to quit the Dravik Commander?"));
  const auto screen = dk->settledCapture();
  // The box: 53 columns from column 14, top margin on row 7.
  const std::string title = "   ╔" + frame(11) + " The Dravik Commander " + frame(10) + "╗   ";
  const std::string line = "   ║ Do you want to quit the Dravik Commander? ║   ";
  const std::string buttons = "   ║" + std::string(18, ' ') + "Yes   No" + std::string(17, ' ') + "║   ";
  EXPECT_NE(screen.rowText(8).find(title), std::string::npos) << screen.rowText(8);
  EXPECT_NE(screen.rowText(9).find(line), std::string::npos) << screen.rowText(9);
  EXPECT_NE(screen.rowText(10).find(buttons), std::string::npos) << screen.rowText(10);
  EXPECT_EQ(screen.at(20, 9).pcAttribute(), colourRole(16));  // "Do" in the box colour
  EXPECT_EQ(screen.at(36, 10).pcAttribute(), colourRole(18));  // "Yes", the focused button
  EXPECT_EQ(screen.at(42, 10).pcAttribute(), colourRole(16));  // "No"
  EXPECT_EQ(screen.at(65, 10).pcAttribute(), (under & 0x8F) ^ 0x08);  // the Color set darkens

  dk->sendText("n");
  ASSERT_TRUE(dk->waitForTextGone("Do you want to quit"));
  EXPECT_FALSE(dk->waitForExit(std::chrono::milliseconds(200)).has_value());

  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Do you want to quit the Dravik Commander?"));
  dk->sendKeys({"Enter"});
  EXPECT_EQ(dk->waitForExit(), 0);
}

// A drive whose host directory is missing cannot be read: the drive retry
// prompt asks for another letter and takes only drives that exist.
class DriveRetryPrompt : public test::DkTerminalTest {};

TEST_F(DriveRetryPrompt, AnotherExistingLetterAndEnter) {
  launch(options({{"DK_DRIVES", "E=" + (work / "missing")}}));
  ASSERT_TRUE(dk->waitForText("Quit"));
  dk->sendKeys({"M-F1"});
  ASSERT_TRUE(dk->waitForText("Choose left drive"));
  dk->sendText("e");
  ASSERT_TRUE(dk->waitForText("Can't read the disk in drive E:"));
  EXPECT_TRUE(dk->waitForText("Press ENTER to try again, ESC to abort,"));
  EXPECT_TRUE(dk->waitForText("or enter a different drive letter here E:"));
  dk->sendText("q");  // no drive Q:
  dk->sendText("c");
  ASSERT_TRUE(dk->waitForText("or enter a different drive letter here C:"));
  EXPECT_TRUE(dk->waitForText("Can't read the disk in drive C:"));
  dk->sendKeys({"Enter"});
  EXPECT_TRUE(dk->waitForTextGone("Can't read the disk"));
  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Do you want to quit the Dravik Commander?"));
  dk->sendText("y");
  EXPECT_EQ(dk->waitForExit(), 0);
}

// The home directory is a read-only file system (a tmpfs mounted read-only
// in a mount namespace of the program's own): saving the setup there is a
// write on a write-protected disk.
class CriticalErrorBox : public test::DkTerminalTest {};

TEST_F(CriticalErrorBox, SavingTheSetupOnAReadOnlyFileSystemAsksRetryAbort) {
  const std::string probe = "unshare -rm /bin/sh -c 'mount -t tmpfs -o ro,size=64k tmpfs \"$0\"' '" + home.path() +
                            "' 2>/dev/null";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "no mount namespace with a read-only file system can be made here";
  launch(options(), {"unshare", "-rm", "/bin/sh", "-c", "mount -t tmpfs -o ro,size=64k tmpfs \"$1\" && exec \"$0\"",
                     DK_BINARY, home.path()});
  ASSERT_TRUE(dk->waitForText("Quit"));
  dk->sendKeys({"S-F9"});
  ASSERT_TRUE(dk->waitForText("Do you wish to save"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("Attempt to write on write-protected disk."));
  const auto screen = dk->settledCapture();
  // The box: w = 41, 53 columns from column 14, top margin on row 7.
  const std::string lines[] = {
      "   ╔" + frame(18) + " Error " + frame(18) + "╗   ",
      "   ║" + std::string(14, ' ') + "Error on drive C" + std::string(13, ' ') + "║   ",
      "   ║ Attempt to write on write-protected disk. ║   ",
      "   ║" + std::string(14, ' ') + " Retry   Abort " + std::string(14, ' ') + "║   ",
      "   ╚" + frame(43) + "╝   ",
  };
  for (int i = 0; i < 5; ++i) EXPECT_NE(screen.rowText(8 + i).find(lines[i]), std::string::npos) << screen.rowText(8 + i);
  EXPECT_EQ(screen.at(20, 10).pcAttribute(), colourRole(31));  // the message in the error colour
  EXPECT_EQ(screen.at(32, 11).pcAttribute(), colourRole(32));  // " Retry ", the focused button
  EXPECT_EQ(screen.at(40, 11).pcAttribute(), colourRole(31));  // " Abort "

  // Retry: the file system is still read-only, so the box stays; Abort ends
  // the save without a message of its own.
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("Attempt to write on write-protected disk."));
  dk->sendText("a");
  ASSERT_TRUE(dk->waitForTextGone("write-protected"));
  EXPECT_FALSE(dk->waitForText("There was an error while", std::chrono::milliseconds(300)));

  // The next save asks again.
  dk->sendKeys({"S-F9"});
  ASSERT_TRUE(dk->waitForText("Do you wish to save"));
  dk->sendKeys({"Enter"});
  ASSERT_TRUE(dk->waitForText("Attempt to write on write-protected disk."));
  dk->sendKeys({"Escape"});
  ASSERT_TRUE(dk->waitForTextGone("write-protected"));

  dk->sendKeys({"F10"});
  ASSERT_TRUE(dk->waitForText("Do you want to quit the Dravik Commander?"));
  dk->sendText("y");
  EXPECT_EQ(dk->waitForExit(), 0);
}

}  // namespace
}  // namespace dk

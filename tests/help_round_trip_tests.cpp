// The help text as shipped: the compiler's output, read by the help window,
// shows every page as the source has it; the build's DK.HLP is exactly what
// the compiler makes of the source; every topic the program sets has its page.

#include <fstream>
#include <sstream>

#include "dk/data/dialogs.h"
#include "dk/data/panel_dialogs.h"
#include "dk/screen/markup.h"
#include "help_fixture.h"
#include "tools/help_compiler/help_source.h"

namespace dk::testing {
namespace {

// Takes the shipped help text through the whole chain: parsed and built in memory, installed on
// the simulated drive, opened in the help window and compared with the source row by row. The
// fixture builds the file once for each test, and the tests then script keys and look at the
// screen recorded at each key read. Two further tests tie topic numbers used elsewhere in the
// program to the titles of their pages. A file that cannot be opened reads as empty text, so it
// shows up as a failed check later on.
std::string readFile(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// The directory comes from the build as a macro, so the test finds the text from any working
// directory.
const std::string source_path = std::string(TOOLKIT_SOURCE_DIR) + "/dk/data/help/dk_help.txt";

class HelpRoundTripTest : public ::testing::Test, public HelpFixture {
 protected:
  HelpRoundTripTest() {
    parsed = help_source::parse(readFile(source_path));
    std::vector<help_source::Problem> problems;
    // The problems are not looked at here. Build gives no bytes when it has any, and the first
    // test checks that built is not empty.
    const auto bytes = help_source::build(parsed.source, problems);
    built.assign(bytes.begin(), bytes.end());
  }
  static std::string shown(std::string_view markup) {
    // Markup is removed because the screen shows none, and blanks at the end go because textAt
    // trims them from the rows it reads. Both sides must be treated alike or equal lines would
    // differ.
    std::string text = plainText(markup);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  help_source::Parsed parsed;
  std::string built;
};

TEST_F(HelpRoundTripTest, TheSourceCompilesAndTheBuildShipsExactlyIt) {
  ASSERT_TRUE(parsed.ok());
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(readFile(DK_HELP_FILE), built);
}

TEST_F(HelpRoundTripTest, EveryPageShowsItsLinesAsWritten) {
  install(built);
  // The list has 38 rows on a screen of 50 and 13 on a screen of 25, so a page can fit the one and
  // scroll in the other.
  for (int r : {50, 25}) {
    state->transient.screen_rows = r;
    const int area = r - 12;
    for (const auto& topic : parsed.source.topics) {
      // Down until the last line is on the bottom row; each read shows the window.
      std::vector<KeyWord> words(topic.lines.size() > static_cast<std::size_t>(area) ? topic.lines.size() - area : 0,
                                 keys::down);
      // Escape ends the script. A page of 20 lines in 13 rows gets 7 Downs and this key, so 8
      // screens; a page that fits gets this key alone.
      words.push_back(keys::esc);
      open(topic.number, words);
      // One screen for each key: fewer would mean that the window closed early, and the loop below
      // relies on the number.
      ASSERT_EQ(seen.size(), words.size()) << topic.number;
      for (std::size_t shift = 0; shift < seen.size(); ++shift) {
        EXPECT_EQ(titleOf(seen[shift]), shown(topic.title)) << topic.number;
        const auto items = itemsOf(seen[shift]);
        for (int row = 0; row < area; ++row) {
          const std::size_t line = shift + static_cast<std::size_t>(row);
          EXPECT_EQ(items[static_cast<std::size_t>(row)], line < topic.lines.size() ? shown(topic.lines[line]) : "")
              << "topic " << topic.number << " line " << line << " rows " << r;
        }
      }
    }
  }
}

TEST_F(HelpRoundTripTest, TheIndexListsEveryTitleInOrder) {
  install(built);
  state->transient.screen_rows = 25;
  const std::size_t count = parsed.source.topics.size();
  // Screen k is taken before key k is handled, so k Downs have gone by and title k should be
  // selected.
  std::vector<KeyWord> words(count, keys::down);
  open(0, words);
  for (std::size_t k = 0; k < count; ++k) {
    const int row = selectedRow(seen[k]);
    // selectedRow gives -1 when no row has the selected colour at both ends, and that must not be
    // used as an index below.
    ASSERT_GE(row, 0);
    EXPECT_EQ(itemsOf(seen[k])[static_cast<std::size_t>(row)], shown(parsed.source.topics[k].title)) << k;
  }
}

// The topic numbers the program sets, with the title of their page.
struct TopicTitle {
  int topic;
  const char* title;
};
// The titles are written out here and not taken from the source, so a page that moves to another
// number fails the test even if source and help file agree.
constexpr TopicTitle program_topics[] = {
    {1, "The panels"}, {2, "The command line"}, {3, "Internal viewer"}, {4, "Function keys"},
    {5, "Internal editor"}, {6, "Drives and names on Linux"}, {7, "Left and Right menus"},
    {8, "Brief and Full"}, {9, "Info panel"}, {10, "Tree panel"}, {11, "Panel on/off"}, {12, "Sort order"},
    {13, "Re-read"}, {14, "Filter"}, {15, "Drive"}, {16, "Files menu"}, {17, "User menu"}, {18, "View"},
    {19, "Edit"}, {20, "Copy"}, {21, "Rename or move"}, {22, "Make directory"}, {23, "Delete"},
    {24, "File attributes"}, {25, "Select group"}, {26, "Quit"}, {27, "Commands menu"},
    {28, "Directory tree"}, {29, "Volume label"}, {30, "Memory information"}, {31, "Directory sizes"},
    {32, "Find file"}, {33, "History"}, {34, "EGA lines"}, {35, "Swap panels"}, {36, "Panels on/off"},
    {37, "Compare directories"}, {38, "Menu file edit"}, {39, "Options menu"}, {40, "Configuration"},
    {41, "Advanced options"}, {42, "Extension file edit"}, {43, "Viewers"}, {44, "Editors"},
    {45, "Auto menus"}, {46, "Path prompt"}, {47, "Key bar"}, {48, "Full screen"},
    {49, "Auto directory sizes"}, {50, "Mini status"}, {51, "Clock"}, {52, "Memory allocation"},
    {53, "Save setup"},
};

TEST_F(HelpRoundTripTest, EveryTopicTheProgramSetsOpensItsOwnPage) {
  install(built);
  for (const auto& t : program_topics) {
    open(t.topic, {keys::esc});
    ASSERT_EQ(seen.size(), 1u) << t.topic;
    // The title, not just an open window, shows that the number led to the right page.
    EXPECT_EQ(titleOf(seen[0]), t.title) << t.topic;
  }
}

TEST_F(HelpRoundTripTest, EveryDialogTemplateNamesAPageThatFitsIt) {
  struct Dialog {
    const DialogTemplate* dialog;
    const char* title;
  };
  // A null title marks a template that must have topic 0. The fixture also has a member called
  // dialogs, but a name in front of :: is looked up only among namespaces and types, so these are
  // the templates.
  const Dialog dialogs_[] = {
      {&dialogs::quit, "Quit"},
      {&dialogs::critical_error_retry, nullptr},
      {&dialogs::critical_error_ok, nullptr},
      {&dialogs::change_drive, nullptr},
      {&dialogs::save_setup, "Save setup"},
      {&dialogs::save_setup_failed, nullptr},
      {&panel_dialogs::group, "Select group"},
      {&panel_dialogs::filter_left, "Filter"},
      {&panel_dialogs::filter_right, "Filter"},
  };
  install(built);
  for (const auto& d : dialogs_) {
    // A topic of 0 keeps the topic of the command that shows the dialog.
    if (d.title == nullptr) {
      EXPECT_EQ(d.dialog->help_topic, 0);
      continue;
    }
    // The number comes from the template itself, so changing it there without moving the page is
    // caught by the title.
    open(d.dialog->help_topic, {keys::esc});
    ASSERT_EQ(seen.size(), 1u) << d.title;
    EXPECT_EQ(titleOf(seen[0]), d.title);
  }
}

}  // namespace
}  // namespace dk::testing

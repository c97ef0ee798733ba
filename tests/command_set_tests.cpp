/*
 * Checks how commands are packed into a fixed set of zero-terminated strings closed by an empty
 * one, and how they are read back with their silent and echo flags. A leading @ is stored but
 * stripped on reading. The last tests cover the echoed prompt line and the quoting of names for
 * the shell.
 */
#include <gtest/gtest.h>

#include <string>

#include "dk/core/command_set.h"
#include "dk/core/shell_quoting.h"

namespace dk {
namespace {

TEST(CommandSet, ThreeCommandsWithTheSecondSilent) {
  CommandSet set;
  CommandSetBuilder builder(set.view());
  ASSERT_TRUE(builder.add("cd work"));
  ASSERT_TRUE(builder.add("@echo quiet"));
  ASSERT_TRUE(builder.add("dir"));
  // The commands take 8 + 12 + 4 = 24 bytes with their terminators; the rest is zero.
  EXPECT_EQ(std::string(set.bytes.data(), 26), std::string("cd work\0@echo quiet\0dir\0\0", 26));
  const auto commands = commandsOf(set.view());
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].text, "cd work");
  EXPECT_FALSE(commands[0].echo);  // shown on the command line already
  EXPECT_EQ(commands[1].text, "echo quiet");
  EXPECT_TRUE(commands[1].silent);
  EXPECT_FALSE(commands[1].echo);
  EXPECT_EQ(commands[2].text, "dir");
  EXPECT_TRUE(commands[2].echo);
}

TEST(CommandSet, ASetFillsExactly998Bytes) {
  CommandSet set;
  CommandSetBuilder builder(set.view());
  // Eight commands of 123 characters take 992 bytes; one of 4 more reaches 997,
  // and the ending empty command sits in byte 997.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(builder.add(std::string(123, static_cast<char>('a' + i))));
  // 992 + 6 + 1 for the ending empty command is 999, one too many; the refusal leaves the set
  // usable.
  EXPECT_FALSE(builder.add("12345"));
  ASSERT_TRUE(builder.add("1234"));
  EXPECT_EQ(builder.bytesUsed(), 998u);
  EXPECT_FALSE(builder.add(""));
  const auto commands = commandsOf(set.view());
  ASSERT_EQ(commands.size(), 9u);
  EXPECT_EQ(commands.back().text, "1234");
}

TEST(CommandSet, CommandsAreCutAt123Characters) {
  struct Case {
    std::string command;
    std::size_t length;
  };
  // The cut counts the @, so 123 stored characters leave 122 of text.
  const Case cases[] = {{std::string(123, 'x'), 123}, {std::string(200, 'y'), 123}, {"@" + std::string(200, 'z'), 122}};
  for (const Case& c : cases) {
    CommandSet set;
    CommandSetBuilder builder(set.view());
    ASSERT_TRUE(builder.add(c.command));
    const auto commands = commandsOf(set.view());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text.size(), c.length);
  }
}

TEST(CommandSet, AnUnterminatedSetEndsAtItsLastByte) {
  CommandSet set;
  // With no zero byte the set reads as one command, cut to 123.
  set.bytes.fill('q');
  const auto commands = commandsOf(set.view());
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].text.size(), 123u);
}

TEST(CommandSet, EchoCarriesThePrompt) {
  EXPECT_EQ(commandEcho(commandPrompt('C', "TMP", true), "dir"), "\r\nC:\\TMP>dir\r\n");
  EXPECT_EQ(commandEcho(commandPrompt('C', "", true), "ls"), "\r\nC:\\>ls\r\n");
  EXPECT_EQ(commandEcho(commandPrompt('D', "X", false), "ls"), "\r\nD>ls\r\n");
}

TEST(InsertedNameQuoting, QuotesWhatTheShellWouldReadSpecially) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  // A quote inside closes the string, adds an escaped quote and opens it again. Unquoted, a=b
  // could be read as an assignment and an empty name would vanish as a word.
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"$(touch x)", "'$(touch x)'"},
      {"`id`;rm", "'`id`;rm'"},
      {"a=b", "'a=b'"},
      {"", "''"},
      {"tab\there", "'tab\there'"},
  };
  for (const Case& c : cases) EXPECT_EQ(shellQuoted(c.name), c.quoted) << c.name;
}

}  // namespace
}  // namespace dk

// DOS names of host entries: plain names, stable aliases, clashes, and the
// per-directory cache that maps them back.
#include <gtest/gtest.h>

#include <set>

#include "dk/core/dos_names.h"
#include "dk/platform/host/os_alias_cache.h"
#include "sim_fixture.h"

namespace dk {
namespace {

std::string text(const FcbName& name) { return fromFcbName(name); }

// Keys the DOS names by host name, so a test can look them up whatever the order. Looking up a
// host name that was not passed in yields an empty string, not an error.
std::map<std::string, std::string> namesOf(const std::vector<std::string>& hosts) {
  auto dos = assignDosNames(hosts);
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < hosts.size(); ++i) out[hosts[i]] = text(dos[i]);
  return out;
}

// A name is valid if its text form parses again and gives the same name back.
bool isValidAlias(const FcbName& name) {
  auto again = toFcbName(fromFcbName(name));
  return again && *again == name;
}

TEST(AliasTest, ValidShortNamesAreSeenAsThemselvesInUpperCase) {
  auto names = namesOf({"readme.txt", "Makefile", "A", "dk.ini", "x_1.c", "a~b.txt", "caf\xC3\xA9.txt", "\xC3\x84rger"});
  EXPECT_EQ(names["readme.txt"], "README.TXT");
  EXPECT_EQ(names["Makefile"], "MAKEFILE");
  EXPECT_EQ(names["A"], "A");
  EXPECT_EQ(names["dk.ini"], "DK.INI");
  EXPECT_EQ(names["x_1.c"], "X_1.C");
  EXPECT_EQ(names["a~b.txt"], "A~B.TXT");
  // Upper case as DOS makes it with the code page 437 table: é becomes E, Ä stays Ä.
  EXPECT_EQ(names["caf\xC3\xA9.txt"], "CAFE.TXT");
  // 8Eh is Ä in code page 437, so the two UTF-8 bytes become one.
  EXPECT_EQ(names["\xC3\x84rger"], "\x8ERGER");
}

TEST(AliasTest, EveryOtherNameGetsAValidUniqueAliasKeepingAReadablePrefixAndExtension) {
  // Each name breaks the plain 8.3 form in its own way: too long a base or extension, a second
  // dot, a character DOS does not allow, a reserved device name with or without extension, a
  // leading or trailing dot, or letters that code page 437 lacks.
  std::vector<std::string> hosts = {"verylongfilename.txt", "archive.tar.gz", "bad+name.txt", "has space.doc",
                                    ".bashrc", "J\xC3\xA1\xC5\x9B.txt", "con.txt", "nul", "trailing.",
                                    "index.html", "\xE6\x97\xA5\xE6\x9C\xAC.txt"};
  auto dos = assignDosNames(hosts);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    EXPECT_TRUE(isValidAlias(dos[i])) << hosts[i] << " -> " << text(dos[i]);
    // The tilde is the seventh of the eight base characters, so exactly one more follows it.
    EXPECT_EQ(dos[i][6], '~') << hosts[i];
    // The insertion reports false for a name already in the set, which makes this the uniqueness
    // check.
    EXPECT_TRUE(seen.insert(text(dos[i])).second) << hosts[i];
  }
  EXPECT_EQ(text(dos[0]).substr(0, 3), "VER");
  // The base fills all eight characters, so the dot is at index 8 of the text.
  EXPECT_EQ(text(dos[0]).substr(8), ".TXT");
  // Only what follows the last dot counts as the extension.
  EXPECT_EQ(text(dos[1]).substr(8), ".GZ");
  EXPECT_EQ(text(dos[4]).substr(0, 3), "BAS");  // the leading dot is dropped
  // A longer extension is cut to three characters.
  EXPECT_EQ(text(dos[9]).substr(8), ".HTM");
}

TEST(AliasTest, AnAliasDependsOnlyOnItsOwnNameNotOnItsNeighbours) {
  std::vector<std::string> base = {"verylongfilename.txt", "another long name.txt", "readme.md.bak"};
  auto before = namesOf(base);
  std::vector<std::string> more = base;
  // Enough neighbours that the names are worked out on several threads.
  for (int i = 0; i < 5000; ++i) more.push_back("verylongfilename" + std::to_string(i) + ".txt");
  for (int i = 0; i < 500; ++i) more.push_back("FILE" + std::to_string(i) + ".TXT");
  for (int i = 0; i < 500; ++i) more.push_back("file" + std::to_string(i) + ".txt");  // twins of the above
  auto with_neighbours = namesOf(more);
  // Leaves out one neighbour and turns the order round, neither of which may change an alias.
  std::vector<std::string> fewer = {base[2], base[0]};
  auto without = namesOf(fewer);
  for (const auto& host : base) EXPECT_EQ(with_neighbours[host], before[host]) << host;
  EXPECT_EQ(without[base[0]], before[base[0]]);
  EXPECT_EQ(without[base[2]], before[base[2]]);
  // All 6003 names together must still get different DOS names.
  std::set<std::string> unique;
  for (const auto& [host, dos] : with_neighbours) EXPECT_TRUE(unique.insert(dos).second) << host << " " << dos;
  // Of each pair of twins the upper-case one sorts first bytewise and keeps the plain name; the
  // other gets an alias.
  EXPECT_EQ(with_neighbours["FILE7.TXT"], "FILE7.TXT");
  EXPECT_EQ(with_neighbours["file7.txt"][6], '~');
  EXPECT_EQ(aliasOf("verylongfilename.txt"), aliasOf("verylongfilename.txt"));
}

TEST(AliasTest, CaseOnlyTwinsKeepOnePlainNameAndTheOthersGetAliases) {
  auto names = namesOf({"readme.txt", "README.TXT", "ReadMe.txt"});
  EXPECT_EQ(names["README.TXT"], "README.TXT");  // the bytewise smallest host name
  // The two aliases must differ from each other too, although their host names differ only in
  // case. README.TXT sorts first because 'R' is below 'r' and 'E' below 'e'.
  EXPECT_NE(names["readme.txt"], names["ReadMe.txt"]);
  EXPECT_EQ(names["readme.txt"][6], '~');
  EXPECT_EQ(names["ReadMe.txt"][6], '~');
}

TEST(AliasTest, AnAliasThatClashesWithARealNameIsHashedAgain) {
  // The alias is computed first and then used as a real file name, so the clash happens whatever
  // characters the hash gives.
  std::string alias = text(aliasOf("verylongfilename.txt"));
  auto names = namesOf({"verylongfilename.txt", alias});
  // The real name keeps its place and the long name has to move.
  EXPECT_EQ(names[alias], alias);
  EXPECT_NE(names["verylongfilename.txt"], alias);
}

TEST(AliasTest, NewHostNamesAreTheDosNameInLowerCase) {
  EXPECT_EQ(hostNameForNew(*toFcbName("REPORT.TXT")), "report.txt");
  // 90h is É in code page 437; its lower case é is written to the host as UTF-8.
  EXPECT_EQ(hostNameForNew(*toFcbName("CAF\x90")), "caf\xC3\xA9");
}

TEST(AliasCacheTest, ListingFollowsChangesAndFindsByDosName) {
  testing::TempDirectory dir;
  dir.write("first document.txt", "1");
  AliasCache cache;
  int error = 0;
  auto listing = cache.listing(dir.path(), error);
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(listing->entries.size(), 1u);
  // Taken from the listing, so the test does not depend on how the alias is spelled.
  FcbName alias = listing->entries[0].dos_name;
  // Written after the directory was first listed, so the find below succeeds only if the cache
  // notices the change.
  dir.write("second.txt", "2");
  auto found = cache.find(dir.path(), *toFcbName("SECOND.TXT"), error);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host_name, "second.txt");
  // The alias handed out before the change must still lead to the same file.
  auto again = cache.find(dir.path(), alias, error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->host_name, "first document.txt");
  EXPECT_FALSE(cache.find(dir.path(), *toFcbName("NONE.TXT"), error));
  // A directory that cannot be listed gives a null listing and leaves the reason in error.
  EXPECT_EQ(cache.listing(dir / "missing", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace dk

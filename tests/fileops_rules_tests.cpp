// The target rules: name templates, the wildcard mapping, the canonical
// form of the copy-to-itself check and the display form of paths.
#include <gtest/gtest.h>

#include "dk/fileops/target_rules.h"

namespace dk {
namespace {

TEST(NameTemplate, PadsWithBlanksAndFillsFromStarWithQuestionMarks) {
  auto text = [](std::string_view name) {
    const FcbName t = nameTemplate(name);
    return std::string(t.begin(), t.end());
  };
  EXPECT_EQ(text("report.txt"), "REPORT  TXT");
  EXPECT_EQ(text("*.BAK"), "????????BAK");
  // A star fills only the part it stands in: here the three extension places become question
  // marks, while the name part keeps its blanks after A?C.
  EXPECT_EQ(text("a?c.*"), "A?C     ???");
  // A name part over eight characters is cut there and does not spill into the extension, which
  // stays blank without a dot.
  EXPECT_EQ(text("LONGDIRECTORYNAME"), "LONGDIRE   ");
  EXPECT_EQ(text("AB*"), "AB??????   ");
  EXPECT_EQ(text("X.TOOLONG"), "X       TOO");
}

TEST(WildcardMapping, QuestionMarksTakeTheSourceCharacters) {
  struct Case {
    std::string_view mask, source, mapped;
  };
  // Only the first component meets the mask; anything after its backslash is carried over
  // unchanged. With a?c.* and XYZ, the question mark takes Y, giving AYC, and the extension's
  // question marks take blanks, so no dot is written.
  const Case cases[] = {
      {"*.BAK", "REPORT.TXT", "REPORT.BAK"},
      {"*.BAK", "MAKEFILE", "MAKEFILE.BAK"},
      {"a?c.*", "ABD.TXT", "ABC.TXT"},
      {"a?c.*", "XYZ", "AYC"},
      {"*.*", "F.TXT", "F.TXT"},
      {"*.", "A.TXT", "A"},
      {"NEW", "SUB", "NEW"},
      {"NEW", "SUB\\F.TXT", "NEW\\F.TXT"},
      {"*.OLD", "SUB\\DEEP\\F.TXT", "SUB.OLD\\DEEP\\F.TXT"},
      {"????????.???", "ABCDEFGH.IJK", "ABCDEFGH.IJK"},
  };
  for (const Case& c : cases) EXPECT_EQ(mapWildcards(c.mask, c.source), c.mapped) << c.mask << " " << c.source;
}

TEST(CanonicalForm, PutsRelativePathsAfterTheCurrentDirectory) {
  struct Case {
    std::string_view path, current, canonical;
  };
  // A path with a leading backslash takes only the drive from the current directory. Blanks and a
  // trailing dot drop out, so different spellings of one file compare equal.
  const Case cases[] = {
      {"a.txt", "C:\\DOCS", "C:\\DOCS\\A.TXT"},
      {"C:a.txt", "C:\\DOCS", "C:\\DOCS\\A.TXT"},
      {"\\X\\a.txt", "C:\\DOCS", "C:\\X\\A.TXT"},
      {"C:\\DOCS\\A.TXT", "C:\\DOCS", "C:\\DOCS\\A.TXT"},
      {"e:\\a.txt", "C:\\DOCS", "E:\\A.TXT"},  // another drive: not put after the current directory
      {"a.txt", "C:\\", "C:\\A.TXT"},
      {"dir.", "C:\\", "C:\\DIR"},
      {" a .txt", "C:\\", "C:\\A.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonicalForm(c.path, c.current), c.canonical) << c.path;
}

TEST(DisplayPath, UpperCaseDirectoryLowerCaseNameShortenedInTheMiddle) {
  EXPECT_EQ(displayPath("c:\\docs\\README.TXT"), "C:\\DOCS\\readme.txt");
  // 3 + 70 + 6 = 79 characters, over the 64 expected below.
  const std::string longPath = "C:\\" + std::string(70, 'A') + "\\F.TXT";
  const std::string shown = displayPath(longPath);
  EXPECT_EQ(shown.size(), 64u);
  EXPECT_NE(shown.find("..."), std::string::npos);
  EXPECT_TRUE(shown.starts_with("C:\\AAA"));
  EXPECT_TRUE(shown.ends_with("\\f.txt"));
}

TEST(PathParts, DrivesParentsAndNameParts) {
  EXPECT_EQ(driveOfPath("e:\\x", 'C'), 'E');
  // Without a drive in the path the default letter counts, and it is upper-cased too.
  EXPECT_EQ(driveOfPath("x\\y", 'c'), 'C');
  EXPECT_TRUE(isNetworkPath("\\\\server\\share"));
  EXPECT_EQ(parentOf("C:\\A\\B"), "C:\\A");
  // The root keeps its backslash, since C: alone would mean the drive's current directory.
  EXPECT_EQ(parentOf("C:\\A"), "C:\\");
  EXPECT_EQ(parentOf("C:\\"), "");
  EXPECT_EQ(namePartStart("C:\\A\\*.BAK"), 5u);
  // With nothing after the colon, the start equals the length: an empty name part.
  EXPECT_EQ(namePartStart("E:"), 2u);
  EXPECT_EQ(joinPath("C:\\", "A"), "C:\\A");
  EXPECT_EQ(joinPath("C:\\X", "A"), "C:\\X\\A");
}

}  // namespace
}  // namespace dk

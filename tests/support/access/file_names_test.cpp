/*
 * Tests how a name as a caller writes it becomes a path on disk. ResolveName drops trailing blanks
 * and NULs, takes backslashes as slashes, and matches each component to a stored spelling without
 * regard to case. A name with no stored file still gives a path, with directoryFound telling
 * whether its directory part exists; wildcards, empty names and drive letters raise a run error
 * instead. The fixture enters the board first, so relative names are looked up there.
 */
#include "support/access/file_names.h"

#include <sys/stat.h>

#include <string>

#include "support/files/whole_file.h"
#include "support/report/run_error.h"
#include "support/text/text.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;

class FileNamesTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }
  // Parents must be made first, as mkdir creates one level. A failed ASSERT here returns from this
  // helper but does not stop the test that called it.
  void MakeDirectory(const std::string& name) { ASSERT_EQ(0, mkdir(PathOf(name).c_str(), 0755)); }
};

TEST_F(FileNamesTest, NamesInAnyCaseReachTheStoredFile) {
  WriteFile("NEWS.TXT", "x");
  for (const char* name : {"news.txt", "News.txt", "NEWS.TXT", "nEwS.tXt"}) {
    EXPECT_EQ("NEWS.TXT", ResolveName(name).path) << name;
    EXPECT_TRUE(FileExists(name)) << name;
  }
  EXPECT_EQ("other.txt", ResolveName("other.txt").path);  // a new file keeps its spelling
}

TEST_F(FileNamesTest, AnExactMatchWinsThenTheFirstVariantInByteOrder) {
  WriteFile("news.txt", "lower");
  WriteFile("News.txt", "mixed");
  WriteFile("NEWS.txt", "upper");
  EXPECT_EQ("news.txt", ResolveName("news.txt").path);
  EXPECT_EQ("News.txt", ResolveName("News.txt").path);
  // Two asked spellings here have no exact match. Capitals sort before small letters, so
  // "NEWS.txt" comes ahead of "News.txt" and "news.txt".
  EXPECT_EQ("NEWS.txt", ResolveName("NEWS.TXT").path);
  EXPECT_EQ("NEWS.txt", ResolveName("nEWS.txt").path);
}

TEST_F(FileNamesTest, DirectoriesInAnyCaseAndBackslashes) {
  MakeDirectory("Bulletin");
  MakeDirectory("Bulletin/text");
  WriteFile("Bulletin/text/News.ans", "x");
  // The stored directories lend their spelling even when the last component is new, as with
  // "NEWS.ASC". Doubled slashes become one, but a leading "./" and a ".." stay in the path.
  const std::pair<std::string, std::string> cases[] = {
      {"BULLETIN\\TEXT\\NEWS.ANS", "Bulletin/text/News.ans"},
      {"bulletin/TEXT\\news.ans", "Bulletin/text/News.ans"},
      {"BULLETIN\\TEXT\\NEWS.ASC", "Bulletin/text/NEWS.ASC"},
      {"./BULLETIN//TEXT/NEWS.ANS", "./Bulletin/text/News.ans"},
      {"BULLETIN\\..\\BULLETIN\\TEXT\\NEWS.ANS", "Bulletin/../Bulletin/text/News.ans"},
  };
  for (const auto& [name, path] : cases) {
    ResolvedName resolved = ResolveName(name);
    EXPECT_EQ(path, resolved.path) << name;
    EXPECT_TRUE(resolved.directoryFound) << name;
  }
  EXPECT_TRUE(FileExists("BULLETIN\\TEXT\\NEWS.ANS"));
  // A missing directory raises no error here; the caller learns of it from the flag.
  EXPECT_FALSE(ResolveName("BULLETIN\\MISSING\\NEWS.ANS").directoryFound);
  EXPECT_FALSE(ResolveName("missing/news.txt").directoryFound);
}

TEST_F(FileNamesTest, AnUpperCasedAbsolutePathFindsTheRealDirectories) {
  MakeDirectory("text");
  WriteFile("text/news", "x");
  // Upper-casing also changes the directories above the board, so the match has to work from the
  // root down.
  std::string upper = UpperCase(board_ + "/text/news");
  ResolvedName resolved = ResolveName(upper);
  EXPECT_EQ(board_ + "/text/news", resolved.path);
  EXPECT_TRUE(resolved.directoryFound);
  std::string dos = upper;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(board_ + "/text/news", ResolveName(dos).path);
  // No file has this name, so "NEWS.ANS" keeps its capitals while the directories before it regain
  // their stored spelling.
  EXPECT_EQ(board_ + "/text/NEWS.ANS", ResolveName(upper + ".ANS").path);
  EXPECT_TRUE(ResolveName(upper + ".ANS").directoryFound);
}

TEST_F(FileNamesTest, TrailingBlanksAndNulsAreIgnored) {
  WriteFile("news.txt", "x");
  // The s suffix keeps the full length; as plain C strings these would end at the first NUL. The
  // last name mixes blanks and NULs, so trimming must take both in any order.
  for (const std::string& name : {"news.txt   "s, "NEWS.TXT\0\0"s, "news.txt \0 \0"s}) {
    EXPECT_EQ("news.txt", ResolveName(name).path) << ::testing::PrintToString(name);
    EXPECT_TRUE(FileExists(name));
  }
  EXPECT_EQ(" news.txt", ResolveName(" news.txt").path);  // leading blanks are part of it
}

TEST_F(FileNamesTest, BadNamesAndDriveLetters) {
  // One letter before a colon counts as a drive, even in "a:b", while "ab:c" and "1:x" are
  // ordinary names. Blanks alone are trimmed to an empty name and fail like one. An expected 0
  // means no error.
  const std::pair<std::string, int> cases[] = {
      {"*.txt", kBadFileName},
      {"news.t?t", kBadFileName},
      {"dir*/news.txt", kBadFileName},
      {"", kBadFileName},
      {"   ", kBadFileName},
      {"C:\\SYSOP\\NEWS", kDeviceUnavailable},
      {"c:news.txt", kDeviceUnavailable},
      {"Z:", kDeviceUnavailable},
      {"news.txt", 0},
      {"a:b", kDeviceUnavailable},
      {"ab:c", 0},
      {"1:x", 0},
  };
  for (const auto& [text, error] : cases) {
    const std::string& name = text;  // a binding itself cannot be captured before C++20
    EXPECT_EQ(error, ErrorOf([&] { ResolveName(name); })) << '"' << name << '"';
  }
}

TEST_F(FileNamesTest, NamesReachingOneFile) {
  // With no file stored yet, the names alone decide. Once NEWS.DAT exists, a relative and an
  // absolute name for it must match too.
  EXPECT_TRUE(NamesReachSameFile("news.dat", "News.dat"));
  EXPECT_FALSE(NamesReachSameFile("news.dat", "news.txt"));
  WriteFile("NEWS.DAT", "x");
  EXPECT_TRUE(NamesReachSameFile("news.dat", "News.dat"));
  EXPECT_TRUE(NamesReachSameFile("news.dat", board_ + "/NEWS.DAT"));
  EXPECT_FALSE(NamesReachSameFile("news.dat", "news.txt"));
  EXPECT_TRUE(SameNameIgnoringCase("News.Old", "NEWS.OLD"));
  EXPECT_FALSE(SameNameIgnoringCase("News.Old", "News.Ol"));
  // Only ASCII letters have a case in names.
  EXPECT_FALSE(SameNameIgnoringCase("\x87", "\x80"));
}

}  // namespace
}  // namespace heraldn

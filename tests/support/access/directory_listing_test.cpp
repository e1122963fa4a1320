/*
 * Tests a record of directory contents that answers name lookups during a run. StartListingForRun
 * begins the time in which lookups come back as known; StopListing or CloseAllFilesAfterError ends
 * it, and the disk is asked again. In between, changes reach the listing through the Note calls,
 * while a name handed out by ResolveName is looked at afresh. The tests therefore change the disk
 * first, then note the change or leave it unnoted, and compare the answers.
 */
#include "support/access/directory_listing.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/files/whole_file.h"
#include "tests/board_fixture.h"

namespace heraldn {
namespace {

class DirectoryListingTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }
  void TearDown() override {
    // The first test starts no listing, so this call must also work when none is going.
    StopListing();
    BoardFixture::TearDown();
  }
};

TEST_F(DirectoryListingTest, OutsideARunTheDiskAnswers) {
  // A false known means that the listing has no answer, which differs from a known answer that the
  // file does not exist.
  EXPECT_FALSE(FindListed("", "news.txt", true).known);
  std::vector<std::string> variants;
  EXPECT_FALSE(ListedVariants("", "news.txt", variants));
}

TEST_F(DirectoryListingTest, ARunFindsTheSpellingsItListed) {
  WriteFile("NEWS.TXT", "x");
  WriteFile("News.txt", "x");
  WriteFile("bull.ans", "x");
  StartListingForRun();
  struct Case {
    const char* asked;
    bool exists;
    const char* spelling;
  };
  // "news.txt" matches two stored names but neither exactly, so the first in byte order wins:
  // "NEWS.TXT" sorts before "News.txt" because 'E' is below 'e'. "News.txt" is stored as asked and
  // wins over that order. A name with no match comes back in the asked spelling.
  for (const Case& c : {Case{"news.txt", true, "NEWS.TXT"}, Case{"News.txt", true, "News.txt"},
                        Case{"BULL.ANS", true, "bull.ans"}, Case{"other", false, "other"}}) {
    ListedFile found = FindListed("", c.asked, true);
    EXPECT_TRUE(found.known) << c.asked;
    EXPECT_EQ(c.exists, found.exists) << c.asked;
    EXPECT_EQ(c.spelling, found.spelling) << c.asked;
  }
  std::vector<std::string> variants;
  // "." reaches the same listing as "" does above. The asked "NEWS.txt" is not stored itself, so
  // it is not among the variants.
  ASSERT_TRUE(ListedVariants(".", "NEWS.txt", variants));
  EXPECT_EQ((std::vector<std::string>{"NEWS.TXT", "News.txt"}), variants);
}

TEST_F(DirectoryListingTest, TheRunsOwnChangesAreNoted) {
  WriteFile("old", "x");
  StartListingForRun();
  // Asking before the change gets an answer of absent on record, so finding "new" below depends on
  // the note.
  ASSERT_FALSE(FindListed("", "NEW", true).exists);
  WriteFile("new", "x");
  NoteCreated("new");
  ASSERT_EQ(0, rename(PathOf("old").c_str(), PathOf("moved").c_str()));
  NoteRenamed("old", "moved");
  EXPECT_EQ("new", FindListed("", "NEW", true).spelling);
  EXPECT_FALSE(FindListed("", "old", true).exists);
  EXPECT_TRUE(FindListed("", "MOVED", true).exists);
  ASSERT_EQ(0, unlink(PathOf("new").c_str()));
  NoteRemoved("new");
  EXPECT_FALSE(FindListed("", "new", true).exists);
}

// Code outside may create or delete a name it was given without a note; when that
// could change an answer, the listing asks the disk again.
TEST_F(DirectoryListingTest, AHandedOutNameIsCheckedAgain) {
  StartListingForRun();
  // Resolved while no file exists, and kept to be compared below with a name resolved after the
  // file was made.
  const ResolvedName made = ResolveName("made.dat");
  CreateOwnFile("made.dat");
  EXPECT_TRUE(FindListed("", "made.dat", true).exists);
  EXPECT_EQ("made.dat", ResolveName("MADE.DAT").path);
  EXPECT_TRUE(NamesReachSameFile(made, ResolveName("Made.Dat")));
  DeleteFile("made.dat");
  EXPECT_FALSE(FindListed("", "MADE.DAT", true).exists);
  EXPECT_EQ("MADE.DAT", ResolveName("MADE.DAT").path);
}

TEST_F(DirectoryListingTest, TheRunsEndDropsTheListings) {
  StartListingForRun();
  // This absent answer would be out of date once LATE is written without a note. Ending the run
  // drops it, so ResolveName finds the file on disk.
  EXPECT_FALSE(FindListed("", "late", true).exists);
  WriteFile("LATE", "x");
  CloseAllFilesAfterError();
  EXPECT_FALSE(FindListed("", "late", true).known);
  EXPECT_EQ("LATE", ResolveName("late").path);
}

TEST_F(DirectoryListingTest, NamesReachingOneFileFromTheListing) {
  WriteFile("a", "x");
  // A hard link gives one file two names, so a and b match by identity, while c has equal contents
  // but is another file.
  ASSERT_EQ(0, link(PathOf("a").c_str(), PathOf("b").c_str()));
  WriteFile("c", "x");
  StartListingForRun();
  ResolvedName a{"a", true}, b{"b", true}, c{"c", true}, missing{"MISSING", true},
      missingToo{"missing", true};
  EXPECT_TRUE(NamesReachSameFile(a, b));
  EXPECT_FALSE(NamesReachSameFile(a, c));
  EXPECT_FALSE(NamesReachSameFile(a, missing));
  // Neither name has a file to identify, so the names themselves are compared, without regard to
  // case.
  EXPECT_TRUE(NamesReachSameFile(missing, missingToo));
}

// Absent only where the listing holds no such entry and nothing has handed the name
// out since it was last looked at.
TEST_F(DirectoryListingTest, ANameIsListedAsAbsentOnlyWithoutDoubt) {
  EXPECT_FALSE(ListedAsAbsent("never")) << "no run";
  WriteFile("there", "x");
  WriteFile("gone", "x");
  StartListingForRun();
  ResolveName("there");  // reads the listing
  EXPECT_TRUE(ListedAsAbsent("never"));
  EXPECT_FALSE(ListedAsAbsent("there"));
  EXPECT_FALSE(ListedAsAbsent("THERE")) << "a file system that ignores case finds \"there\"";
  ResolveName("handed");
  EXPECT_FALSE(ListedAsAbsent("handed")) << "whoever was given it may have made it";
  // This lookup settles the doubt that ResolveName left, so the order matters: the check before it
  // must fail and the one after it must pass.
  EXPECT_TRUE(ListedIdentity("", "handed").known);
  EXPECT_TRUE(ListedAsAbsent("handed")) << "looked at again since";
  ASSERT_EQ(0, unlink(PathOf("gone").c_str()));
  NoteRemoved("gone");
  EXPECT_TRUE(ListedAsAbsent("gone"));
  WriteFile("gone", "x");
  NoteCreated("gone");
  EXPECT_FALSE(ListedAsAbsent("gone"));
}

// The cut is at the last slash, which is dropped from the directory: "a/b/c" gives "a/b" and "c".
// For "/news.txt" the slash stays, since an empty directory is what a bare name gives.
TEST(SplitPathTest, DirectoryAndLastComponent) {
  struct Case {
    const char* path;
    const char* directory;
    const char* last;
  };
  for (const Case& c : {Case{"news.txt", "", "news.txt"}, Case{"/news.txt", "/", "news.txt"},
                        Case{"a/b/c", "a/b", "c"}, Case{"/x/y", "/x", "y"}}) {
    std::string directory, last;
    SplitPath(c.path, directory, last);
    EXPECT_EQ(c.directory, directory) << c.path;
    EXPECT_EQ(c.last, last) << c.path;
  }
}

}  // namespace
}  // namespace heraldn

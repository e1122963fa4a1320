/*
 * Checks that a file is replaced as a whole or not at all. ReplacementFile gathers the bytes under
 * a second name, Commit puts them in the target's place, and an object destroyed without Commit
 * removes what it wrote. CheckTarget is tested apart from this: it judges what stands at the
 * target without writing, and throws a RunError that carries number, file and message.
 */
#include "support/files/replacement_file.h"

#include <sys/stat.h>

#include <functional>
#include <string>

#include "support/access/directory_listing.h"
#include "support/access/open_policy.h"
#include "support/report/run_error.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using testing::FilesTest;

// Gives the permission bits, with set-id and sticky bits, of the file a link leads to. A failed
// stat gives 0, the same as a file with no permissions.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(FilesTest, CommittedFileReplacesTheOldOneWithItsPermissionsAndSpelling) {
  WriteFile("BULL.ANS", "old");
  chmod(PathOf("BULL.ANS").c_str(), 0640);
  {
    // The inner block ends the object's life before the checks below, so the listing also shows
    // that the second name is gone.
    ReplacementFile file(ResolveName("bull.ans"), "bull.ans~new");
    file.Write("new ");
    file.Write("bytes");
    EXPECT_EQ("old", ReadFile("BULL.ANS"));  // nothing replaced before the commit
    file.Commit(ReplacementFile::Durability::kRenameOnly);
  }
  EXPECT_EQ("new bytes", ReadFile("BULL.ANS"));
  EXPECT_EQ(0640u, ModeOf(PathOf("BULL.ANS")));
  EXPECT_EQ(std::vector<std::string>{"BULL.ANS"}, ListFiles());
}

TEST_F(FilesTest, UncommittedFileLeavesTheTargetAndRemovesItself) {
  WriteFile("news.txt", "kept");
  // The second name is matched without regard to case, so this leftover must be gone as well at
  // the end.
  WriteFile("HERALDN-EXPIRY.NEWS", "stale");  // a killed run's, in another case
  {
    ReplacementFile file(ResolveName("news.txt"), "heraldn-expiry.news");
    file.Write("lost");
    // Flush alone commits nothing: the target keeps its bytes even when the new ones have been
    // passed on.
    file.Flush();
  }
  EXPECT_EQ("kept", ReadFile("news.txt"));
  EXPECT_EQ(std::vector<std::string>{"news.txt"}, ListFiles());
}

TEST_F(FilesTest, ReplacementFailuresNameTheFile) {
  mkdir(PathOf("BULL.ANS").c_str(), 0755);
  struct Case {
    const char* target;
    int number;
    const char* file;
  };
  // A directory at the target is reported under its spelling on disk. In a missing directory it is
  // the second name that cannot be created, so the error names that one.
  const Case cases[] = {
      {"bull.ans", kPathFileAccessError, "BULL.ANS"},
      {"nowhere/b.ans", kPathNotFound, "nowhere/b.ans~new"},
  };
  for (const Case& c : cases) {
    try {
      // The constructor itself must throw, before a byte is written or a commit is tried.
      ReplacementFile file(ResolveName(c.target),
                           std::string(LastComponent(ResolveName(c.target))) + "~new");
      ADD_FAILURE() << c.target << " was accepted";
    } catch (const RunError& error) {
      EXPECT_EQ(c.number, error.number()) << c.target;
      EXPECT_EQ(c.file, error.context().file) << c.target;
    }
  }
}

// What stands at the target decides, in this order: a directory or FIFO reached
// (through a link too), then a link where none is followed; inside a run, whose
// listing answers for names it knows, as outside one.
TEST_F(FilesTest, CheckTargetRefusesWhatStandsAtTheTarget) {
  const std::string directory = "is a directory, so no file can replace it";
  const std::string fifo = "is a FIFO, device or socket, so no file replaces it";
  const std::string link = "is a symbolic link, which this run does not follow";
  struct Case {
    const char* name;
    std::function<void()> lay;
    std::string followed;  // the message when links are followed, "" for none
    std::string refused;   // and when they are refused
  };
  // A link to nothing passes when links are followed, just as an empty place does. A link to a
  // directory gives the directory message in both columns, since that is decided before the link
  // rule.
  const Case cases[] = {
      {"nothing", [] {}, "", ""},
      {"a file", [this] { WriteFile("b.ans", "old"); }, "", ""},
      {"a directory", [this] { mkdir(PathOf("b.ans").c_str(), 0755); }, directory, directory},
      {"a FIFO", [this] { mkfifo(PathOf("b.ans").c_str(), 0644); }, fifo, fifo},
      {"a link to a file",
       [this] {
         WriteFile("file", "x");
         symlink("file", PathOf("b.ans").c_str());
       },
       "", link},
      {"a link to a directory",
       [this] {
         mkdir(PathOf("dir").c_str(), 0755);
         symlink("dir", PathOf("b.ans").c_str());
       },
       directory, directory},
      {"a link to nothing", [this] { symlink("none", PathOf("b.ans").c_str()); }, "", link},
  };
  for (const bool inRun : {false, true}) {
    for (const bool refuseLinks : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (inRun ? ", in a run" : "") +
                     (refuseLinks ? ", links refused" : ""));
        // Every combination needs an empty board, because the layouts all use b.ans. SetUp follows
        // at once, so the fixture's own TearDown after the test still finds a board.
        TearDown();
        SetUp();
        if (inRun) StartListingForRun();
        // The name is resolved before anything is laid there, so CheckTarget has to see what
        // appeared afterwards.
        const ResolvedName target = ResolveName("b.ans");  // in a run: listed, handed out
        c.lay();
        RefuseLinksEverywhere(refuseLinks);
        // Stays empty when CheckTarget returns, which is how the table writes an accepted target.
        std::string message;
        try {
          ReplacementFile::CheckTarget(target);
        } catch (const RunError& error) {
          EXPECT_EQ(kPathFileAccessError, error.number());
          EXPECT_EQ("b.ans", error.context().file);
          message = error.context().message;
        }
        // The link rule and the listing outlast the call, so both are reset before the next
        // combination.
        RefuseLinksEverywhere(false);
        StopListing();
        EXPECT_EQ(refuseLinks ? c.refused : c.followed, message);
      }
    }
  }
  // A file this process may not write, however it was looked at.
  for (const bool refuseLinks : {false, true}) {
    SCOPED_TRACE(refuseLinks ? "read-only, links refused" : "read-only");
    TearDown();
    SetUp();
    WriteFile("b.ans", "old");
    chmod(PathOf("b.ans").c_str(), 0444);
    // Root could write the file despite mode 0444, hence the child process. The link rule is set
    // inside it and ends with it.
    EXPECT_EQ(kPathFileAccessError, ErrorAsOrdinaryUser([refuseLinks] {
                RefuseLinksEverywhere(refuseLinks);
                ReplacementFile::CheckTarget(ResolveName("b.ans"));
              }));
  }
}

}  // namespace
}  // namespace heraldn

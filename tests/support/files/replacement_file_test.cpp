#include "support/files/replacement_file.h"

#include <sys/stat.h>

#include <string>

#include "support/report/run_error.h"
#include "tests/support/files/file_test_fixture.h"

namespace heraldn {
namespace {

using testing::FilesTest;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(FilesTest, CommittedFileReplacesTheOldOneWithItsPermissionsAndSpelling) {
  WriteFile("BULL.ANS", "old");
  chmod(PathOf("BULL.ANS").c_str(), 0640);
  {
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
  WriteFile("HERALDN-EXPIRY.NEWS", "stale");  // a killed run's, in another case
  {
    ReplacementFile file(ResolveName("news.txt"), "heraldn-expiry.news");
    file.Write("lost");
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
  const Case cases[] = {
      {"bull.ans", kPathFileAccessError, "BULL.ANS"},
      {"nowhere/b.ans", kPathNotFound, "nowhere/b.ans~new"},
  };
  for (const Case& c : cases) {
    try {
      ReplacementFile file(ResolveName(c.target),
                           std::string(LastComponent(ResolveName(c.target))) + "~new");
      ADD_FAILURE() << c.target << " was accepted";
    } catch (const RunError& error) {
      EXPECT_EQ(c.number, error.number()) << c.target;
      EXPECT_EQ(c.file, error.context().file) << c.target;
    }
  }
}

}  // namespace
}  // namespace heraldn

#include "support/access/root_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/report/run_error.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

// The walk that a name's resolution makes when only root is trusted: from the board
// (or "/") down, a directory at a time, never through a link.
class RootTrustTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    TrustOnlyRoot(true);
  }
  void TearDown() override {
    TrustOnlyRoot(false);
    BoardFixture::TearDown();
  }
  // "" when the name resolves, else the error's file and message.
  static std::string Refusal(const std::string& name) {
    try {
      ResolveName(name);
    } catch (const RunError& error) {
      EXPECT_EQ(kPathFileAccessError, error.number());
      return error.context().file + ": " + error.context().message;
    }
    return "";
  }
};

TEST_F(RootTrustTest, EachDirectoryOnTheWayMustBeRootsAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: directories of root's to walk";
  ASSERT_EQ(0, mkdir(PathOf("OUT").c_str(), 0755));
  ASSERT_EQ(0, mkdir(PathOf("OUT/DEEP").c_str(), 0755));
  ASSERT_EQ(0, mkdir(PathOf("OPEN").c_str(), 0755));
  ASSERT_EQ(0, chmod(PathOf("OPEN").c_str(), 0775));
  ASSERT_EQ(0, mkdir(PathOf("THEIRS").c_str(), 0755));
  ASSERT_EQ(0, chown(PathOf("THEIRS").c_str(), 65534, 65534));
  ASSERT_EQ(0, symlink("OUT", PathOf("LINK").c_str()));
  ASSERT_EQ(0, symlink("DEEP", PathOf("OUT/INNER").c_str()));
  const std::string why = "; a run that keeps root's rights trusts only what root alone could";
  struct Case {
    std::string name;
    std::string refusal;  // how the refusal begins; "" when the name passes
  };
  const Case cases[] = {
      {"news.txt", ""},
      {"OUT\\DEEP\\BULL.ANS", ""},
      {"OUT\\..\\OUT\\BULL.ANS", ""},
      {"GONE\\BULL.ANS", ""},  // left to the open, which says it is missing
      {"LINK\\BULL.ANS",
       "LINK: the directory \"LINK\" on the way to \"LINK/BULL.ANS\" is a "
       "symbolic link" +
           why},
      {"OUT\\INNER\\BULL.ANS",
       "OUT/INNER: the directory \"OUT/INNER\" on the way to "
       "\"OUT/INNER/BULL.ANS\" is a symbolic link"},
      {"OPEN\\BULL.ANS",
       "OPEN: the directory \"OPEN\" on the way to \"OPEN/BULL.ANS\" belongs to "
       "root and has mode 0775" +
           why},
      {"THEIRS\\BULL.ANS",
       "THEIRS: the directory \"THEIRS\" on the way to \"THEIRS/BULL.ANS\" "
       "belongs to nobody (uid 65534) and has mode 0755"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal,
              Refusal(c.name).substr(0, c.refusal.empty() ? std::string::npos : c.refusal.size()))
        << c.name;
  }
  // A shared directory outside the board, such as /tmp, is no place for the bulletins.
  struct stat tmp;
  if (stat("/tmp", &tmp) == 0 && (tmp.st_mode & 01002) == 01002) {
    EXPECT_NE(std::string::npos,
              Refusal(board_ + "/BULL.ANS").find("keep the bulletins out of it"));
  }
}

TEST_F(RootTrustTest, AWrittenInPlaceFileMustHaveOneName) {
  WriteFile("News.old", "old items");
  EXPECT_EQ(0, testing::ErrorOf([&] { RequireSingleName(ResolveName("News.old")); }));
  ASSERT_EQ(0, link(PathOf("News.old").c_str(), PathOf("copy").c_str()));
  EXPECT_EQ(kPathFileAccessError,
            testing::ErrorOf([&] { RequireSingleName(ResolveName("News.old")); }));
  unlink(PathOf("News.old").c_str());
  ASSERT_EQ(0, symlink("copy", PathOf("News.old").c_str()));
  EXPECT_EQ(kPathFileAccessError,
            testing::ErrorOf([&] { RequireSingleName(ResolveName("News.old")); }));
}

}  // namespace
}  // namespace heraldn

// Whoever can write the board directory cannot turn a run against the machine, hang
// it, or lose news: links are not followed where they could lead a run astray, the
// run's own names are never followed, FIFOs cannot block it, read-only files and
// owners are kept, and bytes behind a stray Ctrl-Z survive the maintenance.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/board_fixture.h"
#include "tests/e2e/expiry_board.h"

namespace heraldn::testing {
namespace {

using Files = std::vector<std::string>;

// Serves as user and group id alike; RootActsAsTheOwnerOfTheBoard also expects this number in the
// run's note, so the two must change together.
constexpr int kNobody = 65534;
// The date in the second field decides: 2078 keeps this item in news.txt, while the 1990 of kGone
// sends that one to News.old, so a board with both gives the maintenance something to keep and
// something to move.
const NewsItem kKept{"Posted today", "31 Dec 2078", "Kept", {"Stays"}};
const NewsItem kGone{"Posted long ago", "1 Jan 1990", "Gone", {"Moves"}};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would go on.
#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user"

// lstat describes a link itself, not its target. The zeroed result means a missing path has mode
// 0, which passes neither S_ISREG nor S_ISLNK.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

class HardeningTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // Beside the board directory, not in it, so ListFiles never counts it and a link to it leads
    // out of the board.
    outside_ = board_ + ".outside";
  }
  void TearDown() override {
    // Normally there is nothing to remove. If a run did create the target, this keeps that failure
    // from spilling into the next case.
    unlink(outside_.c_str());
    BoardFixture::TearDown();
  }
  void LayBoard(const std::vector<NewsItem>& items) {
    WriteFile("heraldn.cfg", BoardConfiguration());
    WriteFile("news.txt", ItemsText(items));
  }
  // Every file of the board to the user, and the board itself.
  void GiveBoardTo(int id) {
    for (const std::string& name : ListFiles()) {
      // lchown changes a link itself; chown would hand over the file it points to.
      lchown(PathOf(name).c_str(), static_cast<uid_t>(id), static_cast<gid_t>(id));
    }
    chown(board_.c_str(), static_cast<uid_t>(id), static_cast<gid_t>(id));
  }
  std::string outside_;  // a file beside the board that no run may create
};

TEST_F(HardeningTest, TheRunsOwnNamesAreNeverFollowed) {
  struct Case {
    const char* name;
    int status;
  };
  const Case cases[] = {
      {"NEWS.ANS~new", 0},
      {"news.ans~NEW", 0},
      {"heraldn.dat", 0},
      {"NEWS.DAT", 0},
      {"heraldn-expiry.news", 0},
      {"heraldn-expiry.intent", 255},  // no intent of a run's: refused before anything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh board by hand: the first pass tears down the board gtest set up, and
    // gtest's own TearDown at the end matches the last SetUp here.
    TearDown();
    SetUp();
    LayBoard({kKept, kGone});
    const std::string news = ReadFile("news.txt");
    // The target does not exist, so the link dangles: a run that opened this name for creation and
    // followed the link would create outside_.
    ASSERT_EQ(0, symlink(outside_.c_str(), PathOf(c.name).c_str()));
    RunResult run = RunHeraldn(RunEnvironment(""));
    EXPECT_EQ(c.status, run.exitStatus) << run.errors;
    struct stat info;
    EXPECT_NE(0, lstat(outside_.c_str(), &info)) << "the link's target was created";
    EXPECT_FALSE(S_ISLNK(StatOf(PathOf("news.txt")).st_mode));
    if (c.status == 0) {
      EXPECT_TRUE(S_ISREG(StatOf(PathOf("NEWS.ANS")).st_mode));
      // The exact list also shows that the planted link is gone and no working file stayed behind.
      EXPECT_EQ((Files{"NEWS.ANS", "News.old", "heraldn.cfg", "news.txt"}), ListFiles());
    } else {
      EXPECT_EQ(news, ReadFile("news.txt"));
      EXPECT_NE(std::string::npos, run.errors.find("heraldn: heraldn-expiry.intent: "));
    }
  }
}

TEST_F(HardeningTest, WhatIsNoFileStopsTheRunWithoutAHang) {
  struct Case {
    const char* name;
    bool fifo;  // else a directory
    int status;
    const char* message;
    // For news.dat and NEWS.ANS the refusal comes only after expired items may have left news.txt,
    // so its bytes are not compared there.
    bool beforeTheMaintenance;  // so news.txt stays as it was
  };
  const Case cases[] = {
      {"heraldn.cfg", true, 255, "heraldn: heraldn.cfg: is a FIFO, device or socket, not a file",
       true},
      {"News.old", true, 255, "heraldn: News.old: ", true},
      {"heraldn.dat", true, 255, "heraldn: heraldn.dat: is no file of this run's", true},
      {"heraldn-expiry.news", false, 255, "heraldn: heraldn-expiry.news: is no file", true},
      {"news.dat", true, 255, "heraldn: news.dat: is no file of this run's", false},
      {"NEWS.ANS", true, 255, "heraldn: NEWS.ANS: is a FIFO, device or socket", false},
      {"news.txt", true, 0, "heraldn: news.txt: warning: news.txt is a FIFO, device or socket",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LayBoard({kKept, kGone});
    // Read before the name is replaced: in the last case news.txt itself becomes a FIFO, and
    // reading that here could block the test.
    const std::string news = ReadFile("news.txt");
    // mkfifo and mkdir need a free name. For names the board does not have yet this fails
    // harmlessly.
    unlink(PathOf(c.name).c_str());
    if (c.fifo) {
      ASSERT_EQ(0, mkfifo(PathOf(c.name).c_str(), 0644));
    } else {
      ASSERT_EQ(0, mkdir(PathOf(c.name).c_str(), 0755));
    }
    RunResult run = RunHeraldn(RunEnvironment(""));  // a hang here fails by timeout
    EXPECT_EQ(c.status, run.exitStatus);
    // Position 0 means the message must open the error output, not merely occur in it.
    EXPECT_EQ(0u, run.errors.find(c.message)) << run.errors;
    if (c.status == 255) {
      EXPECT_NE(std::string::npos, run.output.find("Path/File access error in module"));
      if (c.beforeTheMaintenance) {
        EXPECT_EQ(news, ReadFile("news.txt"));
      }
    }
  }
}

TEST_F(HardeningTest, ReadOnlyFilesAreRefusedExceptForRoot) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* name;
    const char* readOnly;
    std::vector<NewsItem> items;
  };
  const Case cases[] = {
      {"news.txt with an item to move", "news.txt", {kKept, kGone}},
      {"news.txt with every item to move", "news.txt", {kGone}},
      {"the old bulletin", "NEWS.ANS", {kKept}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same board is run by its unprivileged owner, who must be refused, and by root, whom mode
    // 0444 does not stop.
    for (int id : {kNobody, 0}) {
      TearDown();
      SetUp();
      LayBoard(c.items);
      WriteFile("NEWS.ANS", "old bulletin");
      const std::string news = ReadFile("news.txt");
      chmod(PathOf(c.readOnly).c_str(), 0444);
      // Without the hand-over the files would stay root's, and the refusal could come from the
      // ownership instead of the read-only mode.
      if (id != 0) GiveBoardTo(id);
      RunResult run = RunHeraldnAs(id, RunEnvironment(""));
      if (id != 0) {
        EXPECT_EQ(255, run.exitStatus);
        EXPECT_NE(std::string::npos, run.output.find("Path/File access error in module"));
        // Compared whole, so this refusal must be the only thing the run reports.
        EXPECT_EQ(
            "heraldn: " + std::string(c.readOnly) + ": cannot replace it: Permission denied\n",
            run.errors);
        EXPECT_EQ(news, ReadFile("news.txt"));
        EXPECT_EQ("old bulletin", ReadFile("NEWS.ANS"));
        EXPECT_FALSE(Exists("News.old"));
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(0444u, StatOf(PathOf(c.readOnly)).st_mode & 07777);
      } else {
        EXPECT_EQ(0, run.exitStatus) << "root may write any file: " << run.errors;
      }
    }
  }
}

TEST_F(HardeningTest, ReplacedFilesKeepTheirOwnerAndMode) {
  SKIP_UNLESS_ROOT();
  LayBoard({kKept, kGone});
  WriteFile("NEWS.ANS", "old bulletin");
  for (const char* name : {"news.txt", "NEWS.ANS"}) {
    // Only the two files change hands. The directory does not, so this run is not the case of
    // RootActsAsTheOwnerOfTheBoard.
    chown(PathOf(name).c_str(), kNobody, kNobody);
  }
  chmod(PathOf("news.txt").c_str(), 0660);
  chmod(PathOf("NEWS.ANS").c_str(), 0600);
  RunResult run = RunHeraldn(RunEnvironment(""));
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  // Two different modes, so that one fixed mode given to every replaced file could not pass.
  for (const auto& [name, mode] : {std::pair{"news.txt", 0660u}, std::pair{"NEWS.ANS", 0600u}}) {
    struct stat info = StatOf(PathOf(name));
    EXPECT_EQ(static_cast<uid_t>(kNobody), info.st_uid) << name;
    EXPECT_EQ(static_cast<gid_t>(kNobody), info.st_gid) << name;
    EXPECT_EQ(mode, info.st_mode & 07777) << name;
  }
}

TEST_F(HardeningTest, RootActsAsTheOwnerOfTheBoard) {
  SKIP_UNLESS_ROOT();
  LayBoard({kKept, kGone});
  // A file only root may read, linked in by the board's account.
  WriteFile("secret", "root's secret");
  chmod(PathOf("secret").c_str(), 0600);
  GiveBoardTo(kNobody);
  // Must follow GiveBoardTo, which hands over every file in the board, this one included.
  chown(PathOf("secret").c_str(), 0, 0);
  RunResult run = RunHeraldn(RunEnvironment(""));
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ(0u, run.errors.find("heraldn: note: the board directory " + board_ +
                                " belongs to nobody, so this run acts as that user (uid 65534"))
      << run.errors;
  for (const char* name : {"NEWS.ANS", "News.old", "news.txt"}) {
    EXPECT_EQ(static_cast<uid_t>(kNobody), StatOf(PathOf(name)).st_uid) << name;
  }

  unlink(PathOf("news.txt").c_str());
  // The run acts as nobody by now, so opening the link reaches a file of root's with mode 0600 and
  // is denied. Root's own rights would have let it through.
  ASSERT_EQ(0, symlink(PathOf("secret").c_str(), PathOf("news.txt").c_str()));
  run = RunHeraldn(RunEnvironment(""));
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_NE(std::string::npos,
            run.errors.find("heraldn: news.txt: cannot open it: Permission denied"))
      << run.errors;
  EXPECT_EQ(std::string::npos, ReadFile("NEWS.ANS").find("secret"));
}

TEST_F(HardeningTest, AForeignIntentIsRefusedBeforeAnyChange) {
  SKIP_UNLESS_ROOT();
  LayBoard({kKept, kGone});
  const std::string news = ReadFile("news.txt");
  WriteFile("heraldn-expiry.intent", "planted");
  // The board stays with the user running the test, so the intent's owner differs from the run's
  // user.
  chown(PathOf("heraldn-expiry.intent").c_str(), kNobody, kNobody);
  RunResult run = RunHeraldn(RunEnvironment(""));
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ(0u, run.errors.find("heraldn: heraldn-expiry.intent: belongs to another user"))
      << run.errors;
  EXPECT_EQ(news, ReadFile("news.txt"));
  // The planted intent is still there and no News.old or bulletin has appeared, so the run neither
  // used it nor cleaned it away.
  EXPECT_EQ((Files{"heraldn-expiry.intent", "heraldn.cfg", "news.txt"}), ListFiles());
}

TEST_F(HardeningTest, BytesBehindAStrayCtrlZSurviveTheMaintenance) {
  // A complete item follows the Ctrl-Z. In the second case news.txt shrinks to just these bytes
  // and the bulletin is empty, so the item is preserved but not posted as news.
  const std::string behind = std::string(1, kCtrlZ) + ItemText(kKept);
  struct Case {
    const char* name;
    std::string news;
    std::string newsAfter;  // "" when news.txt is gone
    bool bulletinHasItems;
  };
  const std::vector<Case> cases = {
      {"kept after the kept items", ItemsText({kKept, kGone}) + behind, ItemText(kKept) + behind,
       true},
      {"kept alone when every item moves", ItemText(kGone) + behind, behind, false},
      {"an end mark goes", ItemsText({kKept, kGone}) + "\x1a\x1a", ItemText(kKept), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteFile("heraldn.cfg", BoardConfiguration());
    WriteFile("news.txt", c.news);
    RunResult run = RunHeraldn(RunEnvironment(""));
    EXPECT_EQ(0, run.exitStatus) << run.errors;
    EXPECT_EQ(c.newsAfter, ReadFile("news.txt"));
    // Holds for all three cases: only the expired item moves, never what stands behind the mark.
    EXPECT_EQ(ItemText(kGone), ReadFile("News.old"));
    EXPECT_EQ(std::string::npos, run.output.find("There is not any news to post!"));
    EXPECT_EQ(c.bulletinHasItems, !ReadFile("NEWS.ANS").empty());
  }
}

TEST_F(HardeningTest, TooManyItemsStopTheMaintenanceBeforeAnyChange) {
  std::string news = ItemText(kGone);
  for (int i = 1; i < 32768; ++i) news += "d\r\n31 Dec 2078\r\nh\r\n***\r\n";
  // Called for the configuration; its news.txt is overwritten on the next line.
  LayBoard({});
  WriteFile("news.txt", news);
  RunResult run = RunHeraldn(RunEnvironment(""));
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("Bad record number in module"));
  EXPECT_EQ(0u, run.errors.find("heraldn: news.txt:131070: item 32768:")) << run.errors;
  EXPECT_EQ(news, ReadFile("news.txt"));
  EXPECT_FALSE(Exists("News.old"));
}

TEST_F(HardeningTest, ARunWaitingForAnotherSaysSo) {
  predictRuns_ = false;  // a check would wait out the lock in the run's place
  LayBoard({kKept});
  // The lock belongs to this open descriptor. O_CLOEXEC keeps the started program from inheriting
  // it; otherwise the close below would not free the lock and the run would wait on itself.
  int held = open(board_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  // RunHeraldn returns only when the run has ended, so another thread must let go of the lock. The
  // delay gives the run time to start and find the lock taken.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    close(held);
  });
  RunResult run = RunHeraldn(RunEnvironment(""));
  // Joined before the checks, as destroying a thread that is still joinable ends the whole test
  // program.
  release.join();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("heraldn: note: waiting for the run in progress in " + board_ + "\n", run.errors);
}

}  // namespace
}  // namespace heraldn::testing

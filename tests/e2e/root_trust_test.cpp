// A root run in a board of root's trusts only what root alone could have written:
// another user who may write the board, heraldn.cfg or a directory on the way to a
// bulletin cannot choose where root writes, and nothing outside the board changes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/board_fixture.h"
#include "tests/e2e/expiry_board.h"

namespace heraldn::testing {
namespace {

// Runs heraldn as root on boards whose owners, modes and links differ, and checks which ones it
// refuses and that files outside stay as they were. One table drives one loop: a fresh board is
// laid, root's steps and then the other user's steps are applied, and a --check run comes before
// the real one. Snapshots taken after those steps and before the runs show what heraldn itself
// changed. The other user's steps go through setpriv with this user and group id, so the test is
// skipped without root or setpriv.
constexpr int kNobody = 65534;
const NewsItem kKept{"Posted today", "31 Dec 2078", "Kept", {"Stays"}};
// This item has expired, so a run on a board that holds it has something to move into News.old.
const NewsItem kGone{"Posted long ago", "1 Jan 1990", "Gone", {"Moves"}};

// The board one level down, so that a name may leave it by "..": top/board beside
// top/outside, a directory only root may enter, whose files no run may touch.
class RootTrustTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // The fixture's directory becomes the top, and board_ is pointed one level below it once the
    // outer directory exists.
    top_ = board_;
    outside_ = top_ + "/outside";
    board_ = top_ + "/board";
    ASSERT_EQ(0, mkdir(board_.c_str(), 0755));
    ASSERT_EQ(0, mkdir(outside_.c_str(), 0700));
    // NEWS.ANS is the name a bulletin gets when PATHTOFILE leads in here, and passwd is what the
    // links in place of News.old point to. Their known bytes reveal any write.
    for (const char* name : {"NEWS.ANS", "passwd"}) {
      WriteOutside(name, std::string("root's own ") + name);
    }
  }
  void TearDown() override {
    // The base class has to get back the directory it made, not the board inside it.
    board_ = top_;
    BoardFixture::TearDown();
  }
  void WriteOutside(const std::string& name, const std::string& bytes) const {
    std::ofstream(outside_ + "/" + name, std::ios::binary) << bytes;
  }
  // Every entry of a directory with its bytes, or where a link points.
  static std::map<std::string, std::string> Snapshot(const std::string& directory) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      const std::string path = entry.path().string();
      // Links are tested first because is_regular_file follows them: a link to passwd would
      // otherwise be recorded as a file with its bytes.
      if (entry.is_symlink()) {
        entries[entry.path().filename()] = "-> " + std::filesystem::read_symlink(path).string();
      } else if (entry.is_regular_file()) {
        std::string bytes;
        FILE* file = std::fopen(path.c_str(), "rb");
        for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;)
          bytes += static_cast<char>(c);
        if (file != nullptr) std::fclose(file);
        entries[entry.path().filename()] = bytes;
      } else {
        // A subdirectory is recorded by its presence alone; its contents are not read.
        entries[entry.path().filename()] = "(directory)";
      }
    }
    return entries;
  }
  // The other user's steps, as a shell command in the board directory.
  int AsNobody(const std::string& command) const {
    // The command stands between single quotes, so it must not contain one itself; the commands
    // below use double quotes. Clearing the groups drops root's supplementary ones, leaving only
    // what the given user and group may do.
    const std::string line = "cd '" + board_ + "' && setpriv --reuid=" + std::to_string(kNobody) +
                             " --regid=" + std::to_string(kNobody) + " --clear-groups sh -c '" +
                             command + "'";
    return std::system(line.c_str());
  }

  // A text with "{top}" for the directory above the board, which each case makes anew.
  std::string WithTop(std::string text) const {
    // Each pass replaces the five characters of one "{top}", so with a top of /tmp/x the text
    // "{top}/board" becomes "/tmp/x/board". The loop ends because the directory's name does not
    // contain "{top}" itself.
    for (std::size_t at; (at = text.find("{top}")) != std::string::npos;) text.replace(at, 5, top_);
    return text;
  }

  std::string top_;
  std::string outside_;
};

// PATHTOFILE has to stay the third line, since the expected errors name it as "heraldn.cfg:3:".
std::string Configuration(const std::string& pathToFile, bool maintenance) {
  return CrLfLines({"SYSOP=Ann", "BBSNAME=Board", "PATHTOFILE=" + pathToFile, "ANSEXT=ANS",
                    std::string("RUNATMIDNIGHT=") + (maintenance ? "YES" : "NO"), "SEPARATOR=***"});
}

TEST_F(RootTrustTest, ARootRunTrustsOnlyWhatRootAloneCouldHaveWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the rule holds for root runs only";
  if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv";
  predictRuns_ = false;  // a copy of the board loses its hard links: the check is run here
  const std::string why =
      "; a run that keeps root's rights trusts only what root alone could have written: run "
      "heraldn as the board's owner (from that user's crontab, or with User= in its timer), or ";
  // The steps in lay read the paths when they are called, so they act on the board made for their
  // own case. A false boardUnchanged means only that the board is not compared after the real run.
  struct Case {
    const char* name;
    std::string pathToFile;
    std::vector<NewsItem> items;
    std::function<void()> lay;  // root's own steps
    std::string attack;         // the other user's, "" for none
    bool refused;
    std::string error;    // how standard error begins
    bool boardUnchanged;  // refused before anything changed
  };
  // The other user's heraldn.cfg, which would have root write into a directory of root's.
  const std::string theirs =
      "printf \"PATHTOFILE={top}/outside/NEWS\\r\\nANSEXT=ANS\\r\\nSEPARATOR=***\\r\\n\" > "
      "heraldn.cfg";
  const std::vector<Case> cases = {
      {"a board of root's that only root may write",
       "OUT\\NEWS",
       {kKept, kGone},
       [this] { mkdir(PathOf("OUT").c_str(), 0755); },
       "",
       false,
       "",
       false},
      {"a board of another user's, which the run acts as",
       "OUT\\NEWS",
       {kKept, kGone},
       [this] {
         mkdir(PathOf("OUT").c_str(), 0775);
         for (const std::string& name : ListFiles()) {
           // lchown changes the entry itself and would not follow a link to its target.
           lchown(PathOf(name).c_str(), kNobody, kNobody);
         }
         chown(board_.c_str(), kNobody, kNobody);
         chmod(board_.c_str(), 0775);
       },
       "",
       false,
       "heraldn: note: the board directory ",
       false},
      {"a link in the middle of PATHTOFILE inside the board",
       "OUT\\NEWS",
       {kKept},
       [this] { symlink(outside_.c_str(), PathOf("OUT").c_str()); },
       "",
       true,
       "heraldn: heraldn.cfg:3: PATHTOFILE \"OUT\\NEWS\": the directory \"OUT\" on the way to "
       "\"OUT/NEWS.ANS\" is a symbolic link" +
           why + "put the directory itself in its place\n",
       false},
      {"a link in the middle of PATHTOFILE outside the board",
       "..\\LINK\\NEWS",
       {kKept},
       [this] { symlink(outside_.c_str(), (top_ + "/LINK").c_str()); },
       "",
       true,
       "heraldn: heraldn.cfg:3: PATHTOFILE \"..\\LINK\\NEWS\": the directory \"../LINK\" on the "
       "way to \"../LINK/NEWS.ANS\" is a symbolic link",
       false},
      {"a link to a file in place of News.old",
       "NEWS",
       {kKept, kGone},
       [this] { symlink((outside_ + "/passwd").c_str(), PathOf("News.old").c_str()); },
       "",
       true,
       "heraldn: News.old: is a symbolic link, and this run writes it in place" + why +
           "put the file itself in its place\n",
       true},
      {"a board others may write, whose heraldn.cfg another user replaced",
       "NEWS",
       {kKept, kGone},
       [this] { chmod(board_.c_str(), 0777); },
       "rm -f heraldn.cfg && " + theirs,
       true,
       "heraldn: {top}/board: belongs to root and has mode 0777" + why + "chmod go-w it\n",
       true},
      {"a heraldn.cfg of another user's",
       "NEWS",
       {kKept, kGone},
       [this] { chown(PathOf("heraldn.cfg").c_str(), kNobody, kNobody); },
       theirs,
       true,
       "heraldn: heraldn.cfg: belongs to nobody (uid 65534) and has mode 0644" + why +
           "chown root it and chmod go-w it\n",
       true},
      {"a board directory its group may write",
       "NEWS",
       {kKept, kGone},
       [this] {
         // The other user gets in through the group here: root stays the owner, and setpriv runs
         // the command with this group id. Write permission on the directory is enough to remove
         // root's heraldn.cfg and lay another.
         chown(board_.c_str(), 0, kNobody);
         chmod(board_.c_str(), 0775);
       },
       "rm -f heraldn.cfg && " + theirs,
       true,
       "heraldn: {top}/board: belongs to root and has mode 0775" + why + "chmod go-w it\n",
       true},
      {"a heraldn.cfg its group may write",
       "NEWS",
       {kKept, kGone},
       [this] {
         // Only the file is open to the group, not the directory, so the other user overwrites it
         // in place and root remains its owner. That is why the expected advice has chmod but no
         // chown.
         chown(PathOf("heraldn.cfg").c_str(), 0, kNobody);
         chmod(PathOf("heraldn.cfg").c_str(), 0664);
       },
       theirs,
       true,
       "heraldn: heraldn.cfg: belongs to root and has mode 0664" + why + "chmod go-w it\n",
       true},
      {"a News.old linked to a file outside the board",
       "NEWS",
       {kKept, kGone},
       [this] { link((outside_ + "/passwd").c_str(), PathOf("News.old").c_str()); },
       "",
       true,
       "heraldn: News.old: has 2 hard links, so writing it in place would change the file under "
       "its other names too; remove the other links, or copy it to a file of its own and rename "
       "that over it\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteFile("heraldn.cfg", Configuration(c.pathToFile, true));
    WriteFile("news.txt", ItemsText(c.items));
    // Root's steps come after both files are written, because several of them change the owner or
    // mode of those files.
    c.lay();
    const std::string error = WithTop(c.error);
    if (!c.attack.empty()) {
      // The steps must succeed, which proves that the laid permissions really let the other user
      // make the change.
      ASSERT_EQ(0, AsNobody(WithTop(c.attack))) << c.attack;
    }
    const auto outsideBefore = Snapshot(outside_);
    const auto boardBefore = Snapshot(board_);

    // The check goes first because it must leave the board as it is, so the real run starts from
    // the same state. A refusal exits with 1 here and with 255 in the real run.
    RunResult check = RunHeraldn(RunEnvironment(""), {"--check"});
    EXPECT_EQ(c.refused ? 1 : 0, check.exitStatus) << check.output;
    EXPECT_EQ(boardBefore, Snapshot(board_)) << "the check changed the board";

    RunResult run = RunHeraldn(RunEnvironment(""));
    EXPECT_EQ(c.refused ? 255 : 0, run.exitStatus) << run.errors;
    // An empty expectation compares the whole of standard error, which must then be empty;
    // otherwise only its beginning has to match.
    EXPECT_EQ(error, run.errors.substr(0, error.empty() ? std::string::npos : error.size()));
    EXPECT_EQ(outsideBefore, Snapshot(outside_)) << "a file outside the board changed";
    if (c.refused) {
      EXPECT_NE(std::string::npos, run.output.find("Path/File access error in module"));
      // The check lists the same error as "FILE: error: MESSAGE".
      const std::size_t message = error.find(": ", 9) + 2;
      // The first 9 characters are "heraldn: ". For "heraldn: News.old: is a symbolic link" the
      // message starts at 19, so the check's output must begin with "News.old: error: is a
      // symbolic link". In "heraldn.cfg:3: " the first colon has no space after it, so the line
      // number stays with the file name.
      EXPECT_EQ(0u, check.output.find(error.substr(9, message - 9) +
                                      "error: " + error.substr(message, 60)))
          << check.output;
    } else {
      // Both accepted cases use "OUT\NEWS", so the bulletin must appear in the subdirectory OUT.
      EXPECT_TRUE(Exists("OUT/NEWS.ANS")) << run.errors;
    }
    if (c.boardUnchanged) {
      EXPECT_EQ(boardBefore, Snapshot(board_)) << "the board changed";
    }
  }
}

}  // namespace
}  // namespace heraldn::testing

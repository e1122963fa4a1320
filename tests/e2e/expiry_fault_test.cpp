// No item is lost when the expiry rewrite is cut short: the built heraldn is killed
// just before and just after each call that changes a file, meets a full disk from
// each such call on, or meets a file that refuses writing. Afterwards every item is
// in news.txt or News.old, and after the next run in exactly one of them, with the
// files those of an undisturbed run. The fault shim (fault_shim.c) counts the calls
// and injects the faults, so every point is found and hit deterministically. The
// points are those of the rewrite, from the settings read before it to the import
// after it, as a logged undisturbed run numbers them.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/expiry_board.h"
#include "tests/e2e/shim_fixture.h"

namespace heraldn::testing {
namespace {

// Expired since 1990, or not before 2078: the same on any day the tests run.
const NewsItem kKeptA{"Posted 12/20/96", "31 Dec 2078", "Kept A", {"first kept"}};
const NewsItem kKeptB{"Posted 12/21/96", "30 Dec 2078", "Kept B", {"second", "", "kept"}};
const NewsItem kOldA{"Posted 01/01/89", "1 Jan 1990", "Old A", {"first old"}};
const NewsItem kOldB{"Posted 01/02/89", "2 Jan 1990", "Old B", {}};

struct Board {
  const char* name;
  std::vector<NewsItem> items;
  std::string archive;  // News.old before the run; empty: none
};

const std::vector<Board> kBoards = {
    {"some items stay, News.old ends in a Ctrl-Z",
     {kKeptA, kOldA, kKeptB, kOldB},
     ItemText({"Archived", "1 Jan 1980", "Older", {"old"}}) + kCtrlZ + "junk behind it"},
    {"every item expires, no News.old yet", {kOldA, kOldB}, ""},
};

class ExpiryFaultTest : public ShimFixture {
 protected:
  void Lay(const Board& board) {
    for (const std::string& name : ListFiles()) unlink(PathOf(name).c_str());
    WriteFile("heraldn.cfg", BoardConfiguration());
    WriteFile("news.txt", ItemsText(board.items));
    if (!board.archive.empty()) WriteFile("News.old", board.archive);
  }

  // The files an undisturbed run leaves.
  FileMap CleanEnd(const Board& board) {
    Lay(board);
    EXPECT_EQ(0, Run().exitStatus);
    return Files();
  }

  // The numbers of the counted calls around the rewrite: from a few before the
  // intent file is written to a few after it is removed.
  std::vector<int> RewritePoints(const Board& board) {
    Lay(board);
    int first = 0;
    int last = 0;
    for (const std::string& line : CallLog()) {
      if (line.find(" heraldn-expiry.intent") == std::string::npos) continue;
      last = std::stoi(line);
      if (first == 0) first = last;
    }
    EXPECT_LT(0, first) << "the rewrite wrote no intent";
    std::vector<int> points;
    for (int point = std::max(1, first - 3); first > 0 && point <= last + 2; ++point) {
      points.push_back(point);
    }
    return points;
  }

  // Each item of the board in news.txt or News.old, and news.txt the old file or
  // the new one, whole.
  void ExpectNoItemLost(const Board& board, const FileMap& end) {
    std::string news = Exists("news.txt") ? ReadFile("news.txt") : "";
    std::string archive = Exists("News.old") ? ReadFile("News.old") : "";
    for (const NewsItem& item : board.items) {
      std::string text = ItemText(item);
      EXPECT_TRUE(news.find(text) != std::string::npos || archive.find(text) != std::string::npos)
          << item.headline << " is in neither file";
    }
    if (Exists("news.txt")) {
      auto after = end.find("news.txt");
      EXPECT_TRUE(news == ItemsText(board.items) || (after != end.end() && news == after->second))
          << "news.txt is neither the old file nor the new one";
    }
  }

  // The news files as the board had them, and nothing of the rewrite left behind.
  void ExpectAsBefore(const Board& board) {
    EXPECT_EQ(ItemsText(board.items), ReadFile("news.txt"));
    EXPECT_EQ(board.archive, Exists("News.old") ? ReadFile("News.old") : "");
    EXPECT_FALSE(Exists("heraldn-expiry.intent"));
    EXPECT_FALSE(Exists("heraldn-expiry.news"));
  }

  // The board as a kill after the given call leaves it: News.old holds the moved
  // items and the intent file says how to undo that.
  void LayHalfDone(const Board& board, const std::string& point) {
    Lay(board);
    ASSERT_EQ(kKilled, Run({"FAULT_SHIM_KILL_AFTER=" + point}).exitStatus);
    ASSERT_TRUE(Exists("heraldn-expiry.intent"));
    ASSERT_NE(board.archive, ReadFile("News.old"));
  }

  void ExpectRerunEndsAsClean(const FileMap& end) {
    RunResult rerun = Run();
    EXPECT_EQ(0, rerun.exitStatus) << rerun.output;
    EXPECT_EQ(end, Files());
  }
};

// One board, and for the kills whether before or after the call; each its own test
// so that they run side by side.
class ExpiryFaultPointsTest : public ExpiryFaultTest,
                              public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  const Board& board() const { return kBoards[std::get<0>(GetParam())]; }
  std::string Kill(int point) const {
    return (std::get<1>(GetParam()) ? "FAULT_SHIM_KILL_BEFORE=" : "FAULT_SHIM_KILL_AFTER=") +
           std::to_string(point);
  }
};

TEST_P(ExpiryFaultPointsTest, KilledBeforeOrAfterAnyFileChange) {
  const FileMap end = CleanEnd(board());
  for (int point : RewritePoints(board())) {
    SCOPED_TRACE(Kill(point));
    Lay(board());
    RunResult killed = Run({Kill(point)});
    ASSERT_EQ(kKilled, killed.exitStatus) << killed.output;
    ExpectNoItemLost(board(), end);
    ExpectRerunEndsAsClean(end);
    if (HasFailure()) return;  // one broken point is enough to read
  }
}

class ExpiryFullDiskTest : public ExpiryFaultTest, public ::testing::WithParamInterface<int> {
 protected:
  const Board& board() const { return kBoards[GetParam()]; }
};

TEST_P(ExpiryFullDiskTest, DiskFullFromAnyCallOnUndoesTheRewrite) {
  const FileMap end = CleanEnd(board());
  for (int point : RewritePoints(board())) {
    SCOPED_TRACE("FAULT_SHIM_FULL_AT=" + std::to_string(point));
    Lay(board());
    RunResult full = Run({"FAULT_SHIM_FULL_AT=" + std::to_string(point)});
    // Past the rewrite a run may need no more room at all.
    if (full.exitStatus != 0) {
      ASSERT_EQ(255, full.exitStatus) << full.output;
      EXPECT_NE(std::string::npos, full.output.find("\r\nDisk full in module HERALDN  at address "))
          << full.output;
    }
    if (full.output.find("DONE ") == std::string::npos) {
      ExpectAsBefore(board());
    } else {
      // The rewrite was done before the disk filled up.
      auto news = end.find("news.txt");
      EXPECT_EQ(news == end.end() ? "" : news->second,
                Exists("news.txt") ? ReadFile("news.txt") : "");
      EXPECT_EQ(end.at("News.old"), ReadFile("News.old"));
    }
    ExpectRerunEndsAsClean(end);
    if (HasFailure()) return;
  }
}

std::string BoardName(int board) { return board == 0 ? "SomeStay" : "AllExpire"; }

INSTANTIATE_TEST_SUITE_P(Boards, ExpiryFaultPointsTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(kBoards.size())),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& test) {
                           return BoardName(std::get<0>(test.param)) +
                                  (std::get<1>(test.param) ? "Before" : "After");
                         });
INSTANTIATE_TEST_SUITE_P(Boards, ExpiryFullDiskTest,
                         ::testing::Range(0, static_cast<int>(kBoards.size())),
                         [](const ::testing::TestParamInfo<int>& test) {
                           return BoardName(test.param);
                         });

// Killed again while it settles what a kill left just after News.old received the
// moved items, durably, and before news.txt was replaced.
TEST_F(ExpiryFaultTest, KilledRecoveryStillSettlesAndIgnoresTheMaintenanceSwitch) {
  const Board& board = kBoards[0];
  const FileMap end = CleanEnd(board);
  Lay(board);
  std::string appended;
  for (const std::string& line : CallLog()) {
    if (line.find(" fsync News.old") != std::string::npos) {
      appended = line.substr(0, line.find(' '));
    }
  }
  ASSERT_FALSE(appended.empty());
  // Recovery's own file changes come before the configuration is read.
  ASSERT_NO_FATAL_FAILURE(LayHalfDone(board, appended));
  int recoveryPoints = 0;
  for (const std::string& line : CallLog()) {
    if (line.find("heraldn.dat") != std::string::npos) break;
    ++recoveryPoints;
  }
  ASSERT_GT(recoveryPoints, 2);
  for (const char* when : {"FAULT_SHIM_KILL_BEFORE=", "FAULT_SHIM_KILL_AFTER="}) {
    for (int point = 1; point <= recoveryPoints; ++point) {
      SCOPED_TRACE(when + std::to_string(point));
      ASSERT_NO_FATAL_FAILURE(LayHalfDone(board, appended));
      ASSERT_EQ(kKilled, Run({when + std::to_string(point)}).exitStatus);
      ExpectNoItemLost(board, end);
      ExpectRerunEndsAsClean(end);
      if (HasFailure()) return;
    }
  }

  ASSERT_NO_FATAL_FAILURE(LayHalfDone(board, appended));
  WriteFile("heraldn.cfg", BoardConfiguration(false));
  EXPECT_EQ(0, Run().exitStatus);
  ExpectAsBefore(board);
}

// The order of the rewrite's calls in an undisturbed run, so that a power cut at
// any moment leaves what the recovery can settle: the intent durable before
// News.old changes, both new files and their names durable before news.txt is
// replaced, and the intent gone only once the replacement is durable.
namespace order {

const std::vector<std::string> kWrites = {"write", "pwrite", "writev", "ftruncate"};
// What changes a file: a write, or an open that creates or empties it (the log
// marks those). An open for writing alone, such as the check that News.old may be
// written, changes nothing.
const std::vector<std::string> kChanges = {"write",      "pwrite",     "writev",    "ftruncate",
                                           "open new",   "openat new", "creat new", "open cut",
                                           "openat cut", "creat cut"};
const std::vector<std::string> kFlushes = {"fsync", "fdatasync"};
const std::vector<std::string> kRemovals = {"unlink", "unlinkat"};
const std::vector<std::string> kReplacements = {"rename", "renameat", "unlink", "unlinkat"};
constexpr char kIntent[] = "heraldn-expiry.intent";
constexpr char kNewNews[] = "heraldn-expiry.news";
constexpr char kDirectory[] = "";  // the board's directory, by its name in the log

// The first or the last call of some kinds on some files; with after, the first
// such call following that event.
struct Event {
  bool last;
  std::vector<std::string> calls;
  std::vector<std::string> files;
  const char* after = nullptr;
};

const std::map<std::string, Event> kEvents = {
    {"the intent written", {true, kWrites, {kIntent}}},
    {"the intent flushed", {true, kFlushes, {kIntent}}},
    {"the directory flushed after the intent",
     {false, kFlushes, {kDirectory}, "the intent flushed"}},
    {"News.old touched", {false, kChanges, {"News.old"}}},
    {"News.old written", {true, kWrites, {"News.old"}}},
    {"News.old flushed", {true, kFlushes, {"News.old"}}},
    {"the new news written", {true, kWrites, {kNewNews}}},
    {"the new news flushed", {true, kFlushes, {kNewNews}}},
    {"both flushed", {true, kFlushes, {"News.old", kNewNews}}},
    {"the directory flushed after both", {false, kFlushes, {kDirectory}, "both flushed"}},
    {"news.txt replaced", {false, kReplacements, {"news.txt"}}},
    {"the directory flushed after the replacement",
     {false, kFlushes, {kDirectory}, "news.txt replaced"}},
    {"the intent removed", {false, kRemovals, {kIntent}}},
    {"the directory flushed after the removal",
     {false, kFlushes, {kDirectory}, "the intent removed"}},
    {"the import begins", {false, kChanges, {"news.dat"}}},
};

struct Before {
  const char* earlier;
  const char* later;
  bool whenKept;  // only where items stay: the new news file, and the import of it
};

const std::vector<Before> kOrder = {
    {"the intent written", "the intent flushed", false},
    {"the intent flushed", "News.old touched", false},
    {"the directory flushed after the intent", "News.old touched", false},
    {"News.old written", "News.old flushed", false},
    {"the new news written", "the new news flushed", true},
    {"News.old flushed", "news.txt replaced", false},
    {"the new news flushed", "news.txt replaced", true},
    {"the directory flushed after both", "news.txt replaced", false},
    {"news.txt replaced", "the intent removed", false},
    {"the directory flushed after the replacement", "the intent removed", false},
    {"the directory flushed after the removal", "the import begins", true},
};

struct Call {
  int number = 0;
  std::string name;
  std::string file;
};

std::vector<Call> ParseCalls(const std::vector<std::string>& lines, const std::string& directory) {
  std::vector<Call> calls;
  for (const std::string& line : lines) {
    Call call;
    std::string effect;
    std::istringstream(line) >> call.number >> call.name >> call.file >> effect;
    if (!effect.empty()) call.name += " " + effect;
    if (call.file == directory) call.file = kDirectory;
    calls.push_back(call);
  }
  return calls;
}

bool Among(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The number of the event's call; 0 when the run made none.
int Find(const std::vector<Call>& calls, const std::string& name) {
  const Event& event = kEvents.at(name);
  int after = 0;
  if (event.after != nullptr) {
    after = Find(calls, event.after);
    if (after == 0) return 0;
  }
  int found = 0;
  for (const Call& call : calls) {
    if (call.number <= after || !Among(event.calls, call.name) || !Among(event.files, call.file)) {
      continue;
    }
    found = call.number;
    if (!event.last) break;
  }
  return found;
}

}  // namespace order

TEST_F(ExpiryFaultTest, RewriteMakesEachStepDurableBeforeTheNext) {
  const std::string directory = board_.substr(board_.rfind('/') + 1);
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.name);
    Lay(board);
    std::vector<std::string> lines = CallLog();
    std::vector<order::Call> calls = order::ParseCalls(lines, directory);
    bool kept = Exists("news.txt");
    std::string log;
    for (const std::string& line : lines) log += line + "\n";
    for (const order::Before& pair : order::kOrder) {
      if (pair.whenKept && !kept) continue;
      int earlier = order::Find(calls, pair.earlier);
      int later = order::Find(calls, pair.later);
      if (earlier == 0 || later == 0) {
        ADD_FAILURE() << "no call for " << (earlier == 0 ? pair.earlier : pair.later) << " in\n"
                      << log;
        continue;
      }
      EXPECT_LT(earlier, later) << pair.earlier << " comes after " << pair.later << " in\n" << log;
    }
  }
}

// A real full disk: the board on a small tmpfs, filled up to the last k pages for
// k = 0, 1, 2 and so on until the run fits. Needs the right to mount.
TEST_F(ExpiryFaultTest, SmallTmpfsFullAtEveryPage) {
  predictRuns_ = false;  // only writing can find a full disk
  const Board& board = kBoards[0];
  const TmpfsBoard tmpfs(board_, "512k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.Refusal();
  const std::string& disk = tmpfs.disk();

  const FileMap end = CleanEnd(board);
  const std::string padding = PathOf("padding");
  bool fitted = false;
  for (unsigned long pages = 0; pages < 64 && !fitted; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages free");
    Lay(board);
    struct statvfs space;
    ASSERT_EQ(0, statvfs(disk.c_str(), &space));
    std::uint64_t page = space.f_frsize;
    WriteFile("padding", std::string(space.f_bavail * page - pages * page, 'p'));
    RunResult run = Run();
    unlink(padding.c_str());
    fitted = run.exitStatus == 0;
    if (!fitted) {
      ASSERT_EQ(255, run.exitStatus) << run.output;
      EXPECT_NE(std::string::npos, run.output.find("\r\nDisk full in module HERALDN  at address "))
          << run.output;
      if (run.output.find("DONE ") == std::string::npos) ExpectAsBefore(board);
    }
    ExpectRerunEndsAsClean(end);
    if (HasFailure()) return;
  }
  EXPECT_TRUE(fitted);
}

// chattr +i: the one way to make a file refuse writing to root as well.
class Immutable {
 public:
  explicit Immutable(std::string path) : path_(std::move(path)) {
    set_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() {
    if (set_ && std::system(("chattr -i '" + path_ + "'").c_str()) != 0) ADD_FAILURE() << path_;
  }
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_ = false;
};

TEST_F(ExpiryFaultTest, FileThatRefusesWritingStopsWithNothingChanged) {
  predictRuns_ = false;  // a copy carries no immutable attribute
  struct Case {
    const Board& board;
    const char* refusing;
  };
  for (const Case& c :
       {Case{kBoards[0], "news.txt"}, Case{kBoards[0], "News.old"}, Case{kBoards[1], "news.txt"}}) {
    SCOPED_TRACE(std::string(c.board.name) + ", read-only " + c.refusing);
    Lay(c.board);
    RunResult run;
    {
      Immutable guard(PathOf(c.refusing));
      if (!guard.set()) GTEST_SKIP() << "chattr +i is refused here";
      run = Run();
    }
    EXPECT_EQ(255, run.exitStatus);
    EXPECT_NE(std::string::npos, run.output.find("\r\nPath/File access error in module HERALDN"))
        << run.output;
    ExpectAsBefore(c.board);
  }
}

// A file the rewrite reads that fails to read stops the run before anything changes;
// a News.old whose tail cannot be read is not taken for one without a Ctrl-Z, which
// would put the moved items behind the Ctrl-Z its tail holds.
TEST_F(ExpiryFaultTest, FailedReadStopsWithNothingChanged) {
  const Board& board = kBoards[0];
  for (const char* failing : {"News.old", "news.txt"}) {
    SCOPED_TRACE(std::string("reads of ") + failing + " fail");
    Lay(board);
    RunResult run = Run({std::string("FAULT_SHIM_FAIL_READ=") + failing});
    EXPECT_EQ(255, run.exitStatus);
    EXPECT_NE(std::string::npos, run.output.find("\r\nDevice I/O error in module HERALDN"))
        << run.output;
    EXPECT_NE(std::string::npos, run.errors.find(std::string("heraldn: ") + failing + ":"))
        << run.errors;
    ExpectAsBefore(board);
  }
}

}  // namespace
}  // namespace heraldn::testing

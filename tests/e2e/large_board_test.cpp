// Boards of many items, which the run imports in blocks and whose bulletins it makes
// in blocks of 40 items on several threads: the bulletins, the warnings and a stop
// must come out as they do for the same items run a few at a time.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/bulletins_ahead.h"
#include "news/news_item_record.h"
#include "news/news_source.h"
#include "support/os/processors.h"
#include "tests/e2e/expiry_board.h"
#include "tests/e2e/shim_fixture.h"

namespace heraldn::testing {
namespace {

const std::vector<std::string> kBulletins = {"BULL.ANS", "BULL.ASC", "BULL.TXT"};

// The board's heraldn.cfg, each line of changed in place of the line of its key, or
// added.
std::string Configuration(const std::vector<std::string>& changed = {}) {
  std::vector<std::string> lines = {
      "SYSOP=Sysop", "BBSNAME=Test Board", "PATHTOFILE=BULL", "ANSEXT=ANS",       "ASCIIEXT=ASC",
      "TEXTEXT=TXT", "USECLEAR=YES",       "PAUSECODE=|PA",   "BGROUND=1",        "BOXTYPE=2",
      "BOXCOLOR=9",  "HEADERCOLOR=14",     "MAINTEXTCOLOR=7", "RUNATMIDNIGHT=NO", "SEPARATOR=***"};
  for (const std::string& change : changed) {
    const std::string key = change.substr(0, change.find('=') + 1);
    bool found = false;
    for (std::string& line : lines) {
      if (line.rfind(key, 0) == 0) line = change, found = true;
    }
    if (!found) lines.push_back(change);
  }
  return CrLfLines(lines);
}

// Item n (from 1): a body of n % 7 lines, some with markup, every fifth naming no
// colour; with a long date line, each gives a warning of its own.
std::string Item(int n, bool longDateLine = false) {
  std::vector<std::string> lines = {
      longDateLine ? "Posted on the first day of the month" : "Posted " + std::to_string(n),
      "31 Dec 2078", "Headline " + std::to_string(n)};
  for (int line = 0; line < n % 7; ++line) {
    std::string text = "line " + std::to_string(line) + " of item " + std::to_string(n);
    if (line == 1) text += " {1" + std::to_string(n % 6) + "}coloured{**}";
    if (line == 2 && n % 5 == 0) text += " {09}no colour";
    lines.push_back(text);
  }
  lines.push_back("***");
  return CrLfLines(lines);
}

std::string Items(int from, int to, bool longDateLines = false) {
  std::string news;
  for (int n = from; n <= to; ++n) news += Item(n, longDateLines);
  return news;
}

// Enough items for a news.dat worth making the later bulletins ahead.
constexpr int kItemsMadeAhead =
    static_cast<int>(BulletinsAhead::kWorthFrom / kNewsItemRecordLength) + 20;
// Enough that the import has written that much of news.dat before its last block, so
// that they are made ahead from the import on.
constexpr int kItemsMadeFromImport = 2 * kRecordsPerWriteBlock + 20;
static_assert(std::int64_t{2} * kRecordsPerWriteBlock * kNewsItemRecordLength >=
              BulletinsAhead::kWorthFrom);

class LargeBoardTest : public ShimFixture {
 protected:
  RunResult RunNews(const std::string& news, const std::vector<std::string>& shim = {},
                    const std::string& configuration = Configuration()) {
    for (const std::string& name : ListFiles()) std::filesystem::remove_all(PathOf(name));
    WriteFile("heraldn.cfg", configuration);
    WriteFile("news.txt", news);
    return Run(shim);
  }
};

// The calling thread limited to its first processor while it lives, and so the
// runs it starts.
class OneProcessor {
 public:
  OneProcessor() {
    sched_getaffinity(0, sizeof allowed_, &allowed_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t allowed_{};
};

TEST_F(LargeBoardTest, BulletinsAreThoseOfTheItemsRunAFewAtATime) {
  // 25 blocks, more than are ever made ahead
  constexpr int kItems = 25 * ItemRecordReader::kRecordsPerBlock;
  constexpr int kPiece = 25;
  std::vector<std::string> pieced(kBulletins.size());
  for (int from = 1; from <= kItems; from += kPiece) {
    RunResult piece = RunNews(Items(from, from + kPiece - 1));
    ASSERT_EQ(0, piece.exitStatus) << piece.errors;
    for (std::size_t i = 0; i < kBulletins.size(); ++i) pieced[i] += ReadFile(kBulletins[i]);
  }
  RunResult run = RunNews(Items(1, kItems));
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    EXPECT_TRUE(pieced[i] == ReadFile(kBulletins[i])) << kBulletins[i] << " differs";
  }
  // Items 5, 10, ... with five body lines or more name no colour: 5 % 7 and 12 % 7.
  int unnamed = 0;
  for (int n = 5; n <= kItems; n += 5) unnamed += n % 7 >= 3 ? 1 : 0;
  EXPECT_EQ(
      "heraldn: news.txt:32: warning: item 5: the colour markup \"{09}\" names no colour "
      "(only {10} to {15} and {**} do), so it resets the colour\n"
      "heraldn: news.txt: warning: " +
          std::to_string(unnamed - 1) + " more colour markups that name no colour\n",
      run.errors);
}

// A run limited to one processor (taskset, a container's cpuset) makes its bulletins
// one after another on its own thread, where one on more makes the later ones ahead:
// the same bulletins. The run inherits the limit from the thread that starts it.
TEST_F(LargeBoardTest, ARunOnOneProcessorWritesTheSameBulletins) {
  RunResult free = RunNews(Items(1, kItemsMadeAhead));
  ASSERT_EQ(0, free.exitStatus) << free.errors;
  std::vector<std::string> bulletins(kBulletins.size());
  for (std::size_t i = 0; i < kBulletins.size(); ++i) bulletins[i] = ReadFile(kBulletins[i]);

  RunResult pinned;
  {
    OneProcessor one;
    pinned = RunNews(Items(1, kItemsMadeAhead));
  }
  EXPECT_EQ(0, pinned.exitStatus) << pinned.errors;
  EXPECT_EQ(free.output, pinned.output);
  EXPECT_EQ(free.errors, pinned.errors);
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    EXPECT_TRUE(bulletins[i] == ReadFile(kBulletins[i])) << kBulletins[i] << " differs";
  }
}

// Where the later bulletins are made ahead, each turn still decides for itself. On
// boards where a turn meets something (a file left behind, a directory in a
// bulletin's place, a stop in the ANSI bulletin, two bulletins of one name, rows not
// written) a run on several processors says, stops at and leaves exactly what a run
// on one does.
// Boards of either size: the later bulletins made ahead from the first turn on, or
// from the import on.
class MadeAheadTest : public LargeBoardTest, public ::testing::WithParamInterface<int> {};

TEST_P(MadeAheadTest, MadeAheadOrOneAfterAnotherARunIsTheSame) {
  if (UsableProcessors() < 2) GTEST_SKIP() << "on one processor nothing is made ahead";
  predictRuns_ = false;  // the runs are compared with each other
  const int items = GetParam();
  const std::string news = Items(1, items);
  // Item 300's header is too wide for its box: the ANSI bulletin stops there.
  const std::string tooWide =
      Items(1, 299) +
      CrLfLines({"Posted on the first day", "31 Dec 2078", std::string(40, 'H'), "***"}) +
      Items(301, items);
  // The file ends inside the last item: the import stops there, after all the others.
  const std::string cutShort = news + CrLfLines({"Posted on the last day", "31 Dec 2078"});
  const struct Case {
    const char* what;
    std::vector<std::string> configuration;
    const std::string& news;
    std::string leftBehind;  // a file, or a directory when it ends in "/"
  } kCases[] = {
      {"as it is", {}, news, ""},
      {"a temporary file left behind", {}, news, "BULL.ASC~new"},
      {"the same in another case", {}, news, "bull.asc~NEW"},
      {"a directory in the ASCII bulletin's place", {}, news, "BULL.ASC/"},
      {"a directory in the text bulletin's place", {}, news, "BULL.TXT/"},
      {"a header too wide", {}, tooWide, ""},
      {"a header too wide and a file left behind", {}, tooWide, "BULL.TXT~new"},
      {"ANSI and ASCII of one name", {"ASCIIEXT=ANS"}, news, ""},
      {"ASCII and text of one name", {"TEXTEXT=ASC"}, news, ""},
      {"no ASCII bulletin", {"ASCIIEXT="}, news, ""},
      {"no text bulletin", {"TEXTEXT="}, news, ""},
      {"a UTF-8 variant too", {"UTF8EXT=UTF"}, news, ""},
      {"the variant over the ASCII bulletin", {"UTF8EXT=ASC"}, news, ""},
      {"the last item cut short", {}, cutShort, ""},
      {"no ANSI bulletin", {"ANSEXT="}, news, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto run = [&] {
      for (const std::string& name : ListFiles()) std::filesystem::remove_all(PathOf(name));
      if (!c.leftBehind.empty() && c.leftBehind.back() == '/') {
        EXPECT_EQ(0, mkdir(PathOf(c.leftBehind).c_str(), 0755));
      } else if (!c.leftBehind.empty()) {
        WriteFile(c.leftBehind, "left by a killed run\r\n");
      }
      WriteFile("heraldn.cfg", Configuration(c.configuration));
      WriteFile("news.txt", c.news);
      RunResult result = Run();
      return std::make_pair(result, Files());
    };
    std::pair<RunResult, FileMap> pinned;
    {
      OneProcessor one;
      pinned = run();
    }
    const std::pair<RunResult, FileMap> free = run();
    EXPECT_EQ(pinned.first.exitStatus, free.first.exitStatus);
    EXPECT_EQ(pinned.first.output, free.first.output);
    EXPECT_EQ(pinned.first.errors, free.first.errors);
    EXPECT_TRUE(pinned.second == free.second) << "the board's files differ";
  }
}

// On a disk with little room, where the old bulletins still take theirs, a run on
// several processors makes nothing ahead that a run on one would find no room for:
// it stops where that one stops, or not at all. Needs the right to mount.
TEST_P(MadeAheadTest, OnANearlyFullDiskARunIsTheSameOnAnyProcessors) {
  if (UsableProcessors() < 2) GTEST_SKIP() << "on one processor nothing is made ahead";
  const int items = GetParam();
  predictRuns_ = false;  // the runs are compared with each other
  const TmpfsBoard tmpfs(board_, "24m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.Refusal();
  const std::string& disk = tmpfs.disk();
  // The old bulletins, of other items, are on the disk as the runs start.
  ASSERT_EQ(0, RunNews(Items(items, 2 * items)).exitStatus);
  const FileMap old = Files();
  const std::string padding = PathOf("padding");
  const auto run = [&](std::uint64_t room) {
    for (const std::string& name : ListFiles()) unlink(PathOf(name).c_str());
    for (const auto& [name, bytes] : old) WriteFile(name, bytes);
    WriteFile("news.txt", Items(1, items));
    struct statvfs space;
    EXPECT_EQ(0, statvfs(disk.c_str(), &space));
    const std::uint64_t free = space.f_bavail * space.f_frsize;
    WriteFile("padding", std::string(free > room ? free - room : 0, 'p'));
    RunResult result = Run();
    unlink(padding.c_str());
    return std::make_pair(result, Files());
  };
  // From about news.dat's size to twice that: where a run on one processor first
  // completes the import, then the bulletins.
  constexpr std::uint64_t kKiB = 1024;
  const auto perItem = static_cast<std::uint64_t>(items);
  for (std::uint64_t room = 3 * kKiB * perItem; room <= 6 * kKiB * perItem; room += 120 * perItem) {
    SCOPED_TRACE(std::to_string(room / kKiB) + " KiB free");
    std::pair<RunResult, FileMap> pinned;
    {
      OneProcessor one;
      pinned = run(room);
    }
    const std::pair<RunResult, FileMap> free = run(room);
    EXPECT_EQ(pinned.first.exitStatus, free.first.exitStatus);
    EXPECT_EQ(pinned.first.output, free.first.output);
    EXPECT_EQ(pinned.first.errors, free.first.errors);
    EXPECT_TRUE(pinned.second == free.second) << "the board's files differ";
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, MadeAheadTest,
                         ::testing::Values(kItemsMadeAhead, kItemsMadeFromImport, 1600));

// A system that lets the run start no thread (a task limit) gets the same bulletins,
// made on the run's own thread.
TEST_F(LargeBoardTest, ARunThatMayStartNoThreadWritesTheSameBulletins) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user under a task limit";
  // A user of its own: a task limit counts every process of the user, and other
  // tests run as nobody meanwhile.
  constexpr int kAlone = 64123;
  RunResult free = RunNews(Items(1, 300));
  ASSERT_EQ(0, free.exitStatus) << free.errors;
  std::vector<std::string> bulletins(kBulletins.size());
  for (std::size_t i = 0; i < kBulletins.size(); ++i) bulletins[i] = ReadFile(kBulletins[i]);

  WriteFile("heraldn.cfg", Configuration());
  WriteFile("news.txt", Items(1, 300));
  for (const std::string& name : ListFiles()) {
    ASSERT_EQ(0, lchown(PathOf(name).c_str(), kAlone, kAlone)) << name;
  }
  ASSERT_EQ(0, chown(board_.c_str(), kAlone, kAlone));
  // One task for the user: the run itself, and no thread beside it.
  struct rlimit before;
  ASSERT_EQ(0, getrlimit(RLIMIT_NPROC, &before));
  struct rlimit one = {1, before.rlim_max};  // the soft limit only, so it can go back
  ASSERT_EQ(0, setrlimit(RLIMIT_NPROC, &one));
  std::vector<std::string> environment = RunEnvironment("");
  // A sanitizer build's leak check needs a task of its own at the end.
  environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  RunResult limited = RunHeraldnAs(kAlone, environment);
  ASSERT_EQ(0, setrlimit(RLIMIT_NPROC, &before));
  EXPECT_EQ(0, limited.exitStatus) << limited.errors;
  EXPECT_EQ(free.output, limited.output);
  EXPECT_EQ(free.errors, limited.errors);
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    EXPECT_TRUE(bulletins[i] == ReadFile(kBulletins[i])) << kBulletins[i] << " differs";
  }
}

// The first item whose header does not fit stops the run where it stands, after the
// warnings of the items before it (in its block too), however far ahead the blocks
// were made.
TEST_F(LargeBoardTest, HeaderTooWideStopsAtItsItem) {
  // In the middle of the seventh block, after items of its block that name no colour.
  constexpr int kStop = 6 * ItemRecordReader::kRecordsPerBlock + 15;
  std::string news = Items(1, kStop - 1) +
                     CrLfLines({"Posted today", "31 Dec 2078", std::string(70, 'h'), "***"}) +
                     Items(kStop + 1, 15 * ItemRecordReader::kRecordsPerBlock);
  RunResult run = RunNews(news);
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("Now creating BULL.ANS\r\nIllegal function call"))
      << run.output;
  int unnamed = 0;
  for (int n = 5; n < kStop; n += 5) unnamed += n % 7 >= 3 ? 1 : 0;
  std::istringstream lines(run.errors);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(3u, got.size()) << run.errors;
  EXPECT_EQ(0u, got[0].find("heraldn: news.txt:32: warning: item 5: ")) << got[0];
  EXPECT_EQ("heraldn: news.txt: warning: " + std::to_string(unnamed - 1) +
                " more colour markups that name no colour",
            got[1]);
  EXPECT_EQ(0u, got[2].find("heraldn: news.txt:")) << got[2];
  EXPECT_NE(std::string::npos,
            got[2].find(": item " + std::to_string(kStop) + ": the headline and date line"))
      << got[2];
  for (const std::string& name : kBulletins) EXPECT_FALSE(Exists(name)) << name;
}

// The bulletins go out in large writes of the items of several blocks: writes
// cut short anywhere give the same bulletins, and a disk that fills in the middle of
// one stops the run there and leaves no part of it.
TEST_F(LargeBoardTest, BulletinWritesCutShortOrFailingLoseNothing) {
  predictRuns_ = false;  // the check cannot foresee a full disk
  const std::string news = Items(1, 1000);
  const std::string log = PathOf("calls");
  ASSERT_EQ(0, RunNews(news, {"FAULT_SHIM_LOG=" + log}).exitStatus);
  std::vector<std::string> whole(kBulletins.size());
  for (std::size_t i = 0; i < kBulletins.size(); ++i) whole[i] = ReadFile(kBulletins[i]);
  std::ifstream in(log);
  int point = 0;
  int bulletinWrites = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, call, file;
    fields >> number >> call >> file;
    if ((call == "pwrite" || call == "pwritev") && file.rfind("BULL.", 0) == 0 &&
        ++bulletinWrites == 4) {
      point = std::stoi(number);
    }
  }
  in.close();
  unlink(log.c_str());
  ASSERT_NE(0, point) << "the bulletins are written in fewer than four writes";

  RunResult cut = RunNews(news, {"FAULT_SHIM_SHORT_WRITES=1000"});
  ASSERT_EQ(0, cut.exitStatus) << cut.errors;
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    EXPECT_TRUE(whole[i] == ReadFile(kBulletins[i])) << kBulletins[i] << " differs";
  }

  RunResult full = RunNews(news, {"FAULT_SHIM_FULL_AT=" + std::to_string(point)});
  EXPECT_EQ(255, full.exitStatus);
  EXPECT_NE(std::string::npos, full.output.find("\r\nDisk full in module HERALDN")) << full.output;
  for (const std::string& name : ListFiles()) {
    EXPECT_EQ(std::string::npos, name.find('~')) << name << " was left behind";
  }
  // The bulletins made before the stop are whole; the one it met is not there at all.
  EXPECT_FALSE(Exists(kBulletins[2]));
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    if (Exists(kBulletins[i])) {
      EXPECT_TRUE(whole[i] == ReadFile(kBulletins[i])) << kBulletins[i];
    }
  }
}

// A disk that fills while news.dat is written stops the run at that block, with the
// warnings of the items up to it and none after.
TEST_F(LargeBoardTest, DiskFullInNewsDatStopsAtTheBlockThatFailed) {
  predictRuns_ = false;  // the check cannot foresee a full disk
  // Three whole write blocks and a part one; the third fails.
  constexpr int kItems = 3 * kRecordsPerWriteBlock + kRecordsPerWriteBlock / 8;
  const std::string news = Items(1, kItems, true);
  const std::string log = PathOf("calls");
  ASSERT_EQ(0, RunNews(news, {"FAULT_SHIM_LOG=" + log}).exitStatus);
  std::ifstream in(log);
  int point = 0;
  int datWrites = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, call, file;
    fields >> number >> call >> file;
    if (call == "pwrite" && file == "news.dat" && ++datWrites == 3) point = std::stoi(number);
  }
  in.close();
  unlink(log.c_str());
  ASSERT_NE(0, point) << "news.dat is written in fewer than three pieces";

  RunResult run = RunNews(news, {"FAULT_SHIM_FULL_AT=" + std::to_string(point)});
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("\r\nDisk full in module HERALDN")) << run.output;
  // The warnings of the items up to the third block's last: the first alone, and
  // the count of the others.
  EXPECT_NE(std::string::npos, run.errors.find("heraldn: news.txt: warning: " +
                                               std::to_string(3 * kRecordsPerWriteBlock - 1) +
                                               " more header lines cut at their field's width\n"))
      << run.errors;
  EXPECT_EQ(2 * kRecordsPerWriteBlock * kNewsItemRecordLength,
            static_cast<long>(ReadFile("news.dat").size()));
}

}  // namespace
}  // namespace heraldn::testing

// Two runs in one board directory: the second waits for the first, so every item
// ends up exactly once in news.txt or News.old and every bulletin is whole.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/board_fixture.h"

namespace heraldn::testing {
namespace {

// Starts the real heraldn binary as child processes in one board directory and checks that
// overlapping runs take turns. The tests either let two runs compete or take the flock on the
// board directory themselves, then look at what the waiting run does. Each test starts its runs
// through fork, reaps them with waitpid and reads the resulting files only after that, when they
// are final. The item text is built in one place for both the board and the expected results, so
// the comparisons hold to the byte.
class OverlapTest : public BoardFixture {
 protected:
  // An item in the news.txt syntax, expired long ago or valid for decades.
  static std::string Item(int number, bool expired) {
    return CrLfLines({"Posted " + std::to_string(number), expired ? "1 Jan 2000" : "31 Dec 2078",
                      "Item " + std::to_string(number), "Body of item " + std::to_string(number),
                      "***"});
  }

  void WriteBoard(int items) {
    WriteFile("heraldn.cfg",
              CrLfLines({"SYSOP=Ann", "BBSNAME=Board", "PATHTOFILE=NEWS", "ANSEXT=ANS",
                         "ASCIIEXT=ASC", "RUNATMIDNIGHT=YES", "SEPARATOR=***"}));
    std::string news;
    // Every third item is expired: 3000 items give 1000 to archive and 2000 to keep, 3 items give
    // only number 3, and a single item gives none.
    for (int number = 1; number <= items; ++number) news += Item(number, number % 3 == 0);
    WriteFile("news.txt", news);
  }

  // Returns at once with the child's process id; the caller has to reap it, normally through
  // ExitStatus.
  pid_t StartHeraldn() const {
    pid_t child = fork();
    if (child == 0) {
      // The child leaves by _exit, so it neither runs the test program's exit handlers nor flushes
      // its copied output buffers. Status 127 then fails the caller's check for 0.
      if (chdir(board_.c_str()) != 0) _exit(127);
      int quiet = open("/dev/null", O_RDWR);
      dup2(quiet, STDIN_FILENO);
      dup2(quiet, STDOUT_FILENO);
      execl(HERALDN_BINARY, "heraldn", static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }

  static int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // A run ended by a signal is given as 128 plus its number, 137 for SIGKILL, so it cannot pass
    // for a clean exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static int Count(const std::string& text, const std::string& line) {
    int count = 0;
    // This is a plain substring search, so "Item 1" would also be found in "Item 10"; callers with
    // many items put line ends round the text.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(OverlapTest, TwoRunsAtOnceMoveEveryItemOnceAndLeaveWholeBulletins) {
  constexpr int kItems = 3000;
  WriteBoard(kItems);
  std::string kept;
  for (int number = 1; number <= kItems; ++number) {
    if (number % 3 != 0) kept += Item(number, false);
  }
  pid_t first = StartHeraldn();
  // The second run starts before the first is reaped. Which of them gets the board first is left
  // open, and the results below must hold either way.
  pid_t second = StartHeraldn();
  EXPECT_EQ(0, ExitStatus(first));
  EXPECT_EQ(0, ExitStatus(second));

  EXPECT_EQ(kept, ReadFile("news.txt"));
  std::string archive = ReadFile("News.old");
  for (int number = 3; number <= kItems; number += 3) {
    // The line ends keep "Item 3" from matching "Item 30" or "Body of item 3". A lost item counts
    // 0 and one moved twice counts 2.
    ASSERT_EQ(1, Count(archive, "\nItem " + std::to_string(number) + "\r\n")) << number;
  }
  // The separators are counted as well, 1000 of them, so an archive with extra items beyond the
  // expected ones fails too.
  EXPECT_EQ(kItems / 3, Count(archive, "\r\n***\r\n"));

  // The bulletins of a third run, alone, on the same news are the same bytes.
  std::string ansi = ReadFile("NEWS.ANS");
  std::string ascii = ReadFile("NEWS.ASC");
  EXPECT_EQ(0, ExitStatus(StartHeraldn()));
  EXPECT_EQ(ansi, ReadFile("NEWS.ANS"));
  EXPECT_EQ(ascii, ReadFile("NEWS.ASC"));
  EXPECT_EQ(kItems - kItems / 3, Count(ascii, "Press <ENTER> to continue"));
}

TEST_F(OverlapTest, ARunWaitsWhileAnotherHoldsTheBoard) {
  WriteBoard(3);
  // The lock belongs to the open file, which a forked child shares. Without O_CLOEXEC heraldn
  // would keep it open, and closing it here would not release the lock the run waits for.
  int held = open(board_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  pid_t waiting = StartHeraldn();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs and its process id once it has ended.
  EXPECT_EQ(0, waitpid(waiting, &status, WNOHANG)) << "the run did not wait for the board";
  EXPECT_FALSE(Exists("heraldn.dat"));
  close(held);
  EXPECT_EQ(0, ExitStatus(waiting));
  EXPECT_TRUE(Exists("NEWS.ANS"));
}

// What changed in the board while a run waited for it is what that run finds, in
// whatever letter case: a root run looks at heraldn.cfg and News.old before it waits.
TEST_F(OverlapTest, ARunThatWaitedFindsTheBoardAsItIsOnceItHoldsIt) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> files;
  };
  const std::string expired = Item(3, true);
  const std::vector<Case> cases = {
      {"news.txt renamed NEWS.TXT",
       [this] { rename(PathOf("news.txt").c_str(), PathOf("NEWS.TXT").c_str()); },
       {"NEWS.ANS", "NEWS.ASC", "NEWS.TXT", "News.old", "heraldn.cfg"}},
      {"an archive NEWS.OLD laid",
       [this] { WriteFile("NEWS.OLD", ""); },
       {"NEWS.ANS", "NEWS.ASC", "NEWS.OLD", "heraldn.cfg", "news.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteBoard(3);
    int held = open(board_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    int errors[2];
    ASSERT_EQ(0, pipe2(errors, O_CLOEXEC));
    pid_t waiting = fork();
    if (waiting == 0) {
      if (chdir(board_.c_str()) != 0) _exit(127);
      int quiet = open("/dev/null", O_RDWR);
      dup2(quiet, STDIN_FILENO);
      dup2(quiet, STDOUT_FILENO);
      dup2(errors[1], STDERR_FILENO);
      execl(HERALDN_BINARY, "heraldn", "-w", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The test's own write end has to go, or the read below would never see end of file if the run
    // ended without its message.
    close(errors[1]);
    // The run says so once it has waited a while.
    std::string said;
    char buffer[256];
    // The message may arrive in pieces, so the text is gathered until it is complete. Only then is
    // the run known to be waiting, and the change falls after its first look at the board.
    while (said.find("waiting for the run in progress") == std::string::npos) {
      ssize_t got = read(errors[0], buffer, sizeof buffer);
      if (got <= 0) break;
      said.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_NE(std::string::npos, said.find("waiting")) << said;
    c.change();
    close(held);
    EXPECT_EQ(0, ExitStatus(waiting));
    // The read end stays open until the run has ended; closed earlier, a further message from the
    // run could end it with SIGPIPE.
    close(errors[0]);
    EXPECT_EQ(c.files, ListFiles());
    // With three items only 1 and 2 are kept, and "Body of item 1" has a small i, so one match is
    // exact.
    EXPECT_EQ(1, Count(ReadFile("NEWS.ASC"), "Item 1")) << "the news was read";
    const std::string archive = Exists("NEWS.OLD") ? "NEWS.OLD" : "News.old";
    EXPECT_EQ(expired, ReadFile(archive));
  }
}

TEST_F(OverlapTest, ARunWaitingForAKeyAfterItsErrorReportHoldsUpNoOtherRun) {
  // Without heraldn.cfg the first run stops, on a terminal, and waits for a key.
  int master = -1;
  int slave = -1;
  ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
  pid_t stopped = fork();
  if (stopped == 0) {
    setsid();
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(master);
    if (chdir(board_.c_str()) != 0) _exit(127);
    execl(HERALDN_BINARY, "heraldn", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the slave open only in the child, reading the master fails once the child has ended
  // instead of blocking.
  close(slave);
  std::string shown;
  // All three waiting loops count from this moment: they give up 5, 10 and 15 seconds after it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (shown.find("Press any key") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    char buffer[256];
    if (poll(&ready, 1, 50) > 0) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ASSERT_NE(std::string::npos, shown.find("Press any key")) << shown;

  WriteBoard(1);
  pid_t next = StartHeraldn();
  int status = 0;
  pid_t ended = 0;
  while (ended == 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5)) {
    ended = waitpid(next, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A run still waiting is killed and reaped so it does not outlive the test; ended stays 0 and
  // fails the check below.
  if (ended == 0) {
    kill(next, SIGKILL);
    waitpid(next, &status, 0);
  }
  EXPECT_EQ(next, ended) << "the next run waited for the stopped one";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The key is typed until the stopped run takes it: one typed before it empties the
  // keyboard buffer would be thrown away.
  int stoppedStatus = 0;
  pid_t done = 0;
  while (done == 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(10)) {
    if (write(master, "k", 1) != 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = waitpid(stopped, &stoppedStatus, WNOHANG);
  }
  if (done == 0) {
    kill(stopped, SIGKILL);
    waitpid(stopped, &stoppedStatus, 0);
  }
  EXPECT_TRUE(WIFEXITED(stoppedStatus) && WEXITSTATUS(stoppedStatus) == 255);
  close(master);
}

}  // namespace
}  // namespace heraldn::testing

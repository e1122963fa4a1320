// The status screen and the error report as the sysop meets them: the built heraldn
// run in a board directory with its output redirected or on a pseudo-terminal, and
// the files it leaves, compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_run.h"
#include "bulletin/bulletin_formats.h"
#include "bulletin/bulletin_writer.h"
#include "config/configuration.h"
#include "config/settings_record.h"
#include "support/files/file_table.h"
#include "support/report/code_page.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"
#include "tests/board_fixture.h"

namespace heraldn::testing {
namespace {

using namespace std::string_literals;
using Files = std::vector<std::string>;

constexpr std::string_view kEsc = "\x1b";
const std::string kClear = "\x1b[2J\x1b[H";
const std::string kLightCyan = "\x1b[1;36m";
const std::string kBrightWhite = "\x1b[1;37m";
const std::string kReset = "\x1b[0m";

const std::string kBoard = CrLfLines({
    "SYSOP=Night Owl",
    "BBSNAME=The Lighthouse BBS",
    "PATHTOFILE=bulletin",
    "ANSEXT=ANS",
    "ASCIIEXT=ASC",
    "TEXTEXT=TXT",
    "RUNATMIDNIGHT=NO",
    "SEPARATOR=***",
});

// The status screen of a run without news.txt, as redirected output.
std::string StatusScreen(const std::string& running, bool maintenance,
                         const std::string& creating) {
  // With maintenance on, the empty line after it ends the "Running file maint  " line.
  return CrLfLines(
      {"Heraldane - News Generator", running, "",
       maintenance ? "Midnight file maintenance is ON" : "Midnight file maintenance is OFF",
       maintenance ? "Running file maint  " : "", creating, "", "Reading in News.txt", "",
       "There is not any news to post!"});
}

const std::regex kReport(
    "\r\n([^\r\n]+) in module HERALDN  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");

// The message of an error report that is the whole output, or "" when it is not one.
std::string ReportMessage(const std::string& output) {
  std::smatch match;
  return std::regex_match(output, match, kReport) ? match[1].str() : "";
}

class StatusScreenTest : public BoardFixture {};

TEST_F(StatusScreenTest, MaintenanceOffAllBulletins) {
  WriteFile("heraldn.cfg", kBoard);
  RunResult run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(StatusScreen("Running on The Lighthouse BBS thanks to Night Owl", false,
                         "Creating BULLETIN(.ANS)(.ASC)(.TXT)"),
            run.output);
  EXPECT_EQ(Files{"heraldn.cfg"}, ListFiles());
  EXPECT_EQ(kBoard, ReadFile("heraldn.cfg"));
}

TEST_F(StatusScreenTest, StatusLineCases) {
  struct ScreenCase {
    std::vector<std::string> configuration;
    std::string running;
    bool maintenance;
    std::string creating;
  };
  const ScreenCase cases[] = {
      // Without news.txt the maintenance has nothing to do and adds nothing.
      {{"SYSOP=Owl", "BBSNAME=Dock", "RUNATMIDNIGHT=YES", "PATHTOFILE=bbs\\news", "ANSEXT=ANS"},
       "Running on Dock thanks to Owl",
       true,
       "Creating BBS\\NEWS(.ANS)"},
      {{"RUNATMIDNIGHT=yes"}, "Running on  thanks to ", true, "Creating "},
      {{"RUNATMIDNIGHT=Y"}, "Running on  thanks to ", false, "Creating "},
      {{}, "Running on  thanks to ", false, "Creating "},
      {{"PATHTOFILE=  news  "}, "Running on  thanks to ", false, "Creating NEWS"},
      {{"PATHTOFILE=news", "ANSEXT=AN"}, "Running on  thanks to ", false, "Creating NEWS(.AN )"},
      {{"PATHTOFILE=bull", "ASCIIEXT=A", "TEXTEXT=TXT"},
       "Running on  thanks to ",
       false,
       "Creating BULL(.A  )(.TXT)"},
      {{"PATHTOFILE=news", "TEXTEXT=text"}, "Running on  thanks to ", false, "Creating NEWS(.TEX)"},
      {{"SYSOP=  Night  Owl  ", "BBSNAME=Caf\x82 \xCD\xCD"},
       "Running on Caf\x82 \xCD\xCD thanks to Night  Owl",
       false,
       "Creating "},
      // Rule 1 on a redirected line: no wrap at the right edge.
      {{"SYSOP=" + std::string(45, 's'), "BBSNAME=" + std::string(45, 'b')},
       "Running on " + std::string(45, 'b') + " thanks to " + std::string(45, 's'),
       false,
       "Creating "},
      {{"PATHTOFILE=" + std::string(80, 'p'), "ANSEXT=ANS", "ASCIIEXT=ASC", "TEXTEXT=TXT"},
       "Running on  thanks to ",
       false,
       "Creating " + std::string(80, 'P') + "(.ANS)(.ASC)(.TXT)"},
  };
  for (const ScreenCase& c : cases) {
    WriteFile("heraldn.cfg", CrLfLines(c.configuration));
    RunResult run = RunHeraldn();
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ(StatusScreen(c.running, c.maintenance, c.creating), run.output)
        << ::testing::PrintToString(c.configuration);
    EXPECT_EQ(Files{"heraldn.cfg"}, ListFiles());
  }
}

TEST_F(StatusScreenTest, WorkFilesLeftByAnEarlierRunAreRemoved) {
  WriteFile("heraldn.cfg", kBoard);
  WriteFile("NEWS.DAT", std::string(3274, 'x'));
  WriteFile("Heraldn.Dat", std::string(1000, 'x'));
  RunResult run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(Files{"heraldn.cfg"}, ListFiles());
}

TEST_F(StatusScreenTest, MissingConfigurationStopsBeforeTheScreen) {
  WriteFile("heraldn.dat", "left by a stopped run");
  RunResult run = RunHeraldn();
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ("File not found", ReportMessage(run.output)) << ::testing::PrintToString(run.output);
  EXPECT_EQ(Files{}, ListFiles());
}

TEST_F(StatusScreenTest, BadConfigurationsEndInTheReport) {
  struct BadCase {
    std::string configuration;
    std::string message;
  };
  const BadCase cases[] = {
      {"SYSOP=" + std::string(40000, 'x') + "\r\n", "Illegal function call"},
      {"BGROUND=40000\r\n", "Overflow"},
      {"BOXTYPE=1E10\r\n", "Overflow"},
  };
  for (const BadCase& c : cases) {
    WriteFile("heraldn.cfg", c.configuration);
    RunResult run = RunHeraldn();
    EXPECT_EQ(255, run.exitStatus);
    EXPECT_EQ(c.message, ReportMessage(run.output)) << ::testing::PrintToString(run.output);
    // The stop came before heraldn.dat was written.
    EXPECT_EQ((Files{"heraldn.cfg"}), ListFiles());
  }
}

TEST_F(StatusScreenTest, AnOverflowOnAnOverriddenLineDoesNotStopTheRun) {
  WriteFile("heraldn.cfg", CrLfLines({"BGROUND=99999", "BOXTYPE=1E9", "BGROUND=3", "BOXTYPE=2"}));
  RunResult run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(StatusScreen("Running on  thanks to ", false, "Creating "), run.output);
}

TEST_F(StatusScreenTest, ADirectoryNamedHeraldnCfg) {
  ASSERT_EQ(0, mkdir(PathOf("HERALDN.CFG").c_str(), 0755));
  RunResult run = RunHeraldn();
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ("Path/File access error", ReportMessage(run.output))
      << ::testing::PrintToString(run.output);
}

TEST_F(StatusScreenTest, BinaryAndHugeConfigurationsNeverCrash) {
  std::mt19937 random(11);
  std::vector<std::string> inputs;
  for (int round = 0; round < 8; ++round) {
    std::string bytes;
    std::size_t size = 1 + random() % 20000;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(random() % 256);
    inputs.push_back(bytes);
  }
  std::string huge;
  for (int line = 0; line < 100000; ++line) huge += "SYSOP=Owl " + std::to_string(line) + "\r\n";
  inputs.push_back(huge);
  inputs.push_back(std::string(3 << 20, '\0'));
  inputs.push_back(std::string(70000, '\n'));
  for (const std::string& bytes : inputs) {
    WriteFile("heraldn.cfg", bytes);
    RunResult run = RunHeraldn();
    ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 255) << run.exitStatus;
    if (run.exitStatus == 255) {
      EXPECT_NE("",
                ReportMessage(run.output.substr(run.output.rfind("\r\n", run.output.size() - 3))))
          << ::testing::PrintToString(run.output.substr(0, 300));
    } else {
      EXPECT_EQ(0u, run.output.find("Heraldane - News Generator\r\nRunning on "));
    }
  }
}

TEST_F(StatusScreenTest, AClosedOutputPipeDoesNotStopTheRun) {
  WriteFile("heraldn.cfg", kBoard);
  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  close(pipeEnds[0]);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(board_.c_str()) != 0) _exit(127);
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    execl(HERALDN_BINARY, "heraldn", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(Files{"heraldn.cfg"}, ListFiles());
}

// The in-process status screen, for settings a heraldn.cfg cannot produce.
class ImportStageTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    StartConsoleForTest([this](std::string_view bytes) { output_.append(bytes); }, false);
  }
  void TearDown() override {
    StartConsoleForTest([](std::string_view) {}, false);
    BoardFixture::TearDown();
  }
  std::string output_;
};

// Another program removes heraldn.dat between the stages: each later stage says so,
// and none takes the zeros for settings of heraldn.cfg.
TEST_F(ImportStageTest, ASettingsFileRemovedDuringTheRunIsNamedAsSuch) {
  WriteFile("heraldn.cfg", kBoard);
  LoadConfiguration();
  const std::vector<std::pair<const char*, std::function<void()>>> stages = {
      {"import", [] { ImportNewsSource(); }},
      {"ANSI bulletin", [] { WriteBulletinStage(BulletinStages()[0], nullptr); }},
      {"ASCII bulletin", [] { WriteBulletinStage(BulletinStages()[1], nullptr); }},
  };
  for (const auto& [name, stage] : stages) {
    SCOPED_TRACE(name);
    unlink(PathOf("heraldn.dat").c_str());
    try {
      stage();
      ADD_FAILURE() << "no stop";
    } catch (const RunError& error) {
      EXPECT_EQ(
          "heraldn.dat: heraldn.dat changed during the run: another program removed it, so the "
          "settings read from heraldn.cfg are lost; run heraldn again",
          FindingText(ErrorFinding(error)));
    }
    CloseAllFilesAfterError();
  }
  EXPECT_EQ("", output_) << "the screen is not drawn with zeros";
}

TEST_F(ImportStageTest, StoredBlanksAreTrimmedOnTheScreenButKeptInExtensions) {
  SettingsRecord settings;
  std::memset(&settings, 0, sizeof settings);
  settings.sysopName.Store("  Owl ");
  settings.bbsName.Store(" Dock");
  settings.outputPath.Store("  \\bbs\\news  ");
  settings.ansiExtension.Store(" A");
  settings.asciiExtension.Store("   ");
  settings.textExtension.Store("T");
  settings.midnightMaintenance.Set(1);  // only -1 switches the maintenance on
  settings.separator.Store("***");
  WriteSettings(settings);
  ImportNewsSource();
  FlushConsole();
  EXPECT_EQ(
      StatusScreen("Running on Dock thanks to Owl", false, "Creating \\bbs\\news(. A )(.T  )"),
      output_);
  EXPECT_EQ(1, AvailableFileNumber());
}

TEST_F(ImportStageTest, RemoveWorkFilesDeletesBothWhateverTheirCase) {
  WriteFile("News.DAT", "x");
  WriteFile("HERALDN.dat", "x");
  WriteFile("news.txt", "x");
  RemoveWorkFiles();
  EXPECT_EQ(Files{"news.txt"}, ListFiles());
  RemoveWorkFiles();  // nothing left to delete: no error
  EXPECT_EQ("", output_);
}

// A run of the built heraldn on a pseudo-terminal; keys are typed once the run
// waits for one, until it ends.
struct TerminalRun {
  int exitStatus = -1;
  std::string output;
  bool echoWasOff = false;
  bool restored = false;  // echo, line editing and signals back on after the run
  // With SIGTSTP: stopped with them back on, and off again once continued.
  bool restoredWhileStopped = false;
  bool keysAgainAfterContinue = false;
};

constexpr tcflag_t kCooked = ICANON | ECHO | ISIG;

// A stop at the key wait, as a shell's job control makes it: the run must stop with
// the terminal cooked, and wait for its key again once continued.
// Whether the process is stopped, as /proc tells.
bool IsStopped(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(in, line);
  std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
}

// A stop at the key wait, as a shell's job control makes it: the run must stop with
// the terminal cooked, and wait for its key again once continued.
void StopAndContinue(pid_t program, int slave, TerminalRun& run) {
  kill(program, SIGTSTP);
  termios now;
  for (int i = 0; i < 100 && !IsStopped(program); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!IsStopped(program)) return;
  run.restoredWhileStopped = tcgetattr(slave, &now) == 0 && (now.c_lflag & kCooked) == kCooked;
  kill(program, SIGCONT);
  for (int i = 0; i < 100 && !run.keysAgainAfterContinue; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.keysAgainAfterContinue = tcgetattr(slave, &now) == 0 && (now.c_lflag & kCooked) == 0;
  }
}

// key is typed once the run waits for one; with a signal, the signal is sent then
// instead.
TerminalRun RunOnTerminal(const std::string& board, const std::vector<std::string>& environment,
                          bool stdinFromTerminal, const std::string& key,
                          const std::string& outputFile = "", int signal = 0,
                          const std::vector<std::string>& arguments = {}) {
  TerminalRun run;
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= kCooked;  // a cooked terminal without output translation
  settings.c_cc[VMIN] = 1;
  winsize size{25, 80, 0, 0};
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &settings, &size) != 0) return run;
  int handOver[2];    // the program's pid, from the child to here
  int foreground[2];  // the program may start: its group has the terminal
  if (pipe(handOver) != 0 || pipe(foreground) != 0) return run;
  pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    close(master);
    // The child plays the shell: heraldn runs as the terminal's foreground job in a
    // group of its own, so that a stop signal can stop it as job control would.
    pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      char go;
      if (read(foreground[0], &go, 1) != 1) _exit(127);
      const rlimit noCore{0, 0};  // a SIGQUIT leaves no core in the board
      setrlimit(RLIMIT_CORE, &noCore);
      dup2(
          outputFile.empty() ? slave : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
          STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      dup2(stdinFromTerminal ? slave : open("/dev/null", O_RDONLY), STDIN_FILENO);
      close(slave);
      if (chdir(board.c_str()) != 0) _exit(127);
      clearenv();
      for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> argv = {const_cast<char*>("heraldn")};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(HERALDN_BINARY, argv.data());
      _exit(127);
    }
    setpgid(program, program);
    tcsetpgrp(slave, program);
    if (write(foreground[1], "g", 1) != 1 ||
        write(handOver[1], &program, sizeof program) != sizeof program) {
      _exit(127);
    }
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  pid_t program = -1;
  if (read(handOver[0], &program, sizeof program) != sizeof program) program = child;
  for (int fd : {handOver[0], handOver[1], foreground[0], foreground[1]}) close(fd);
  // The slave stays open here, so its settings can be read after the run.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    int got = poll(&ready, 1, ended ? 0 : 50);
    if (got > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (ended) break;  // all of its output read
    if ((!key.empty() || signal != 0) && run.output.find("Press any key") != std::string::npos) {
      // Typed only while the run has echo and line editing off: a key typed before
      // would be echoed, or thrown away when the run empties the keyboard buffer.
      termios now;
      if (tcgetattr(slave, &now) == 0 && !(now.c_lflag & (ECHO | ICANON))) {
        if (!run.echoWasOff) {
          if (signal == SIGTSTP) {
            StopAndContinue(program, slave, run);
            if (write(master, key.data(), key.size()) < 0) break;
          } else if (signal != 0) {
            kill(program, signal);
          } else if (write(master, key.data(), key.size()) < 0) {
            break;
          }
        }
        run.echoWasOff = true;
      }
    }
    if (waitpid(child, &status, WNOHANG) == child) ended = true;
    if (!ended && std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ended = true;
    }
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (run.exitStatus != 0 && !WIFEXITED(status)) kill(program, SIGKILL);
  termios after;
  run.restored = tcgetattr(slave, &after) == 0 && (after.c_lflag & kCooked) == kCooked;
  close(slave);
  close(master);
  return run;
}

// The line on standard error of a run without heraldn.cfg in the fixture's board.
std::string NotFoundLine(const std::string& board) {
  return "heraldn: heraldn.cfg: not found in " + board + "; run heraldn in the board's directory\n";
}

TEST_F(StatusScreenTest, OnATerminalTheScreenIsDrawnInColour) {
  WriteFile("heraldn.cfg", CrLfLines({"SYSOP=Owl", "BBSNAME=Caf\x82 \xCD", "PATHTOFILE=news",
                                      "ANSEXT=ANS", "RUNATMIDNIGHT=YES"}));
  std::string body = kClear + kLightCyan + "\x1b[1;25HHeraldane - News Generator\r\n" +
                     kBrightWhite +
                     "\x1b[3;1HRunning on Caf%s %s thanks to Owl\r\n\r\n"
                     "Midnight file maintenance is ON\r\nRunning file maint  \r\n"
                     "Creating NEWS(.ANS)\r\n\r\nReading in News.txt\r\n\r\n"
                     "There is not any news to post!\r\n" +
                     kReset;
  auto with = [&](const std::string& e, const std::string& line) {
    std::string text = body;
    text.replace(text.find("%s"), 2, e);
    text.replace(text.find("%s"), 2, line);
    return text;
  };
  TerminalRun utf8 = RunOnTerminal(board_, {"LC_ALL=C.UTF-8"}, true, "");
  EXPECT_EQ(0, utf8.exitStatus);
  EXPECT_EQ(with("é", "═"), utf8.output);
  TerminalRun plain = RunOnTerminal(board_, {"LC_ALL=C", "LC_CTYPE=C.UTF-8"}, true, "");
  EXPECT_EQ(with("\x82", "\xCD"), plain.output) << "LC_ALL decides the codeset of LC_CTYPE";
  TerminalRun ctype = RunOnTerminal(board_, {"LANG=C", "LC_CTYPE=C.UTF-8"}, true, "");
  EXPECT_EQ(with("é", "═"), ctype.output);
  EXPECT_EQ(Files{"heraldn.cfg"}, ListFiles());
}

TEST_F(StatusScreenTest, OnATerminalTheReportWaitsForOneKeyWithoutEcho) {
  // Ctrl-C is a key like any other here.
  for (const char* key : {"k", "\x03"}) {
    TerminalRun run = RunOnTerminal(board_, {"LC_ALL=C"}, true, key);
    EXPECT_EQ(255, run.exitStatus) << ::testing::PrintToString(key);
    EXPECT_TRUE(run.echoWasOff);
    EXPECT_TRUE(run.restored);
    // The error's line stands between the report and the wait for a key.
    EXPECT_EQ("\r\nFile not found in module HERALDN  at address XXXX:XXXX\r\n" +
                  NotFoundLine(board_) + "\r\nPress any key to return to system\r\n" + kReset,
              MaskAddress(run.output));
  }
}

TEST_F(StatusScreenTest, ASignalDuringTheKeyWaitGivesTheTerminalBackItsSettings) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TerminalRun run = RunOnTerminal(board_, {"LC_ALL=C"}, true, "", "", signal);
    EXPECT_TRUE(run.echoWasOff) << signal;
    EXPECT_EQ(128 + signal, run.exitStatus);
    EXPECT_TRUE(run.restored) << signal;
  }
  TerminalRun stopped = RunOnTerminal(board_, {"LC_ALL=C"}, true, "k", "", SIGTSTP);
  EXPECT_TRUE(stopped.restoredWhileStopped);
  EXPECT_TRUE(stopped.keysAgainAfterContinue);
  EXPECT_EQ(255, stopped.exitStatus) << "the key typed after continuing ends the wait";
  EXPECT_TRUE(stopped.restored);
}

// Through the pager the preview is the bulletin a pipe receives, without clearing
// between the items and, on a UTF-8 terminal, with code page 437 as its characters.
TEST_F(StatusScreenTest, OnATerminalThePreviewShowsTheBulletinThroughThePager) {
  WriteFile("heraldn.cfg", CrLfLines({"PATHTOFILE=NEWS", "ANSEXT=ANS", "USECLEAR=YES", "BOXTYPE=4",
                                      "SEPARATOR=***"}));
  WriteFile("news.txt",
            CrLfLines({"d", "31 Dec 2078", "Caf\x82", "***", "e", "31 Dec 2078", "Two", "***"}));
  const std::string piped = board_ + ".preview";
  ASSERT_EQ(0, RunOnTerminal(board_, {"LC_ALL=C"}, true, "", piped, 0, {"--preview"}).exitStatus);
  std::ifstream in(piped, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string bulletin = read.str();
  unlink(piped.c_str());
  ASSERT_NE(std::string::npos, bulletin.find("\x1b[2J"));
  ASSERT_NE(std::string::npos, bulletin.find("Caf\x82"));
  for (bool utf8 : {true, false}) {
    std::string shown;
    for (std::size_t at = 0; at < bulletin.size(); ++at) {
      const auto byte = static_cast<unsigned char>(bulletin[at]);
      if (bulletin.compare(at, 4, "\x1b[2J") == 0) {
        at += 3;
      } else if (utf8 && byte >= 128) {
        shown += Cp437ToUtf8(byte);
      } else {
        shown += bulletin[at];
      }
    }
    TerminalRun run = RunOnTerminal(board_, {utf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C", "PAGER=cat"},
                                    true, "", "", 0, {"--preview"});
    EXPECT_EQ(0, run.exitStatus) << utf8;
    EXPECT_EQ(shown, run.output) << utf8;
  }
  EXPECT_EQ((Files{"heraldn.cfg", "news.txt"}), ListFiles());
}

// The pager may take the sysop's time: the board is let go before it starts, so a
// run need not wait for it, and it still gets the whole bulletin.
TEST_F(StatusScreenTest, ThePreviewsPagerRunsWithTheBoardLetGo) {
  WriteFile("heraldn.cfg", CrLfLines({"PATHTOFILE=NEWS", "ANSEXT=ANS", "SEPARATOR=***"}));
  std::string news;
  for (int item = 1; item <= 300; ++item) {
    news += CrLfLines({"d", "31 Dec 2078", "Item " + std::to_string(item), "***"});
  }
  WriteFile("news.txt", news);
  TerminalRun run = RunOnTerminal(
      board_,
      {"LC_ALL=C", "PAGER=if flock -n . true; then echo let go; else echo held; fi; grep -c Item"},
      true, "", "", 0, {"--preview"});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("let go\n300\n", run.output);
}

TEST_F(StatusScreenTest, WithoutAKeyboardOrAScreenTheReportDoesNotWait) {
  TerminalRun run = RunOnTerminal(board_, {"LC_ALL=C"}, false, "");
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ("\r\nFile not found in module HERALDN  at address XXXX:XXXX\r\n" +
                NotFoundLine(board_) + kReset,
            MaskAddress(run.output));

  std::string outputFile = board_ + ".report";
  run = RunOnTerminal(board_, {"LC_ALL=C"}, true, "", outputFile);
  std::ifstream in(outputFile, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string output = read.str();
  unlink(outputFile.c_str());
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ(NotFoundLine(board_), run.output);
  EXPECT_EQ("\r\nFile not found in module HERALDN  at address XXXX:XXXX\r\n", MaskAddress(output));
}

}  // namespace
}  // namespace heraldn::testing

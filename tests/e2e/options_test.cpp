// The command line: GNU options, the check that changes nothing, the preview, the
// directory option and the wait for another run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/board_fixture.h"
#include "tests/e2e/expiry_board.h"

namespace heraldn::testing {
namespace {

using Files = std::vector<std::string>;

// The markup {ab} names no colour and draws a warning, so a board with this item gives --quiet
// something to leave out.
const NewsItem kKept{"Posted today", "31 Dec 2078", "Kept", {"Stays", "{ab}"}};
// Long expired, so a run that wrongly went ahead would move it and change the board.
const NewsItem kGone{"Posted long ago", "1 Jan 1990", "Gone", {"Moves"}};

class OptionsTest : public BoardFixture {
 protected:
  void LayBoard() {
    WriteFile("heraldn.cfg", BoardConfiguration() + "BOXCOLOUR=3\r\n");
    WriteFile("news.txt", ItemsText({kKept, kGone}));
  }
  // Every entry of the board with its bytes and modification time.
  std::map<std::string, std::string> Snapshot() const {
    // Keyed by name, so a file added or deleted shows as well as one altered. The time includes
    // nanoseconds, so even a file rewritten with the same bytes is noticed.
    std::map<std::string, std::string> entries;
    for (const std::string& name : ListFiles()) {
      struct stat info;
      lstat(PathOf(name).c_str(), &info);
      entries[name] = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) +
                      "." + std::to_string(info.st_mtim.tv_nsec) + " " + ReadFile(name);
    }
    return entries;
  }
};

TEST_F(OptionsTest, UsageErrorsComplainInOneLineAndRunNothing) {
  LayBoard();
  const auto before = Snapshot();
  // The shortened --chec is still reported as --check, its full name. In "-w -1" the second word
  // is taken as the number of seconds and not as another option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-x"}, "heraldn: invalid option -- 'x'"},
      {{"--bogus"}, "heraldn: unrecognized option '--bogus'"},
      {{"--wait"}, "heraldn: option '--wait' needs an argument"},
      {{"--check=yes"}, "heraldn: option '--check' doesn't allow an argument"},
      {{"-q", "--chec=yes"}, "heraldn: option '--check' doesn't allow an argument"},
      {{"-w", "soon"}, "heraldn: invalid number of seconds to wait: 'soon'"},
      {{"-w", "-1"}, "heraldn: invalid number of seconds to wait: '-1'"},
      {{"tonight"}, "heraldn: unexpected argument 'tonight'"},
      {{"--check", "--preview"}, "heraldn: --check and --preview cannot go together"},
      {{"--preview=pdf"}, "heraldn: invalid preview form 'pdf' (ansi, utf8 or html)"},
  };
  for (const auto& [arguments, complaint] : cases) {
    SCOPED_TRACE(complaint);
    RunResult run = RunHeraldn({}, arguments);
    EXPECT_EQ(2, run.exitStatus);
    EXPECT_EQ("", run.output);
    // The whole of standard error is compared, so a second complaint about the same command line
    // would fail.
    EXPECT_EQ(complaint + "\nTry 'heraldn --help'.\n", run.errors);
  }
  EXPECT_EQ(before, Snapshot());
}

TEST_F(OptionsTest, HelpAndVersion) {
  RunResult help = RunHeraldn({}, {"--help"});
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_EQ(0u, help.output.find("Usage: heraldn [OPTION]...\n"));
  for (const char* option :
       {"-n, --check", "-p, --preview", "-C, --directory=DIR", "-w, --wait=SECONDS", "-q, --quiet",
        "-h, --help", "-V, --version", "man heraldn"}) {
    EXPECT_NE(std::string::npos, help.output.find(option)) << option;
  }
  EXPECT_EQ(help.output, RunHeraldn({}, {"-h"}).output);
  RunResult version = RunHeraldn({}, {"-V"});
  EXPECT_EQ(0, version.exitStatus);
  // HERALDN_VERSION is a string literal that the preprocessor supplies, joined here with its
  // neighbours.
  EXPECT_EQ("heraldn " HERALDN_VERSION "\n", version.output);
  // This test lays no board, so both options must work in an empty directory and must leave it
  // empty.
  EXPECT_EQ(Files{}, ListFiles()) << "neither looks at the board";
}

TEST_F(OptionsTest, DirectoriesAreEnteredEachFromTheOneBefore) {
  ASSERT_EQ(0, mkdir(PathOf("srv").c_str(), 0755));
  ASSERT_EQ(0, mkdir(PathOf("srv/board").c_str(), 0755));
  WriteFile("srv/board/heraldn.cfg", BoardConfiguration());
  WriteFile("srv/board/news.txt", ItemText(kKept));
  // The second directory is given relative to the first: "board" exists only inside srv, so the
  // run succeeds only if the options are applied in turn.
  RunResult run = RunHeraldn(RunEnvironment(""), {"-C", "srv", "--directory=board"});
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_TRUE(Exists("srv/board/NEWS.ANS"));
  // The directory the run started in holds nothing new, so the bulletin went to the inner board
  // alone.
  EXPECT_EQ((Files{"srv"}), ListFiles());

  RunResult missing = RunHeraldn({}, {"-C", "srv", "-C", "nowhere"});
  EXPECT_EQ(2, missing.exitStatus);
  EXPECT_EQ("heraldn: cannot enter \"nowhere\": No such file or directory\n", missing.errors);
}

TEST_F(OptionsTest, QuietLeavesOutWarningsAndNotes) {
  LayBoard();
  RunResult run = RunHeraldn(RunEnvironment(""), {"--quiet"});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("", run.errors);
  // The progress lines on standard output stay; only warnings and notes are silenced.
  EXPECT_NE(std::string::npos, run.output.find("Now creating NEWS.ANS DONE"));
}

TEST_F(OptionsTest, AWaitThatRunsOutChangesNothing) {
  LayBoard();
  const auto before = Snapshot();
  // The lock is taken on the board directory itself, as another run would hold it. O_CLOEXEC keeps
  // the descriptor out of the heraldn processes started below, which must open the directory for
  // themselves and find it locked.
  int held = open(board_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  // The check and the preview are tried too: although they change nothing, they also wait for the
  // board. The three spellings of the option must mean the same.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-w", "0"}, {"--check", "--wait=0"}, {"-p", "-w0"}}) {
    RunResult run = RunHeraldn(RunEnvironment(""), arguments);
    // A status of its own, apart from the 1 for errors on the board and the 2 for a wrong command
    // line, so that a caller can tell a busy board from a broken one.
    EXPECT_EQ(75, run.exitStatus) << arguments[0];
    EXPECT_EQ("", run.output);
    EXPECT_EQ("heraldn: another run in " + board_ +
                  " still holds the board after 0 seconds; nothing was changed (-w waits longer)\n",
              run.errors);
  }
  close(held);
  EXPECT_EQ(before, Snapshot());
}

TEST_F(OptionsTest, CheckFindsEveryErrorAndChangesNothing) {
  WriteFile("heraldn.cfg", BoardConfiguration() + CrLfLines({"BGROUND=40000", "BOXTYPE=-99999"}));
  WriteFile("news.txt", ItemsText({kKept,
                                   kGone,
                                   {"d", "31/02/1997", "First bad date", {}},
                                   {"d", "never", "Second bad date", {}},
                                   {"d", "31 Dec 2078", std::string(60, 'H'), {}}}));
  WriteFile("NEWS.ANS", "old bulletin");
  // The next real run would settle this leftover; the check may only report it, and the snapshot
  // taken below includes it.
  WriteFile("heraldn-expiry.intent", "cut short");
  const auto before = Snapshot();
  RunResult check = RunHeraldn(RunEnvironment(""), {"--check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_EQ("", check.errors);
  EXPECT_EQ(
      "heraldn.cfg:7: error: BGROUND \"40000\" lies outside the 16-bit numbers -32768 to 32767\n"
      "heraldn.cfg:8: error: BOXTYPE \"-99999\" lies outside the 16-bit numbers -32768 to 32767\n"
      "news.txt:13: error: item 3: expiry text \"31/02/1997\" is not a date: there is no month "
      "31 (dates are read month/day/year here, from the locale's date format)\n"
      "news.txt:17: error: item 4: expiry text \"never\" is not a date\n"
      "news.txt:20: error: item 5: the headline and date line are 61 characters together; with "
      "the four blanks the header is 65 and the box holds 54\n"
      "news.txt:5: warning: item 1: the colour markup \"{ab}\" names no colour (only {10} to {15} "
      "and {**} do), so it resets the colour\n"
      "A leftover of an interrupted maintenance (heraldn-expiry.intent) is there; the next run "
      "settles it before anything else.\n"
      "Dates are read month/day/year, from LC_ALL=C.\n"
      "news.txt holds 5 items; the maintenance moves 1 of them to News.old:\n"
      "  news.txt:7: item 2 \"Gone\"\n"
      "The bulletins show the 4 items that stay.\n"
      "The run writes NEWS.ANS.\n"
      "Found 5 errors and 1 warning.\n",
      check.output.substr(check.output.find("heraldn.cfg:7")));
  EXPECT_EQ(before, Snapshot()) << "bytes and times as they were";
  RunResult quiet = RunHeraldn(RunEnvironment(""), {"-n", "-q"});
  // Quiet drops the warnings from the check but must keep the errors, which are what the check is
  // for.
  EXPECT_EQ(std::string::npos, quiet.output.find("warning:"));
  EXPECT_NE(std::string::npos, quiet.output.find("error:"));
}

TEST_F(OptionsTest, CheckCountsOneItemThatStaysInTheSingular) {
  WriteFile("heraldn.cfg", BoardConfiguration());
  // Of the two items one moves and one stays, so the wording for a single item is needed.
  WriteFile("news.txt", ItemsText({kGone, kKept}));
  RunResult check = RunHeraldn(RunEnvironment(""), {"--check"});
  EXPECT_EQ(0, check.exitStatus);
  EXPECT_NE(std::string::npos, check.output.find("\nThe bulletins show the 1 item that stays.\n"))
      << check.output;
}

// With the maintenance off an expiry text that is no date stops nothing, and the
// check warns of each, however the texts follow one another.
TEST_F(OptionsTest, CheckWarnsOfEachExpiryThatIsNoDateWithTheMaintenanceOff) {
  WriteFile("heraldn.cfg", BoardConfiguration(false));
  // Four of the seven expiry texts are no date: items 1, 2, 4 and 7. The first is reported in full
  // and the other three are counted, so equal texts, whether neighbours or apart, must not be
  // merged into one.
  WriteFile("news.txt", ItemsText({{"d", "never", "One", {}},
                                   {"d", "never", "Two", {}},
                                   {"d", "31 Dec 2078", "Three", {}},
                                   {"d", "never", "Four", {}},
                                   {"d", "31 Dec 2078", "Five", {}},
                                   {"d", "31 Dec 2078", "Six", {}},
                                   {"d", "later", "Seven", {}}}));
  RunResult check = RunHeraldn(RunEnvironment(""), {"--check"});
  EXPECT_EQ(0, check.exitStatus);
  // Only the part before the date order is compared, which is where the warnings stand.
  EXPECT_EQ(
      "news.txt:2: warning: item 1: expiry text \"never\" is not a date; with the maintenance "
      "off that stops nothing, but the item never expires\n"
      "news.txt: warning: 3 more expiry texts that are no date\n",
      check.output.substr(0, check.output.find("Dates are read")));
}

TEST_F(OptionsTest, CheckSaysWhatARunWithoutNewsWouldDo) {
  // The board is set up for two kinds of bulletin, but only NEWS.ANS exists, so the check must
  // name that file alone as one to be deleted.
  WriteFile("heraldn.cfg", BoardConfiguration() + "ASCIIEXT=ASC\r\n");
  WriteFile("NEWS.ANS", "old");
  RunResult check = RunHeraldn(RunEnvironment(""), {"--check"});
  EXPECT_EQ(0, check.exitStatus);
  EXPECT_EQ(
      "Dates are read month/day/year, from LC_ALL=C.\n"
      "news.txt is missing, so the run writes no bulletin and deletes the old ones: NEWS.ANS.\n"
      "Found 0 errors and 0 warnings.\n",
      check.output);
}

// A heraldn.cfg whose lines end in LF alone: the check gives the run's hint, and the
// names it shows keep their line feeds escaped, as the error lines do.
TEST_F(OptionsTest, CheckHintsAtLfLineEndsAndShowsNamesOnOneLine) {
  WriteFile("heraldn.cfg", "PATHTOFILE=NEWS\nANSEXT=ANS\n");
  // news.txt has proper CR LF line ends, so the trouble reported comes from heraldn.cfg alone.
  WriteFile("news.txt", CrLfLines({"d", "31 Dec 2078", "h", "***"}));
  RunResult check = RunHeraldn(RunEnvironment(""), {"--check"});
  EXPECT_EQ(1, check.exitStatus);
  // The configuration reads as one line, so PATHTOFILE gets all that follows its equals sign, line
  // feeds included, and that text becomes part of the bulletin's name. ANSEXT is found inside it
  // as "ANS" and a line feed, four characters of which three are kept. With no separator set,
  // items end at an empty line, so the "***" in news.txt does not close item 1 and 0 items are
  // counted.
  EXPECT_EQ(
      "news.txt:1: error: item 1, which starts here, runs into the end of the file before its "
      "separator line (an empty line): end the item with that line (heraldn.cfg's lines end in "
      "LF alone, so it reads as one single line; unix2dos converts it)\n"
      "heraldn.cfg:1: warning: ANSEXT stands inside the value of PATHTOFILE, so this line also "
      "sets ANSEXT to \"ANS\\x0a\"\n"
      "heraldn.cfg:1: warning: ANSEXT \"ANS\\x0a\" is 4 characters long; its field keeps the "
      "first 3\n"
      "Dates are read month/day/year, from LC_ALL=C.\n"
      "news.txt holds 0 items; the maintenance is off, so none moves.\n"
      "The run writes NEWS\\x0aANSEXT=ANS\\x0a.ANS.\n"
      "Found 1 error and 2 warnings.\n",
      check.output);
}

}  // namespace
}  // namespace heraldn::testing

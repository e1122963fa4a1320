// The lines a run writes on standard error: one error line for every kind of stop,
// naming the file, the line and the cause, and the warnings for the traps a run goes
// through without a word. Standard output keeps the report alone.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/board_fixture.h"
#include "tests/e2e/expiry_board.h"

namespace heraldn::testing {
namespace {

// The maintenance is on, which the News.old test needs: only then does the run try to move an
// expired item.
const std::string kConfiguration = CrLfLines({"SYSOP=Ann", "BBSNAME=Board", "PATHTOFILE=NEWS",
                                              "ANSEXT=ANS", "RUNATMIDNIGHT=YES", "SEPARATOR=***"});
const std::string kItem = CrLfLines({"Posted today", "31 Dec 2078", "Hello", "Body", "***"});

// A news.txt of count items of four lines each.
std::string ManyItems(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "d\r\n31 Dec 2078\r\nh\r\n***\r\n";
  return text;
}

// Text after the last line feed is dropped, so an error line that lacks its line end is not
// counted and the check for exactly one line fails.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Both table tests work alike: renew the board, lay the case's files with Lay, run the program,
// then compare standard output and standard error apart from each other.
class DiagnosticsTest : public BoardFixture {
 protected:
  // An empty text means that the file is not written at all, so a case cannot lay an empty file
  // this way.
  void Lay(const std::string& configuration, const std::string& news) {
    if (!configuration.empty()) WriteFile("heraldn.cfg", configuration);
    if (!news.empty()) WriteFile("news.txt", news);
  }
};

// The report is looked for on standard output; place, words and absent describe the one error line
// on standard error.
struct ErrorCase {
  const char* name;
  std::string configuration;  // "" for none
  std::string news;           // "" for none
  std::string report;         // the report's message on standard output
  std::string place;          // "FILE:LINE" or "FILE" the error line begins with
  // Parts that must each occur somewhere in the line, in no set order, so the full wording stays
  // free.
  std::vector<std::string> words;
  std::vector<std::string> absent = {};  // words the line must not hold
};

TEST_F(DiagnosticsTest, EveryErrorStopWritesOneLineNamingItsCause) {
  const std::string lfOnlyConfiguration = "PATHTOFILE=NEWS\nANSEXT=ANS\nBGROUND=40000\n";
  // The third line is the long one: 40000 characters against a limit of 32767.
  const std::string longLine = "d\r\n31 Dec 2078\r\n" + std::string(40000, 'x') + "\r\n***\r\n";
  // Some numbers follow from the texts. "31/02/1997" is read as month/day/year, hence month 31. A
  // date line of 20 characters and a headline of 40 make 60, and the header that joins them is 64.
  // SEPARATOR=end is taken as "END", so the "end" in the news never matches and the item runs past
  // the end of the file.
  const std::vector<ErrorCase> cases = {
      {"no configuration", "", kItem, "File not found", "heraldn.cfg", {"not found in /tmp/"}},
      {"no date",
       kConfiguration,
       kItem + CrLfLines({"d", "31/02/1997", "h", "***"}),
       "Illegal function call",
       "news.txt:7",
       {"item 2", "\"31/02/1997\"", "there is no month 31", "month/day/year"}},
      {"a day the month lacks",
       kConfiguration,
       kItem + CrLfLines({"d", "31 Feb 2027", "h", "***"}),
       "Illegal function call",
       "news.txt:7",
       {"item 2", "\"31 Feb 2027\"", "February has no day 31"},
       {"month/day/year"}},
      {"header too wide",
       kConfiguration,
       CrLfLines({"Posted on the 1st of", "31 Dec 2078", std::string(40, 'H'), "***"}),
       "Illegal function call",
       "news.txt:1",
       {"item 1", "are 60 characters", "header is 64"}},
      {"empty line at the end",
       kConfiguration,
       kItem + "\r\n",
       "Input past end of file",
       "news.txt:6",
       {"item 2", "empty line after the last separator"}},
      {"separator in lower case",
       CrLfLines({"PATHTOFILE=NEWS", "SEPARATOR=end"}),
       CrLfLines({"d", "31 Dec 2078", "h", "body", "end"}),
       "Input past end of file",
       "news.txt:1",
       {"item 1", "\"END\"", "line 5 \"end\""}},
      {"LF line ends in news.txt",
       kConfiguration,
       "d\n31 Dec 2078\nh\n***\n",
       "Input past end of file",
       "news.txt:1",
       {"LF alone", "unix2dos"}},
      {"LF line ends in heraldn.cfg",
       lfOnlyConfiguration,
       kItem,
       "Overflow",
       "heraldn.cfg:1",
       {"BGROUND", "16-bit", "LF alone", "unix2dos"}},
      {"line too long",
       kConfiguration,
       longLine,
       "Illegal function call",
       "news.txt:3",
       {"longer than 32767"}},
      {"drive letter",
       CrLfLines({"PATHTOFILE=C:\\BBS\\NEWS", "ANSEXT=ANS", "SEPARATOR=***"}),
       kItem,
       "Device unavailable",
       "heraldn.cfg:1",
       {"PATHTOFILE \"C:\\BBS\\NEWS\"", "drive"}},
      {"missing directory",
       CrLfLines({"ANSEXT=ANS", "PATHTOFILE=gone\\NEWS", "SEPARATOR=***"}),
       kItem,
       "Path not found",
       "heraldn.cfg:2",
       {"PATHTOFILE \"GONE\\NEWS\"", "does not exist"}},
      {"a board file",
       CrLfLines({"PATHTOFILE=news", "ANSEXT=txt", "SEPARATOR=***"}),
       kItem,
       "Bad file name",
       "heraldn.cfg:1",
       {"\"NEWS.TXT\"", "news.txt"}},
      {"a star",
       CrLfLines({"PATHTOFILE=NEWS", "ANSEXT=A*S", "SEPARATOR=***"}),
       kItem,
       "Bad file name",
       "heraldn.cfg:2",
       {"ANSEXT \"A*S\"", "\"*\""}},
      {"BGROUND",
       CrLfLines({"BGROUND=99999"}),
       "",
       "Overflow",
       "heraldn.cfg:1",
       {"BGROUND \"99999\"", "16-bit"}},
      {"BOXTYPE",
       CrLfLines({";", "BOXTYPE=-40000"}),
       "",
       "Overflow",
       "heraldn.cfg:2",
       {"BOXTYPE \"-40000\""}},
      {"too many items",
       kConfiguration,
       ManyItems(32768),
       "Bad record number",
       "news.txt:131069",
       {"item 32768", "32767 items"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Renewing the fixture by hand gives each case a board of its own. Lay skips empty texts, so
    // without this a heraldn.cfg or news.txt of the case before would stand in where the case
    // wants none.
    TearDown();
    SetUp();
    Lay(c.configuration, c.news);
    RunResult run = RunHeraldn({"LC_ALL=C", "TZ=UTC"});
    EXPECT_EQ(255, run.exitStatus);
    std::string report = "\r\n" + c.report + " in module HERALDN  at address XXXX:XXXX\r\n";
    // Compares only the tail, since the usual report comes before the message. The offset is taken
    // from the unmasked output, so MaskAddress has to keep the length.
    EXPECT_EQ(report, MaskAddress(run.output).substr(run.output.size() - report.size()));
    EXPECT_EQ(std::string::npos, run.output.find("heraldn:")) << "standard output stays as it was";
    std::vector<std::string> lines;
    for (const std::string& line : Lines(run.errors)) {
      // Warnings may come along with the error; they are left out here so that exactly one line
      // has to remain.
      if (line.find(": warning: ") == std::string::npos) lines.push_back(line);
    }
    // Must be an ASSERT, because the checks below read lines[0].
    ASSERT_EQ(1u, lines.size()) << run.errors;
    EXPECT_EQ(0u, lines[0].find("heraldn: " + c.place + ": ")) << lines[0];
    for (const std::string& word : c.words) {
      EXPECT_NE(std::string::npos, lines[0].find(word)) << word << " in " << lines[0];
    }
    for (const std::string& word : c.absent) {
      EXPECT_EQ(std::string::npos, lines[0].find(word)) << word << " in " << lines[0];
    }
    // The check lists the run's error among its own, with the same hints.
    RunResult check = RunHeraldn({"LC_ALL=C", "TZ=UTC"}, {"--check"});
    // "heraldn: " is 9 characters, so the search from 9 finds the ": " that ends the place; the
    // colon in "news.txt:7" is followed by a digit and does not match. "heraldn: news.txt:7: item
    // 2" thus becomes "news.txt:7: error: item 2".
    const std::string listed = c.place + ": error: " + lines[0].substr(lines[0].find(": ", 9) + 2);
    EXPECT_NE(std::string::npos, check.output.find(listed + "\n")) << check.output;
  }
}

TEST_F(DiagnosticsTest, FileSystemErrorsNameTheFileTheActionAndTheReason) {
  WriteFile("heraldn.cfg", kConfiguration);
  // The second item expired in 1990, so the maintenance has to move it to News.old.
  const std::string news = kItem + CrLfLines({"d", "1 Jan 1990", "Gone", "***"});
  WriteFile("news.txt", news);
  // A directory takes the name of the archive, so creating the file fails, for root as well.
  mkdir(PathOf("News.old").c_str(), 0755);
  // The reason in the error line is the system's own text, so the locale is fixed to keep it in
  // English.
  RunResult run = RunHeraldn({"LC_ALL=C"});
  EXPECT_EQ(255, run.exitStatus);
  const std::string report =
      "\r\nPath/File access error in module HERALDN  at address XXXX:XXXX\r\n";
  EXPECT_EQ(report, MaskAddress(run.output).substr(run.output.size() - report.size()));
  EXPECT_EQ("heraldn: News.old: cannot create it: Is a directory\n", run.errors);
  // The expired item must still be in news.txt, as it could not be archived.
  EXPECT_EQ(news, ReadFile("news.txt"));
}

// An empty line stands for no warning at all: standard error must then be empty.
struct WarningCase {
  const char* name;
  std::string configuration;
  std::string news;
  std::string line;  // the whole warning line, or its beginning ending in "..."
};

TEST_F(DiagnosticsTest, TrapsGiveWarningsAndChangeNothingElse) {
  const std::string config = CrLfLines({"PATHTOFILE=NEWS", "ANSEXT=ANS", "SEPARATOR=***"});
  std::string longItem = CrLfLines({"d", "31 Dec 2078", "h"});
  // 37 body lines are two more than the 35 a bulletin shows. The case lays this item twice: the
  // first is named, the second only counted in the closing "1 more" line.
  for (int i = 0; i < 37; ++i) longItem += "line\r\n";
  longItem += "***\r\n";
  // In the case that is UTF-8 by chance, the bytes cd bb and c4 bf are well-formed UTF-8 pairs but
  // also the box pieces ═╗ and ─┐ of code page 437, so no warning may come. The case with a key
  // given twice ends in ANSEXT=ANS, so that the bulletin keeps the extension the loop looks for.
  const std::vector<WarningCase> cases = {
      {"UTF-8", config, CrLfLines({"d", "31 Dec 2078", "Caf\xc3\xa9", "***"}),
       "heraldn: news.txt:3: warning: the file is written in UTF-8..."},
      {"code page 437 that is UTF-8 by chance", config,
       CrLfLines({"d", "31 Dec 2078", "\xcd\xbb \xc4\xbf \xe0\xa4\x80", "***"}), ""},
      {"36 body lines and more", config, longItem + longItem,
       "heraldn: news.txt:1: warning: item 1 has 37 body lines; the bulletins show its first 35\n"
       "heraldn: news.txt: warning: 1 more items with more than 35 body lines"},
      {"a date line cut", config, CrLfLines({"Posted on the 21st of", "31 Dec 2078", "h", "***"}),
       "heraldn: news.txt:1: warning: item 1: the date line is 21 characters long; only its "
       "first 20 are kept"},
      {"bytes after a Ctrl-Z", config, kItem + "\x1a" + kItem,
       "heraldn: news.txt:6: warning: a Ctrl-Z (\\x1a) here ends the news: the 45 bytes..."},
      {"a Ctrl-Z at the end is no trap", config, kItem + "\x1a\x1a", ""},
      {"empty PATHTOFILE", CrLfLines({"ANSEXT=ANS", "PATHTOFILE=", "SEPARATOR=***"}), kItem,
       "heraldn: heraldn.cfg:2: warning: PATHTOFILE is empty, so the bulletins are hidden "
       "files such as \".ANS\""},
      {"a typo", config + "BOXCOLOUR=3\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: the line \"BOXCOLOUR=3\" holds none of the 18 keys..."},
      {"sysop in lower case", config + "sysop=Owl\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: SYSOP is not written in capitals here..."},
      {"a key inside a value", CrLfLines({"ANSEXT=ANS", "PATHTOFILE=SYSOP_NEWS", "SEPARATOR=***"}),
       kItem,
       "heraldn: heraldn.cfg:2: warning: SYSOP stands inside the value of PATHTOFILE, so this "
       "line also sets SYSOP to \"NEWS\""},
      {"a blank before =", config + "SYSOP =Owl\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: the character after SYSOP is \" \", not \"=\"..."},
      {"; after blanks", config + " ;BBSNAME=Old\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: \";\" stands after blanks here..."},
      {"a value cut", config + "PAUSECODE=@PAUSE@LONG\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: PAUSECODE \"@PAUSE@LONG\" is 11 characters long; its "
       "field keeps the first 10"},
      {"a key twice", config + "ANSEXT=TXT\r\nANSEXT=ANS\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: ANSEXT is set on line 2 too; the last line wins, so "
       "this value is taken\n"
       "heraldn: heraldn.cfg: warning: 1 more keys given on several lines"},
      {"a colour that names none", config + "BOXCOLOR=07\r\n", kItem,
       "heraldn: heraldn.cfg:4: warning: BOXCOLOR \"07\" names no colour..."},
      {"markup that names no colour", config,
       CrLfLines({"d", "31 Dec 2078", "h", "plain", "{ab}text", "***"}),
       "heraldn: news.txt:5: warning: item 1: the colour markup \"{ab}\" names no colour..."},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case, so that no bulletin or news of the case before can affect the
    // warnings.
    TearDown();
    SetUp();
    Lay(c.configuration, c.news);
    RunResult run = RunHeraldn({"LC_ALL=C"});
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ(std::string::npos, run.output.find("heraldn:"));
    // Only the end of the name is checked because PATHTOFILE differs between cases; with an empty
    // one the bulletin is just ".ANS".
    EXPECT_NE(std::string::npos, run.output.find(".ANS DONE\r\n"));
    std::string expected = c.line;
    std::string errors = run.errors;
    // For a line ending in "..." only the beginning counts: the dots are cut off and the errors
    // shortened to the same length. If the errors are shorter, substr returns what there is and
    // the comparison fails.
    if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...") {
      expected.resize(expected.size() - 3);
      errors = errors.substr(0, expected.size());
    } else if (!expected.empty()) {
      // The table leaves out the last line feed. With it added, the whole of standard error must
      // match, so one warning too many fails the case; the cases of two lines already hold the
      // line feed between them.
      expected += "\n";
    }
    EXPECT_EQ(expected, errors);
    EXPECT_EQ(c.news, ReadFile("news.txt")) << "a warning changes no file";
  }
}

TEST_F(DiagnosticsTest, BoardFilesInTwoSpellingsAndANewsLinkToNothing) {
  WriteFile("heraldn.cfg", CrLfLines({"PATHTOFILE=NEWS", "ANSEXT=ANS"}));
  // Needs a file system that tells letter cases apart; elsewhere this would overwrite the file
  // written just before.
  WriteFile("HERALDN.CFG", "SYSOP=Other\r\n");
  // An old bulletin for the run to delete, so that the last check can show that it took the dead
  // link for no news.
  WriteFile("NEWS.ANS", "old bulletin");
  // The link exists but its target does not, which is how a link into an unmounted share looks.
  ASSERT_EQ(0, symlink("/nonexistent/news.txt", PathOf("news.txt").c_str()));
  RunResult run = RunHeraldn({"LC_ALL=C"});
  EXPECT_EQ(0, run.exitStatus);
  // Both warnings are compared whole and in order: the one about the configuration comes before
  // the one about the news.
  EXPECT_EQ(
      "heraldn: heraldn.cfg: warning: the directory holds \"HERALDN.CFG\", \"heraldn.cfg\", one "
      "file in different letter cases; \"heraldn.cfg\" is the one read\n"
      "heraldn: news.txt: warning: news.txt is a symbolic link to nothing (an unmounted share?); "
      "the run takes it as no news and deletes the old bulletins\n",
      run.errors);
  EXPECT_FALSE(Exists("NEWS.ANS"));
}

}  // namespace
}  // namespace heraldn::testing

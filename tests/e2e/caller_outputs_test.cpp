// The UTF-8 variant and the web page as the built program writes and shows them,
// and that a configuration without their keys changes nothing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board_fixture.h"

namespace heraldn {
namespace {

using testing::BoardFixture;
using testing::CrLfLines;
using testing::MaskAddress;

const std::string kEsc = "\x1b";
// Body rows of the expected bulletin end with a blank before CR LF; the box rows end in CR LF
// alone.
const std::string kEnd = " \r\n";
const std::string kPause = std::string(21, ' ') + "Press <ENTER> to continue ";

// Repeats a string, not a char, because "─" takes three bytes in UTF-8 and std::string(count, c)
// can only repeat one byte.
std::string Repeat(int count, const std::string& text) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

std::string Configuration(const std::vector<std::string>& extra) {
  // Some values are in lower case on purpose: "bull", "ans" and the pause code "pa" come back as
  // BULL, ANS and PA. The byte \x82 is é in code page 437, and the angle brackets make the web
  // page escape its title.
  std::vector<std::string> lines = {"SYSOP=Sysop",     "BBSNAME=Caf\x82 <Board>",
                                    "PATHTOFILE=bull", "ANSEXT=ans",
                                    "ASCIIEXT=ASC",    "TEXTEXT=TXT",
                                    "USECLEAR=YES",    "PAUSECODE=\x01pa",
                                    "BGROUND=1",       "BOXTYPE=1",
                                    "BOXCOLOR=9",      "HEADERCOLOR=14",
                                    "MAINTEXTCOLOR=7", "RUNATMIDNIGHT=NO",
                                    "SEPARATOR=***"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return CrLfLines(lines);
}

// "Caf\x82 \xDB\xB2    Posted 1 May": 23 characters; a heart code, a no-break blank
// and a raw blink in the body; a Ctrl-A pause code.
const std::string kNews = CrLfLines({"Posted 1 May", "31 Dec 2078", "Caf\x82 \xDB\xB2",
                                     "I \x03 BBS\xFF{12}red", "\x1b[5mblink", "***"});

// The variant of that item, written out by hand: heart drawn only with pictures.
std::string ExpectedVariant(bool pictures) {
  // The configured colours follow the PC palette, the escapes the ANSI order: BOXCOLOR 9 is 8 + 1,
  // bright blue, written 1;34; HEADERCOLOR 14 is 8 + 6, bright yellow, written 1;33.
  const std::string blue = kEsc + "[1;34m", yellow = kEsc + "[1;33m", grey = kEsc + "[0;37m";
  // The box is 25 wide inside: the 23 characters of the header and a blank on each side. BGROUND=1
  // becomes 41, and the byte \xFF of the body becomes the two bytes C2 A0.
  return kEsc + "[41m" + kEsc + "[2J" + kEsc + "[H " + kEnd + blue + "┌" + Repeat(25, "─") + "┐" +
         std::string(31, ' ') + "Heraldane\r\n" + "│" + yellow + " Café █▓    Posted 1 May " +
         blue + "├" + Repeat(43, "─") + "\r\n" + blue + "└" + Repeat(25, "─") + "┘\r\n" + kEnd +
         grey + "I " + (pictures ? "♥" : "\x03") + " BBS\xC2\xA0" + kEsc + "[1;31mred" + kEnd +
         grey + kEsc + "[5mblink" + kEnd + kEnd + kEsc + "[1;37m" + kPause + "\x01PA" + kEnd;
}

// Each test lays a board with Run and then compares what the program printed with the files it
// left. Preview lays nothing, so it shows the board of the Run before it.
class CallerOutputsTest : public BoardFixture {
 protected:
  // Writes both input files anew but deletes no output, so bulletins of an earlier run are still
  // there unless a test or the program removes them.
  RunResult Run(const std::vector<std::string>& extra, const std::string& news = kNews) {
    WriteFile("heraldn.cfg", Configuration(extra));
    WriteFile("news.txt", news);
    return RunHeraldn();
  }
  RunResult Preview(const std::string& form) { return RunHeraldn({}, {"--preview=" + form}); }
};

TEST_F(CallerOutputsTest, TheVariantIsTheAnsiBulletinInUtf8) {
  // The run without the new keys comes first: its screen, bulletins and file list are the
  // reference for both passes and for the last run.
  RunResult old = Run({});
  ASSERT_EQ(0, old.exitStatus);
  const std::string ansi = ReadFile("BULL.ANS");
  const std::string plain = ReadFile("BULL.ASC");
  const std::vector<std::string> oldFiles = ListFiles();

  for (bool pictures : {false, true}) {
    SCOPED_TRACE(pictures ? "UTF8GLYPHS=YES" : "no pictures");
    // The mixed case must survive into the file name, unlike that of ANSEXT, whose "ans" gives
    // BULL.ANS.
    std::vector<std::string> keys = {"UTF8EXT=Utf8Ans"};
    if (pictures) keys.push_back("UTF8GLYPHS=yes");
    RunResult run = Run(keys);
    ASSERT_EQ(0, run.exitStatus) << run.errors;
    EXPECT_EQ("", run.errors);
    EXPECT_NE(std::string::npos, run.output.find("Creating BULL(.ANS)(.Utf8Ans)(.ASC)(.TXT)\r\n"));
    EXPECT_NE(std::string::npos, run.output.find("Now creating BULL.ANS DONE\r\n"
                                                 "Now creating BULL.Utf8Ans DONE\r\n"
                                                 "Now creating BULL.ASC DONE\r\n"));
    EXPECT_EQ(ExpectedVariant(pictures), ReadFile("BULL.Utf8Ans"));
    EXPECT_EQ(ExpectedVariant(pictures), Preview("utf8").output);
    // Everything else as without the keys.
    EXPECT_EQ(ansi, ReadFile("BULL.ANS"));
    EXPECT_EQ(plain, ReadFile("BULL.ASC"));
    std::vector<std::string> files = oldFiles;
    // Relies on a listing in byte order: BULL.ANS, BULL.ASC and BULL.TXT come first, "U" sorts
    // after "T", and the lower-case names follow.
    files.insert(files.begin() + 3, "BULL.Utf8Ans");
    EXPECT_EQ(files, ListFiles());
    // The last run has no UTF8EXT, and its file list must equal oldFiles, which lacks this name.
    unlink(PathOf("BULL.Utf8Ans").c_str());
  }
  // Without the keys the run is what it always was, screen and files.
  RunResult again = Run({});
  EXPECT_EQ(old.output, again.output);
  EXPECT_EQ(oldFiles, ListFiles());
}

TEST_F(CallerOutputsTest, TheWebPageLeavesOutThePauseLineAndThePreviewKeepsIt) {
  mkdir(PathOf("www").c_str(), 0755);
  RunResult run = Run({"HTMLFILE=www/News.html"});
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_NE(std::string::npos,
            run.output.find("Now creating BULL.ANS DONE\r\nNow creating www/News.html DONE\r\n"));
  // The page has a name of its own, not an extension of BULL, so this list leaves it out.
  EXPECT_NE(std::string::npos, run.output.find("Creating BULL(.ANS)(.ASC)(.TXT)\r\n"));
  const std::string page = ReadFile("www/News.html");
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n"));
  EXPECT_NE(std::string::npos, page.find("<title>Café &lt;Board&gt;</title>"));
  EXPECT_NE(std::string::npos, page.find("Café █▓    Posted 1 May"));
  // The heart is drawn here although UTF8GLYPHS is not set; that key matters to the variant only.
  EXPECT_NE(std::string::npos, page.find("I ♥ BBS"));
  EXPECT_NE(std::string::npos, page.find("<span class=\"f7 b0 k\">blink"));
  EXPECT_EQ(std::string::npos, page.find("Press"));
  // The clear screen fills the screen with the background: red (BGROUND=1) to its 25th row.
  EXPECT_NE(std::string::npos,
            page.find("<span class=\"f7 b4\">" + std::string(80, ' ') + "</span>\n</pre>"));

  const std::string preview = Preview("html").output;
  // Two blanks follow "continue": the one that ends the prompt and the one that ends the row. The
  // pause code that stood between them is gone.
  EXPECT_NE(std::string::npos, preview.find("Press &lt;ENTER&gt; to continue  "));
  EXPECT_EQ(std::string::npos, preview.find("PA</span>")) << "no caller sees the pause code";
  // Only the part before <pre> can be equal, since the preview's body has the pause line.
  EXPECT_EQ(page.substr(0, page.find("<pre>")), preview.substr(0, preview.find("<pre>")));

  // A page whose mode the sysop set keeps it; without news.txt it goes.
  chmod(PathOf("www/News.html").c_str(), 0640);
  Run({"HTMLFILE=www/News.html"});
  struct stat info;
  ASSERT_EQ(0, stat(PathOf("www/News.html").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  // From here the files are written one by one, because Run would put news.txt back. BULL.u8 is
  // laid by hand, as no run before used that extension.
  unlink(PathOf("news.txt").c_str());
  WriteFile("heraldn.cfg", Configuration({"HTMLFILE=www/News.html", "UTF8EXT=u8"}));
  WriteFile("BULL.u8", "old");
  run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_FALSE(Exists("www/News.html"));
  EXPECT_FALSE(Exists("BULL.u8"));
}

TEST_F(CallerOutputsTest, TheCheckNamesThemAndTheirNamesAreRefusedAsABulletin) {
  WriteFile("heraldn.cfg", Configuration({"UTF8EXT=utf8", "HTMLFILE=news.html"}));
  WriteFile("news.txt", kNews);
  RunResult check = RunHeraldn({}, {"--check"});
  EXPECT_EQ(0, check.exitStatus);
  EXPECT_NE(std::string::npos,
            check.output.find("The run writes BULL.ANS, BULL.utf8, news.html, BULL.ASC and "
                              "BULL.TXT.\n"));

  const struct {
    std::string key;
    std::string message;
  } refused[] = {
      {"HTMLFILE=News.TXT",
       "heraldn: heraldn.cfg:16: HTMLFILE \"News.TXT\": the bulletin \"News.TXT\" would replace "
       "the board's own news.txt\n"},
      {"UTF8EXT=dat\r\nPATHTOFILE=heraldn",
       "heraldn: heraldn.cfg:17: warning: PATHTOFILE is set on line 3 too; the last line wins, "
       "so this value is taken\n"
       "heraldn: heraldn.cfg:17: PATHTOFILE \"HERALDN\": the bulletin \"HERALDN.dat\" would "
       "replace the board's own heraldn.dat\n"},
      {"UTF8EXT=ans",
       "heraldn: heraldn.cfg:16: UTF8EXT \"ans\": the bulletin \"BULL.ans\" would replace the "
       "run's bulletin BULL.ANS\n"},
      {"HTMLFILE=bull.asc",
       "heraldn: heraldn.cfg:16: HTMLFILE \"bull.asc\": the bulletin \"bull.asc\" would replace "
       "the run's bulletin BULL.ASC\n"},
      {"HTMLFILE=nowhere/news.html",
       "heraldn: heraldn.cfg:16: HTMLFILE \"nowhere/news.html\": the directory of the bulletin "
       "\"nowhere/news.html\" does not exist\n"},
      {"UTF8EXT=u8/ans",
       "heraldn: heraldn.cfg:16: UTF8EXT \"u8/ans\": the directory of the bulletin "
       "\"BULL.u8/ans\" does not exist\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.key);
    WriteFile("heraldn.cfg", Configuration({c.key}));
    WriteFile("news.txt", kNews);
    RunResult run = RunHeraldn({"LC_ALL=C"});
    EXPECT_EQ(255, run.exitStatus);
    EXPECT_EQ(c.message, MaskAddress(run.errors));
    // A refused run must leave the news as it was, above all where the bulletin's name is that of
    // news.txt.
    EXPECT_EQ(kNews, ReadFile("news.txt"));
  }
}

TEST_F(CallerOutputsTest, KeyTrapsInTheirLinesGiveWarnings) {
  RunResult run = Run({"UTF8EXT=utf8ans", "HTMLFILE=textext.html"});
  EXPECT_EQ(0, run.exitStatus);
  // The line of a new key is no typo; a key of the 18 inside it is a trap.
  EXPECT_EQ(
      "heraldn: heraldn.cfg:17: warning: TEXTEXT stands inside the value of HTMLFILE, so this "
      "line also sets TEXTEXT to \"HTML\"\n"
      "heraldn: heraldn.cfg:17: warning: TEXTEXT \"HTML\" is 4 characters long; its field keeps "
      "the first 3\n",
      run.errors);
}

}  // namespace
}  // namespace heraldn

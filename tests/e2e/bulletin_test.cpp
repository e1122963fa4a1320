// The bulletins as the built program leaves them on a board, with its console
// output redirected to a file.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/board_fixture.h"
#include "tests/e2e/expiry_board.h"
#include "tests/test_text.h"

namespace heraldn {
namespace {

using testing::BoardFixture;
using testing::CrLfLines;
using testing::MaskAddress;
using testing::Repeat;

// Runs the program on small boards and compares exit status, console output and files byte for
// byte with values worked out by hand. Each test lays heraldn.cfg and, where it needs one,
// news.txt, calls RunHeraldn and then reads back what is on the board. Configuration builds the
// settings and StatusScreen the console text that follows from them, so a change to one usually
// needs the same change in the other. ListFiles closes several tests, because a leftover work file
// or a bulletin too many shows only there.
const std::string kEsc = "\x1b";
// Body, blank and pause lines end in this, with a space before the line break; the rows of the
// header box end in a bare "\r\n".
const std::string kEnd = " \r\n";
const std::string kPause = std::string(21, ' ') + "Press <ENTER> to continue ";

// The extra text goes last and must bring its own line ends. It can set a key a second time, and
// the later value counts: "ASCIIEXT=\r\n" after "ASCIIEXT=ASC" leaves the run without an ASCII
// bulletin.
std::string Configuration(const std::string& pathToFile, const std::string& extra = "") {
  return CrLfLines({"SYSOP=Sysop", "BBSNAME=Test Board", "PATHTOFILE=" + pathToFile, "ANSEXT=ans",
                    "ASCIIEXT=ASC", "TEXTEXT=TXT", "USECLEAR=NO", "PAUSECODE=|PA", "BGROUND=1",
                    "BOXTYPE=1", "BOXCOLOR=9", "HEADERCOLOR=14", "MAINTEXTCOLOR=7",
                    "RUNATMIDNIGHT=NO", "SEPARATOR=***"}) +
         extra;
}

// The part of the console output that comes before any bulletin is written. The board name, the
// sysop and the maintenance being off repeat values from Configuration. The argument is the base
// name in capitals with one bracket per extension that is set, such as "BULL(.ANS)(.TXT)".
std::string StatusScreen(const std::string& creating) {
  return CrLfLines({"Heraldane - News Generator", "Running on Test Board thanks to Sysop", "",
                    "Midnight file maintenance is OFF", "", "Creating " + creating, "",
                    "Reading in News.txt", ""});
}

class BulletinRunTest : public BoardFixture {};

// The settings say "bull" and "ans" but the files must come out as BULL.ANS, so this also covers
// the change to capitals. The first item has a colour code and a blank body line, the second no
// body at all.
TEST_F(BulletinRunTest, BoardGetsAllThreeBulletins) {
  const std::string news =
      CrLfLines({"Posted 1 May", "31 Dec 2078", "Welcome", "{14}Hello{**} there", "", "***",
                 "Posted 2 May", "31 Dec 2078", "Doors", "***"});
  WriteFile("heraldn.cfg", Configuration("bull"));
  WriteFile("news.txt", news);
  RunResult run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(StatusScreen("BULL(.ANS)(.ASC)(.TXT)") +
                "Now creating BULL.ANS DONE\r\nNow creating BULL.ASC DONE\r\n"
                "Now creating BULL.TXT DONE\r\n",
            run.output);

  // The colours of BOXCOLOR=9, HEADERCOLOR=14 and MAINTEXTCOLOR=7 in that order; {14} in a body
  // gives the same yellow, and {**} goes back to the grey. In the box, a header of 23 characters
  // plus a space on each side makes 25 dashes, and the filler shrinks as the box grows: 25 + 31
  // and 23 + 33 are both 56, 25 + 43 and 23 + 45 both 68. Each body line starts with grey, even a
  // blank one, so the item without a body has none.
  const std::string blue = kEsc + "[1;34m", yellow = kEsc + "[1;33m", grey = kEsc + "[0;37m";
  // "Welcome    Posted 1 May": 23 characters; "Doors    Posted 2 May": 21.
  std::string ansi =
      kEsc + "[41m" + kEnd + blue + "\xDA" + Repeat(25, '\xC4') + "\xBF" + Repeat(31, ' ') +
      "Heraldane\r\n" + "\xB3" + yellow + " Welcome    Posted 1 May " + blue + "\xC3" +
      Repeat(43, '\xC4') + "\r\n" + blue + "\xC0" + Repeat(25, '\xC4') + "\xD9\r\n" + kEnd + grey +
      yellow + "Hello" + grey + " there" + kEnd + grey + kEnd + kEnd + kEsc + "[1;37m" + kPause +
      "|PA" + kEnd + kEsc + "[41m" + kEnd + blue + "\xDA" + Repeat(23, '\xC4') + "\xBF" +
      Repeat(33, ' ') + "Heraldane\r\n" + "\xB3" + yellow + " Doors    Posted 2 May " + blue +
      "\xC3" + Repeat(45, '\xC4') + "\r\n" + blue + "\xC0" + Repeat(23, '\xC4') + "\xD9\r\n" +
      kEnd + kEnd + kEsc + "[1;37m" + kPause + "|PA" + kEnd;
  // The same layout without escape sequences. The line that carries the background colour in the
  // ANSI bulletin is gone too, so an item starts directly with its box.
  std::string plain = "\xDA" + Repeat(25, '\xC4') + "\xBF" + Repeat(31, ' ') + "Heraldane\r\n" +
                      "\xB3 Welcome    Posted 1 May \xC3" + Repeat(43, '\xC4') + "\r\n" + "\xC0" +
                      Repeat(25, '\xC4') + "\xD9\r\n" + kEnd + "Hello there" + kEnd + kEnd + kEnd +
                      kPause + "|PA" + kEnd + "\xDA" + Repeat(23, '\xC4') + "\xBF" +
                      Repeat(33, ' ') + "Heraldane\r\n" + "\xB3 Doors    Posted 2 May \xC3" +
                      Repeat(45, '\xC4') + "\r\n" + "\xC0" + Repeat(23, '\xC4') + "\xD9\r\n" +
                      kEnd + kEnd + kPause + "|PA" + kEnd;
  EXPECT_EQ(ansi, ReadFile("BULL.ANS"));
  EXPECT_EQ(plain, ReadFile("BULL.ASC"));
  EXPECT_EQ(plain, ReadFile("BULL.TXT"));
  EXPECT_EQ(news, ReadFile("news.txt"));
  // The work files heraldn.dat and news.dat, which a stopped run leaves behind, must be gone after
  // a normal one.
  EXPECT_EQ(
      (std::vector<std::string>{"BULL.ANS", "BULL.ASC", "BULL.TXT", "heraldn.cfg", "news.txt"}),
      ListFiles());
}

// The text bulletin has the ASCII bulletin's format, so a run copies the ASCII
// bulletin's bytes into it, by the kernel or, where it cannot, through the process:
// the same as the text bulletin made from the items alone, also where both
// extensions name one file.
TEST_F(BulletinRunTest, TheTextBulletinCopiedFromTheAsciiOneIsTheOneTheItemsMake) {
  // The x run changes length from item to item, so the items do not repeat at a fixed distance. To
  // pass the size check below, 700 items must average more than 187 bytes each in the bulletin.
  std::string news;
  for (int item = 1; item <= 700; ++item) {
    news +=
        CrLfLines({"Posted " + std::to_string(item), "31 Dec 2078", "Item " + std::to_string(item),
                   "{14}Line one{**} of " + Repeat(item % 60, 'x'), "line two", "***"});
  }
  WriteFile("news.txt", news);
  std::vector<std::string> texts;
  // The first case has no ASCII bulletin to copy from, so its text bulletin is made from the items
  // and is the reference for the others; keep it first. The flag only decides whether the run gets
  // the shim that refuses copy_file_range. In the last case both extensions name BULL.TXT.
  const struct {
    const char* ascii;
    bool copiedByTheKernel;
  } kCases[] = {{"ASCIIEXT=\r\n", true}, {"", true}, {"", false}, {"ASCIIEXT=txt\r\n", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.ascii) + (c.copiedByTheKernel ? "" : ", no copy_file_range"));
    WriteFile("heraldn.cfg", Configuration("BULL", c.ascii));
    std::vector<std::string> environment;
    if (!c.copiedByTheKernel) {
      environment = testing::RunEnvironment(FAULT_SHIM_PATH);
      environment.emplace_back("FAULT_SHIM_NO_COPY_RANGE=1");
    }
    RunResult run = RunHeraldn(environment);
    EXPECT_EQ(0, run.exitStatus) << run.errors;
    texts.push_back(ReadFile("BULL.TXT"));
    EXPECT_LT(128u * 1024, texts.back().size()) << "more than one read of the copy";
    EXPECT_EQ(texts.front(), texts.back());
  }
}

// No news.txt is laid here. A missing file deletes the bulletins, while an empty one, in the next
// test, makes empty bulletins.
TEST_F(BulletinRunTest, WithoutNewsTheOldBulletinsAreDeleted) {
  WriteFile("heraldn.cfg", Configuration("BULL", "ASCIIEXT=\r\n"));
  for (const char* name : {"BULL.ANS", "BULL.ASC", "BULL.TXT"}) WriteFile(name, "old");
  RunResult run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(StatusScreen("BULL(.ANS)(.TXT)") + "There is not any news to post!\r\n", run.output);
  // No ASCII extension: that bulletin is not the run's to delete.
  EXPECT_EQ((std::vector<std::string>{"BULL.ASC", "heraldn.cfg"}), ListFiles());
}

// With TEXTEXT blank there is no text bulletin, neither on the screen nor on the board. The file
// listing shows that the other two exist although they are empty.
TEST_F(BulletinRunTest, EmptyNewsGivesEmptyBulletins) {
  WriteFile("heraldn.cfg", Configuration("BULL", "TEXTEXT=\r\n"));
  WriteFile("news.txt", "");
  RunResult run = RunHeraldn();
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(StatusScreen("BULL(.ANS)(.ASC)") +
                "Now creating BULL.ANS DONE\r\nNow creating BULL.ASC DONE\r\n",
            run.output);
  EXPECT_EQ("", ReadFile("BULL.ANS"));
  EXPECT_EQ("", ReadFile("BULL.ASC"));
  EXPECT_EQ((std::vector<std::string>{"BULL.ANS", "BULL.ASC", "heraldn.cfg", "news.txt"}),
            ListFiles());
}

// A stop while the bulletins are written leaves news.txt and every bulletin that
// was not yet written new as they were.
TEST_F(BulletinRunTest, AStopWhileWritingKeepsTheNewsAndTheOldBulletin) {
  struct Case {
    const char* name;
    const char* bulletin;
    std::string news;
    std::vector<std::pair<std::string, std::string>> kept;  // laid before, the same after
    std::string consoleAfterScreen;
    std::vector<std::string> files;
  };
  const std::string plainNews = CrLfLines({"d", "e", "h", "***"});
  // In the first case NEWS with the extension TXT is news.txt itself, as names match without
  // regard to case; the two bulletins before it are already finished and stay. In the second the
  // header needs 40 + 4 + 12 characters and two spaces, 58 in all, where box and filler share only
  // 56. The stop comes inside BULL.ANS, hence no DONE, and the old file must survive.
  const std::vector<Case> cases = {
      {"a text bulletin named like the news",
       "NEWS",
       plainNews,
       {},
       "Now creating NEWS.ANS DONE\r\nNow creating NEWS.ASC DONE\r\n"
       "\r\nBad file name in module HERALDN  at address XXXX:XXXX\r\n",
       {"NEWS.ANS", "NEWS.ASC", "heraldn.cfg", "heraldn.dat", "news.dat", "news.txt"}},
      {"a header too long",
       "BULL",
       CrLfLines({"Posted today", "31 Dec 2078", Repeat(40, 'h'), "***"}),
       {{"BULL.ANS", "yesterday's bulletin"}},
       "Now creating BULL.ANS"
       "\r\nIllegal function call in module HERALDN  at address XXXX:XXXX\r\n",
       {"BULL.ANS", "heraldn.cfg", "heraldn.dat", "news.dat", "news.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty board, since the listing at the end covers the whole directory:
    // NEWS.ANS from the first case would fail the second. The calls stay paired with the ones
    // GoogleTest makes around the test.
    TearDown();
    SetUp();
    WriteFile("heraldn.cfg", Configuration(c.bulletin));
    WriteFile("news.txt", c.news);
    for (const auto& [name, bytes] : c.kept) WriteFile(name, bytes);
    RunResult run = RunHeraldn();
    EXPECT_EQ(255, run.exitStatus);
    EXPECT_EQ(StatusScreen(std::string(c.bulletin) + "(.ANS)(.ASC)(.TXT)") + c.consoleAfterScreen,
              MaskAddress(run.output));
    EXPECT_EQ(c.news, ReadFile("news.txt"));
    for (const auto& [name, bytes] : c.kept) EXPECT_EQ(bytes, ReadFile(name)) << name;
    EXPECT_EQ(c.files, ListFiles());
  }
}

TEST_F(BulletinRunTest, AnyNewsBytesEndInANormalRunOrAnErrorReport) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(4242);
  std::string binary;
  for (int i = 0; i < 30000; ++i) binary += static_cast<char>(random() & 0xFF);
  // The length is given because the literal holds NULs; without it the string would end after the
  // "a".
  std::string withNuls = CrLfLines({"d", "e", "h"}) + std::string("a\0b\0\0c\r\n***\r\n", 12);
  const std::string reportEnd = "in module HERALDN  at address XXXX:XXXX\r\n";
  // Ctrl-Z counts as the end of the news, so that item fails like the one with no final separator.
  // Its "\x1a" stands apart from "dy" because d is a hex digit and would be read as part of the
  // escape.
  struct Case {
    const char* what;
    std::string news;
    std::string ending;  // how the console output ends
  } cases[] = {
      {"binary", binary, ""},
      {"NULs", withNuls, "Now creating BULL.TXT DONE\r\n"},
      {"Ctrl-Z inside an item", CrLfLines({"d", "e", "h", "bo"}) + "\x1a" + "dy\r\n***\r\n",
       "\r\nInput past end of file " + reportEnd},
      {"40000-byte line", CrLfLines({"d", "e", "h", Repeat(40000, 'x'), "***"}),
       "\r\nIllegal function call " + reportEnd},
      {"no final separator", CrLfLines({"d", "e", "h", "body"}),
       "\r\nInput past end of file " + reportEnd},
  };
  WriteFile("heraldn.cfg", Configuration("BULL"));
  // The board is not cleared between cases, so each run also starts on whatever the one before it
  // left, a stopped one included.
  for (const Case& c : cases) {
    WriteFile("news.txt", c.news);
    RunResult run = RunHeraldn();
    std::string output = MaskAddress(run.output);
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 255) << c.what << ": " << run.exitStatus;
    if (run.exitStatus == 255) {
      // The report must start on a new line and be the last thing printed. reportEnd can go into
      // the pattern as it is, having no characters special to a regex.
      EXPECT_TRUE(std::regex_search(output, std::regex("\r\n[A-Za-z /-]+ " + reportEnd + "$")))
          << c.what;
    }
    // Compares only the tail. The min keeps the start from wrapping below zero: 10 bytes of output
    // against a 28-byte ending start at 0 and fail as a plain mismatch, where substr would
    // otherwise throw.
    EXPECT_EQ(c.ending, output.substr(output.size() - std::min(output.size(), c.ending.size())))
        << c.what;
  }
}

}  // namespace
}  // namespace heraldn

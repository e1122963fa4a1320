// The expiry maintenance as the sysop meets it: the built heraldn run on a chosen
// day in a board directory, its news.txt, News.old and console compared byte for
// byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/expiry_board.h"

namespace heraldn::testing {
namespace {

using Files = std::vector<std::string>;

// Every run here is set on a day in late December 1996, so the two 1990 items have always expired
// and the 2078 one never has. Putting kLasting in a board keeps news.txt alive, and putting kOld
// in one forces a rewrite.
const NewsItem kOld{"Posted 12/01/89", "1 Jan 1990", "Long gone", {"Was news once"}};
const NewsItem kOlder{"Posted 11/01/89", "2 Jan 1990", "Also gone", {}};
const NewsItem kLasting{"Posted 12/20/96", "31 Dec 2078", "Here to stay", {"Line one", "Line two"}};

class ExpiryRunTest : public BoardFixture {
 protected:
  // The base set-up comes first, since the configuration is written into the board it prepares.
  // The table test also calls this by hand, so it must leave a complete board each time.
  void SetUp() override {
    BoardFixture::SetUp();
    SKIP_WITHOUT_FAKETIME();
    WriteFile("heraldn.cfg", BoardConfiguration());
  }

  RunResult RunOn(const std::string& day) { return RunHeraldn(DayEnvironment(day)); }
};

// One run of a board on a day: what it moves, and news.txt and News.old after it
// (nullopt where the file is absent). The bulletin is made while news.txt remains.
struct DayRun {
  const char* day;
  int moved;
  std::optional<std::string> newsAfter;
  std::optional<std::string> oldAfter;
};

struct ExpiryCase {
  const char* name;
  // nullopt means the board starts with no News.old, so the first item moved has to create it.
  std::optional<std::string> oldBefore;
  std::string news;
  // The runs share one board in order: a later day starts from the files the earlier day left, not
  // from news.
  std::vector<DayRun> runs;
};

// The odd text has blanks that a rewrite would trim and bytes behind a Ctrl-Z, so finding it
// unchanged shows that a run with nothing to move does not rewrite news.txt at all.
std::vector<ExpiryCase> ExpiryCases() {
  // Expiry is strict: on 25 Dec 1996 this item is still news and 0 move; on the 26th 1 moves.
  const NewsItem christmas{"Posted 12/20/96", "25 Dec 1996", "Christmas", {"Merry"}};
  const std::string christmasNews = ItemsText({christmas, kLasting});
  // The bulletin frames at most 54 characters of headline and date line, so only
  // the first header line outgrows its field here.
  const std::string odd =
      "   A first header line longer than twenty   \r\n"
      "Wednesday December 25, 2078   \r\n"
      "  A headline  \r\n"
      "  body with\ttab and trailing blanks   \r\n" +
      std::string(120, 'b') + "\r\n" + "\r\n" + "  ***  \r\n" +
      ItemText({"x", "31 Dec 2078", "y", {}, "***   "}) + kCtrlZ + "ignored\r\n";
  const std::string archive = ItemText({"Archived", "1 Jan 1980", "Older still", {"old"}});
  const NewsItem first{"First", "31 Dec 2078", "One", {"1"}};
  const NewsItem third{"Third", "30 Dec 2078", "Three", {"3"}};
  return {
      {"an item expiring today stays and moves the next day",
       std::nullopt,
       christmasNews,
       {{"1996-12-25", 0, christmasNews, std::nullopt},
        {"1996-12-26", 1, ItemText(kLasting), ItemText(christmas)}}},
      {"nothing expired leaves an odd news.txt byte for byte",
       std::nullopt,
       odd,
       {{"1996-12-26", 0, odd, std::nullopt}}},
      {"nothing expired leaves an empty news.txt",
       std::nullopt,
       "",
       {{"1996-12-26", 0, "", std::nullopt}}},
      {"of three items the second moves behind News.old's",
       archive,
       ItemsText({first, kOld, third}),
       {{"1996-12-26", 1, ItemsText({first, third}), archive + ItemText(kOld)}}},
      {"every item expired leaves no news.txt",
       std::nullopt,
       ItemsText({kOld, kOlder}),
       {{"1996-12-26", 2, std::nullopt, ItemsText({kOld, kOlder})}}},
  };
}

TEST_F(ExpiryRunTest, ItemsMoveToNewsOldTheDayAfterTheyExpire) {
  for (const ExpiryCase& c : ExpiryCases()) {
    SCOPED_TRACE(c.name);
    // The framework has already set up one board, so each case tears down the current one before
    // making its own. The calls stay paired, and the framework's own TearDown ends the last board.
    TearDown();
    SetUp();
    if (c.oldBefore) WriteFile("News.old", *c.oldBefore);
    WriteFile("news.txt", c.news);
    for (const DayRun& day : c.runs) {
      SCOPED_TRACE(day.day);
      RunResult run = RunOn(day.day);
      EXPECT_EQ(0, run.exitStatus) << run.errors;
      // The second argument says whether news.txt outlives the run; it goes with NEWS.ANS, which
      // is expected in the directory only then.
      EXPECT_EQ(RunOutput(Moved(day.moved), day.newsAfter.has_value()), run.output);
      Files files = {"heraldn.cfg"};
      if (day.newsAfter) {
        EXPECT_EQ(*day.newsAfter, ReadFile("news.txt"));
        files = {"NEWS.ANS", "heraldn.cfg", "news.txt"};
      }
      if (day.oldAfter) {
        EXPECT_EQ(*day.oldAfter, ReadFile("News.old"));
        // The list is in byte order, capitals before small letters: NEWS.ANS, News.old,
        // heraldn.cfg, news.txt. News.old therefore goes in at index 1 behind the bulletin, or at
        // 0 when every item expired and there is none.
        files.insert(files.begin() + (day.newsAfter ? 1 : 0), "News.old");
      }
      // The whole list is compared, so this also catches a News.old or news.txt that should be
      // absent, and any work file left behind.
      EXPECT_EQ(files, ListFiles());
    }
  }
}

// Header lines and separators lose blanks at both ends, body lines only at their right, so the
// indent of "   indented" survives and a line of blanks becomes an empty one. The kept item is
// trimmed as well, because moving the others rewrites the whole of news.txt.
TEST_F(ExpiryRunTest, RewriteTrimsHeaderLinesBodyEndsAndSeparators) {
  WriteFile("news.txt", ItemsText({
                            {"  Posted today",
                             "1 Jan 1990   ",
                             "  Headline  ",
                             {"   indented   ", "", "   "},
                             "  ***  "},
                            {"Plain", "2 Jan 1990", "No body", {}},
                            {" Kept ", "31 Dec 2078 ", " Stays ", {"text   "}, "*** "},
                        }));
  RunResult run = RunOn("1996-12-26");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(RunOutput(Moved(2), true), run.output);
  EXPECT_EQ(CrLfLines({"Posted today", "1 Jan 1990", "Headline", "   indented", "", "", "***",
                       "Plain", "2 Jan 1990", "No body", "***"}),
            ReadFile("News.old"));
  EXPECT_EQ(CrLfLines({"Kept", "31 Dec 2078", "Stays", "text", "***"}), ReadFile("news.txt"));
}

TEST_F(ExpiryRunTest, NewsOldReceivesTheItemsFromItsCtrlZ) {
  const NewsItem small{"D", "1 Jan 1990", "H", {}};
  const std::string item = ItemText(small);  // 23 bytes
  const std::string head = "Old\r\n";
  struct Case {
    const char* name;
    std::string archive;
    std::string expected;
  };
  // Worked offsets: head is 5 bytes, so the Ctrl-Z sits at offset 5. In the second case the
  // 23-byte item covers it and 22 of the 40 x's, leaving 40 + 1 - 23 = 18. In the third the file
  // has 206 bytes and its last 128 begin at offset 78, past the Ctrl-Z, so the item goes to the
  // very end.
  const std::vector<Case> cases = {
      {"Ctrl-Z at its end", head + kCtrlZ, head + item},
      {"bytes behind the Ctrl-Z outlast the item", head + kCtrlZ + std::string(40, 'x'),
       head + item + std::string(40 + 1 - item.size(), 'x')},
      {"Ctrl-Z before the last 128 bytes", head + kCtrlZ + std::string(200, 'y'),
       head + kCtrlZ + std::string(200, 'y') + item},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("News.old", c.archive);
    WriteFile("news.txt", ItemsText({small, kLasting}));
    EXPECT_EQ(0, RunOn("1996-12-26").exitStatus);
    EXPECT_EQ(c.expected, ReadFile("News.old"));
    EXPECT_EQ(ItemText(kLasting), ReadFile("news.txt"));
  }
}

TEST_F(ExpiryRunTest, ExpiryTextThatIsNoDateStopsBeforeAnyChange) {
  // The expired kOld stands before the bad date, so a run that moved items as it met them would
  // already have changed the files by the time it failed.
  const std::string news = ItemsText({kOld, {"Date", "never", "Bad", {"body"}}, kLasting});
  WriteFile("news.txt", news);
  RunResult run = RunOn("1996-12-26");
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ(CrLfLines({"Heraldane - News Generator", "Running on Board thanks to Ann", "",
                       "Midnight file maintenance is ON", "Running file maint  ",
                       "Illegal function call in module HERALDN  at address XXXX:XXXX"}),
            MaskAddress(run.output));
  EXPECT_EQ(news, ReadFile("news.txt"));
  // No News.old and no bulletin appear, but heraldn.dat stays behind after the failed run, unlike
  // after a successful one.
  EXPECT_EQ((Files{"heraldn.cfg", "heraldn.dat", "news.txt"}), ListFiles());
}

TEST_F(ExpiryRunTest, LongExpiryLineIsJudgedWhole) {
  // Its first 20 characters read as 1 December 1902; the whole line is in 2078.
  const NewsItem dayNamed{"Posted", "Wednesday December 25, 2078", "Far off", {"body"}};
  // kOld has to be there: its move makes the run rewrite news.txt, so the long date line must also
  // come back uncut. Judged by its first 20 characters, dayNamed would move too and the count
  // would be 2.
  WriteFile("news.txt", ItemsText({kOld, dayNamed}));
  RunResult run = RunOn("1996-12-26");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(RunOutput(Moved(1), true), run.output);
  EXPECT_EQ(ItemText(dayNamed), ReadFile("news.txt"));
  EXPECT_EQ(ItemText(kOld), ReadFile("News.old"));
}

TEST_F(ExpiryRunTest, LongLinesAndManyBodyLinesComeBackWhole) {
  std::vector<std::string> body;
  for (int line = 1; line <= 50; ++line) body.push_back("Body line " + std::to_string(line));
  // One line of 300 characters in the middle of the 50, so a cut or split line would also disturb
  // those after it.
  body[7] = std::string(300, 'L');
  // Only the kept item reaches the bulletin, which frames at most 54 characters.
  const NewsItem longOld{std::string(30, 'd'), "1 Jan 1990", std::string(85, 'h'), body};
  const NewsItem longKept{std::string(30, 'k'), "31 Dec 2078", std::string(30, 'k'), body};
  WriteFile("news.txt", ItemsText({longOld, longKept}));
  RunResult run = RunOn("1996-12-26");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(ItemText(longOld), ReadFile("News.old"));
  EXPECT_EQ(ItemText(longKept), ReadFile("news.txt"));
}

// A line whose last byte is an LF, once its blanks are trimmed or a NUL dropped,
// would take the CR of its line end into itself when read again and run on into the
// separator line: the rewrite puts a NUL between, and later rewrites keep the form.
TEST_F(ExpiryRunTest, ALineEndingInAnLfReadsBackAsItselfAfterTheRewrite) {
  const NewsItem blanks{"Kept", "31 Dec 2078", "Stays", {"first", "ends in an LF\n   "}};
  // The NUL is added as a counted string, since a literal would end at it. This item is already in
  // the guarded form, so its bytes should not change, while the other's three trailing blanks give
  // way to one NUL.
  const NewsItem nul{
      "Kept too", "27 Dec 1996", "Until the 27th", {"a NUL\n" + std::string(1, '\0')}};
  WriteFile("news.txt", ItemsText({blanks, kOld, nul}));
  const std::string guarded = std::string("\n") + '\0' + "\r\n";
  const std::string blanksWritten =
      CrLfLines({"Kept", "31 Dec 2078", "Stays", "first"}) + "ends in an LF" + guarded + "***\r\n";
  const std::string nulWritten =
      CrLfLines({"Kept too", "27 Dec 1996", "Until the 27th"}) + "a NUL" + guarded + "***\r\n";

  RunResult run = RunOn("1996-12-26");
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ(RunOutput(Moved(1), true), run.output);
  EXPECT_EQ(blanksWritten + nulWritten, ReadFile("news.txt"));

  // By the 28th the item of the 27th has expired. The second run reads the guarded lines back and
  // writes one to each file: blanks stays in news.txt, nul lands in News.old behind the kOld of
  // the first run, both without a second NUL.
  run = RunOn("1996-12-28");
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ(RunOutput(Moved(1), true), run.output);
  EXPECT_EQ(blanksWritten, ReadFile("news.txt"));
  EXPECT_EQ(ItemText(kOld) + nulWritten, ReadFile("News.old"));
}

}  // namespace
}  // namespace heraldn::testing

// The expiry stage in process: the intent file, recovery from each state a broken
// rewrite can leave, and what the stage leaves in news.dat and on the console.
#include "maintenance/expiry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "news/news_item_record.h"
#include "news/news_item_text.h"
#include "news/news_source.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/files/whole_file.h"
#include "support/report/console.h"
#include "support/report/run_error.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using testing::CrLfLines;
using Files = std::vector<std::string>;
using namespace std::string_literals;

constexpr std::string_view kCtrlZ = "\x1a";

ExpiryIntent SampleIntent() {
  ExpiryIntent intent;
  intent.appendPosition = 301;
  intent.archiveExisted = true;
  intent.replacedBytes = Text(kCtrlZ) + "tail\r\n" + std::string(1, '\0') + "end\r\n";
  intent.newsDevice = 2049;
  intent.newsInode = 1234567;
  return intent;
}

void ExpectSameIntent(const ExpiryIntent& expected, const ExpiryIntent& actual) {
  EXPECT_EQ(expected.appendPosition, actual.appendPosition);
  EXPECT_EQ(expected.archiveExisted, actual.archiveExisted);
  EXPECT_EQ(expected.replacedBytes, actual.replacedBytes);
  EXPECT_EQ(expected.newsDevice, actual.newsDevice);
  EXPECT_EQ(expected.newsInode, actual.newsInode);
}

TEST(ExpiryIntentTest, ReadsBackWhatWasWritten) {
  for (const ExpiryIntent& intent : {SampleIntent(), ExpiryIntent()}) {
    std::optional<ExpiryIntent> decoded = DecodeExpiryIntent(EncodeExpiryIntent(intent));
    ASSERT_TRUE(decoded.has_value());
    ExpectSameIntent(intent, *decoded);
  }
}

// A kill while the intent is written leaves some first part of it; none of them
// may pass for an intent, or recovery would undo an append that never began.
TEST(ExpiryIntentTest, NoPartOfAnIntentIsOne) {
  const Text whole = EncodeExpiryIntent(SampleIntent());
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(DecodeExpiryIntent(whole.substr(0, length)).has_value()) << length;
  }
  EXPECT_FALSE(DecodeExpiryIntent(whole + "x").has_value());
  Text changedCount = whole;
  changedCount.replace(changedCount.find("bytes 13"), 8, "bytes 12");
  EXPECT_FALSE(DecodeExpiryIntent(changedCount).has_value());
}

// A board where a rewrite moved "moved" onto News.old, from the Ctrl-Z on, and was
// then cut short; the intent records how News.old looked before.
class ExpiryRecoveryTest : public testing::BoardFixture {
 protected:
  const std::string news =
      CrLfLines({"kept", "1 Jan 2070", "Kept", "***", "gone", "1 Jan 1990", "Gone", "***"});
  const std::string archiveBefore = "Old item\r\n" + std::string(kCtrlZ) + "junk";
  const std::string archiveAfter =
      "Old item\r\n" + CrLfLines({"gone", "1 Jan 1990", "Gone", "***"});
  const std::string rewritten = CrLfLines({"kept", "1 Jan 2070", "Kept", "***"});

  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    Lay();
  }

  void Lay() {
    WriteFile("news.txt", news);
    WriteFile("News.old", archiveAfter);
    WriteFile(kRewrittenNewsFile, rewritten);
    FileIdentity identity = IdentityOf("news.txt");
    intent.appendPosition = 11;
    intent.archiveExisted = true;
    intent.replacedBytes = Text(kCtrlZ) + "junk";
    intent.newsDevice = identity.device;
    intent.newsInode = identity.inode;
  }

  void WriteIntent() const { WriteFile(kExpiryIntentFile, EncodeExpiryIntent(intent)); }

  ExpiryIntent intent;
};

// What recovery leaves of the board after a run stopped at some point of the
// rewrite; nullopt where a file is absent.
TEST_F(ExpiryRecoveryTest, UndoesAnUnfinishedRewriteAndKeepsAFinishedOne) {
  struct Case {
    const char* name;
    std::function<void()> stop;
    std::optional<std::string> newsAfter;
    std::optional<std::string> archive;
    Files files;
  };
  const std::vector<Case> cases = {
      {"an unfinished rewrite is undone",
       [this] { WriteIntent(); },
       news,
       archiveBefore,
       {"News.old", "news.txt"}},
      {"the undo removes a News.old that the rewrite created",
       [this] {
         intent.appendPosition = 1;
         intent.archiveExisted = false;
         intent.replacedBytes.clear();
         WriteIntent();
       },
       news,
       std::nullopt,
       {"news.txt"}},
      {"a rewrite renamed into place is kept",
       [this] {
         WriteIntent();
         RenameFile(kRewrittenNewsFile, "news.txt");
       },
       rewritten,
       archiveAfter,
       {"News.old", "news.txt"}},
      {"a deleted news.txt, every item having expired, stays deleted",
       [this] {
         WriteIntent();
         DeleteFile(kRewrittenNewsFile);
         DeleteFile("news.txt");
       },
       std::nullopt,
       archiveAfter,
       {"News.old"}},
      {"an intent cut short is only removed",
       [this] {
         WriteFile(kExpiryIntentFile, EncodeExpiryIntent(intent).substr(0, 30));
         DeleteFile(kRewrittenNewsFile);
         WriteFile("News.old", archiveBefore);
       },
       news,
       archiveBefore,
       {"News.old", "news.txt"}},
      {"no intent touches nothing",
       [] {},
       news,
       archiveAfter,
       {"News.old", kRewrittenNewsFile, "news.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.stop();
    RecoverInterruptedExpiry();
    if (c.newsAfter) {
      EXPECT_EQ(*c.newsAfter, ReadFile("news.txt"));
    }
    if (c.archive) {
      EXPECT_EQ(*c.archive, ReadFile("News.old"));
    }
    EXPECT_EQ(c.files, ListFiles());
  }
}

// The stage itself, with expiry dates far enough off to hold on any day the tests
// run: 1990 has passed, 2078 has not.
class ExpireOldNewsTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    StartConsoleForTest([this](std::string_view text) { console += text; }, false);
    SettingsRecord settings;
    std::memset(&settings, ' ', sizeof settings);
    settings.midnightMaintenance.Set(-1);
    settings.separator.Store("***");
    WriteSettings(settings);
  }

  void TearDown() override {
    StartConsoleForTest([](std::string_view) {}, false);
    BoardFixture::TearDown();
  }

  std::string console;
};

TEST_F(ExpireOldNewsTest, MissingNewsTxtPrintsNothing) {
  ExpireOldNews();
  FlushConsole();
  EXPECT_EQ("", console);
  EXPECT_EQ((Files{"heraldn.dat"}), ListFiles());
}

TEST_F(ExpireOldNewsTest, KeptItemsComeBackWholeAndNewsDatIsLeftToTheImport) {
  std::vector<std::string> lines = {"   kept date line longer than 20", "31 Dec 2078", "Kept"};
  for (int k = 1; k <= kBodySlots + 5; ++k) lines.push_back("body " + std::to_string(k));
  lines.push_back("***");
  std::vector<std::string> kept = lines;
  kept[0] = "kept date line longer than 20";
  for (const char* line : {"gone", "1 Jan 1990", "Gone", "***"}) lines.push_back(line);
  WriteFile("news.txt", CrLfLines(lines));
  WriteFile("news.dat", "stale");
  ExpireOldNews();
  FlushConsole();
  EXPECT_EQ("DONE  1 News items deleted\r\n", console);
  EXPECT_EQ(CrLfLines(kept), ReadFile("news.txt"));
  EXPECT_EQ("stale", ReadFile("news.dat"));
}

TEST_F(ExpireOldNewsTest, RewrittenNewsTxtKeepsTheOldOnesPermissions) {
  WriteFile("news.txt",
            CrLfLines({"kept", "31 Dec 2078", "Kept", "***", "gone", "1 Jan 1990", "Gone", "***"}));
  chmod(PathOf("news.txt").c_str(), 0660);
  ExpireOldNews();
  struct stat info;
  ASSERT_EQ(0, stat(PathOf("news.txt").c_str(), &info));
  EXPECT_EQ(0660u, info.st_mode & 07777);
  EXPECT_EQ(CrLfLines({"kept", "31 Dec 2078", "Kept", "***"}), ReadFile("news.txt"));
}

// Each item is judged by its own expiry text, also where the item before has the same
// text or another; an expiry text that is no date counts against each item that has it.
TEST_F(ExpireOldNewsTest, SurveyJudgesEveryItemByItsOwnExpiryText) {
  const char* expiries[] = {"1 Jan 1990", "1 Jan 1990", "31 Dec 2078", "31 Dec 2078",
                            "1 Jan 1990", "never",      "never",       "1 Jan 1990"};
  std::vector<std::string> lines;
  for (const char* expiry : expiries) {
    for (const char* line : {"date", expiry, "headline", "body", "***"}) lines.push_back(line);
  }
  WriteFile("news.txt", CrLfLines(lines));
  ErrorCollector errors;
  ExpirySurvey survey = SurveyExpiry("***", &errors);
  CloseAllFilesAfterError();
  EXPECT_EQ((std::vector<bool>{true, true, false, false, true, false, false, true}),
            survey.expired);
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ(27, errors[0].context().line);
  EXPECT_EQ(32, errors[1].context().line);
}

// The rewrite copies lines that stand in the read buffer as they are written in
// runs, and writes the others anew; whatever the sizes of the reads, so wherever the
// buffer ends, news.txt and News.old come out the same.
TEST_F(ExpireOldNewsTest, TheRewriteIsTheSameWhereverTheReadBufferEnds) {
  std::string news;
  for (int item = 1; item <= 12; ++item) {
    const bool gone = item % 3 == 0;
    news += CrLfLines({item % 4 == 1 ? "  date with blanks  " : "date " + std::to_string(item),
                       gone ? "1 Jan 1990" : "31 Dec 2078", "headline " + std::to_string(item),
                       "body", "trailing blanks   ", item == 5 ? std::string("nul\0byte", 8) : "x",
                       "bare\nlf", item % 2 == 0 ? "  ***  " : "***"});
  }
  WriteFile("News.old", "old\r\n");
  const std::string oldArchive = ReadFile("News.old");
  WriteFile("news.txt", news);
  ExpireOldNews();
  const std::string kept = ReadFile("news.txt");
  const std::string archive = ReadFile("News.old");
  EXPECT_EQ(std::string::npos, kept.find("blanks ")) << kept;
  EXPECT_EQ(std::string::npos, kept.find("1 Jan 1990"));
  EXPECT_NE(std::string::npos, archive.find("headline 12\r\nbody\r\n"));
  for (std::size_t size : {1, 2, 7, 64, 100}) {
    SCOPED_TRACE(size);
    WriteFile("news.txt", news);
    WriteFile("News.old", oldArchive);
    LimitTextReadsForTest([size] { return size; });
    ExpireOldNews();
    LimitTextReadsForTest(nullptr);
    EXPECT_EQ(kept, ReadFile("news.txt"));
    EXPECT_EQ(archive, ReadFile("News.old"));
  }
}

// The plan foretells what the maintenance then does: whether it rewrites, whether
// news.txt is left for the import, and the stop it makes before any change.
TEST_F(ExpireOldNewsTest, ThePlanIsWhatTheMaintenanceThenDoes) {
  const std::string kept = CrLfLines({"kept", "31 Dec 2078", "Kept", "***"});
  const std::string gone = CrLfLines({"gone", "1 Jan 1990", "Gone", "***"});
  std::string manyKept;
  for (int item = 1; item < kFirstItemWithoutRecord; ++item) manyKept += kept;
  struct Case {
    const char* name;
    std::optional<std::string> news;
    bool rewrite;
    bool newsRemains;
    int stopLine;  // 0: no stop
  };
  const std::vector<Case> cases = {
      {"no news.txt", std::nullopt, false, false, 0},
      {"nothing expired", kept + kept, false, true, 0},
      {"one of two expired", gone + kept, true, true, 0},
      {"every item expired", gone + gone, true, false, 0},
      {"every item expired, bytes behind a stray Ctrl-Z", gone + "\x1a" + kept, true, true, 0},
      {"every item expired, Ctrl-Z at the end", gone + "\x1a\x1a", true, false, 0},
      {"item 32768 behind an expired one", gone + manyKept, true, true,
       4 * (kFirstItemWithoutRecord - 1) + 1},
      {"item 32768, nothing expired", kept + manyKept, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"news.txt", "News.old"}) std::remove(PathOf(name).c_str());
    if (c.news) WriteFile("news.txt", *c.news);
    const ExpiryPlan plan = PlanExpiry("***");
    EXPECT_EQ(c.news.has_value(), plan.newsExists);
    EXPECT_EQ(c.rewrite, plan.rewrite);
    EXPECT_EQ(c.newsRemains, plan.newsRemains);
    ASSERT_EQ(c.stopLine, plan.stop ? plan.stop->context().line : 0);
    try {
      ExpireOldNews();
      EXPECT_FALSE(plan.stop);
    } catch (const RunError& error) {
      CloseAllFilesAfterError();
      ASSERT_TRUE(plan.stop) << error.what();
      EXPECT_EQ(plan.stop->number(), error.number());
      EXPECT_EQ(plan.stop->context().message, error.context().message);
      EXPECT_EQ(*c.news, ReadFile("news.txt"));
    }
    EXPECT_EQ(plan.newsRemains, Exists("news.txt"));
    EXPECT_EQ(plan.rewrite && !plan.stop, Exists("News.old"));
  }
}

// What the rewrite writes of an item is what an item given as its texts is written
// as, whether its lines stand as written or not.
TEST_F(ExpireOldNewsTest, TheRewriteWritesItemsAsAnItemGivenAsItsTextsIsWritten) {
  struct Item {
    ItemHeaderTexts header;
    std::vector<std::string_view> body;
    std::string_view separatorLine;
  };
  const std::vector<Item> items = {
      {{"  date  ", "31 Dec 2078", " Kept "}, {"body  ", "  indented", "", "   "}, "  ***  "},
      {{" date", "1 Jan 1990", "Gone  "}, {"x", "trailing "}, "***"},
      {{"d", "31 Dec 2078", "h"}, {"plain", "lines"}, "***"},
      {{"d", "1 Jan 1990", "h"}, {}, "***"},
      {{"date\n ", "31 Dec 2078", " lf\n "}, {"body\n  ", "next"}, "***"},
      {{"date", "1 Jan 1990", "h"}, {"lf\n\t", "last\n "}, "***"},
  };
  std::string news;
  std::string kept;
  std::string moved;
  for (const Item& item : items) {
    news += CrLfLines({std::string(item.header.dateLine), std::string(item.header.expiryLine),
                       std::string(item.header.headline)});
    for (std::string_view line : item.body) news += std::string(line) + "\r\n";
    news += std::string(item.separatorLine) + "\r\n";
    AppendItemText(item.header.expiryLine.find("1990") == std::string_view::npos ? kept : moved,
                   item.header, item.body, "***");
  }
  WriteFile("news.txt", news);
  ExpireOldNews();
  EXPECT_EQ(kept, ReadFile("news.txt"));
  EXPECT_EQ(moved, ReadFile("News.old"));
}

// An empty body line is copied with the plain lines around it, but where the
// separator text is empty, an empty or all-blank line is the separator line, and
// the survey and the rewrite end the item there; with the read buffer ending
// anywhere, news.txt and News.old are as the items given as their texts.
TEST_F(ExpireOldNewsTest, AnEmptyLineEndsAnItemOnlyWhereTheSeparatorIsEmpty) {
  struct Item {
    ItemHeaderTexts header;
    std::vector<std::string_view> body;
    std::string_view separatorLine;
  };
  const Item expired{{"d", "1 Jan 1990", "gone"}, {"", "after empty", "", "last"}, "***"};
  const Item kept{{"d", "31 Dec 2078", "kept"}, {"first", "", "", "x"}, "***"};
  const struct {
    std::string separator;
    std::vector<Item> items;
  } cases[] = {
      {"***", {kept, expired, kept, kept, expired}},
      {"",
       {{{"d", "1 Jan 1990", "gone"}, {"a", "b"}, ""},
        {{"d", "31 Dec 2078", "kept"}, {"c"}, "   "},
        {{"d", "31 Dec 2078", "kept"}, {}, ""},
        {{"d", "1 Jan 1990", "gone"}, {"e"}, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("separator \"" + c.separator + "\"");
    SettingsRecord settings = ReadSettings();
    settings.separator.Store(c.separator);
    WriteSettings(settings);
    std::string news;
    std::string keptItems;
    std::string movedItems;
    for (const Item& item : c.items) {
      news += CrLfLines({std::string(item.header.dateLine), std::string(item.header.expiryLine),
                         std::string(item.header.headline)});
      for (std::string_view line : item.body) news += std::string(line) + "\r\n";
      news += std::string(item.separatorLine) + "\r\n";
      AppendItemText(item.header.expiryLine == "1 Jan 1990" ? movedItems : keptItems, item.header,
                     item.body, Text(c.separator));
    }
    for (std::size_t size : {0, 1, 5, 64}) {
      SCOPED_TRACE(size);
      WriteFile("news.txt", news);
      std::remove(PathOf("News.old").c_str());
      LimitTextReadsForTest([size] { return size; });
      ExpireOldNews();
      LimitTextReadsForTest(nullptr);
      EXPECT_EQ(keptItems, ReadFile("news.txt"));
      EXPECT_EQ(movedItems, ReadFile("News.old"));
    }
  }
}

// Whatever stops the survey stops the run before any file changes.
TEST_F(ExpireOldNewsTest, SurveyStopsBeforeAnyChange) {
  const std::string gone = CrLfLines({"gone", "1 Jan 1990", "Gone", "***"});
  struct Case {
    const char* name;
    std::string news;
    int error;
  };
  const std::vector<Case> cases = {
      {"no date after an expired item", gone + CrLfLines({"bad", "never", "Bad", "***"}),
       kIllegalFunctionCall},
      {"no separator after the last item", gone + CrLfLines({"open", "1 Jan 1990", "Open", "x"}),
       kInputPastEndOfFile},
      {"an empty line after the last separator", gone + "\r\n", kInputPastEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("news.txt", c.news);
    EXPECT_EQ(c.error, testing::ErrorOf([] { ExpireOldNews(); }));
    CloseAllFilesAfterError();
    EXPECT_EQ(c.news, ReadFile("news.txt"));
    EXPECT_EQ((Files{"heraldn.dat", "news.txt"}), ListFiles());
  }
}

// What a rewrite leaves: news.txt and News.old (nothing: no such file), the console,
// and the error that stopped it (0: none).
struct RewriteOutcome {
  std::optional<std::string> news;
  std::optional<std::string> archive;
  std::string console;
  int error = 0;

  bool operator==(const RewriteOutcome&) const = default;
};

void PrintTo(const RewriteOutcome& outcome, std::ostream* os) {
  *os << "news " << ::testing::PrintToString(outcome.news) << "\narchive "
      << ::testing::PrintToString(outcome.archive) << "\nerror " << outcome.error;
}

class RewriteByPiecesTest : public ExpireOldNewsTest {
 protected:
  void TearDown() override {
    SetExpiryPieceLimitsForTest(ExpiryPieceLimits{});
    LimitTextReadsForTest(nullptr);
    ExpireOldNewsTest::TearDown();
  }

  // news.txt and News.old (ending in an end mark, where the append begins) afresh.
  void WriteBoard(const std::string& news) {
    WriteFile("news.txt", news);
    WriteFile("News.old", "old item\r\n\x1a");
  }
  std::optional<std::string> FileOrNothing(const std::string& name) const {
    if (!Exists(name)) return std::nullopt;
    return ReadFile(name);
  }
  RewriteOutcome Outcome(int error) {
    FlushConsole();
    RewriteOutcome outcome{FileOrNothing("news.txt"), FileOrNothing("News.old"), console, error};
    console.clear();
    return outcome;
  }
  // The whole maintenance on news, with those limits on the pieces.
  RewriteOutcome Expire(const std::string& news, const Text& separator,
                        const ExpiryPieceLimits& limits) {
    WriteBoard(news);
    SetExpiryPieceLimitsForTest(limits);
    int error = testing::ErrorOf([&] { ExpireOldNews(separator); });
    CloseAllFilesAfterError();
    return Outcome(error);
  }
  // The survey, then change(), then the rewrite.
  RewriteOutcome ChangedBeforeTheRewrite(const std::string& news, bool pieces,
                                         const std::function<void()>& change) {
    WriteBoard(news);
    SetExpiryPieceLimitsForTest(ExpiryPieceLimits{.gather = pieces});
    ExpiryPlan plan = PlanExpiry("***", nullptr, SurveyPieces::kForRewrite);
    EXPECT_EQ(pieces, plan.survey.pieces.has_value());
    change();
    int error = testing::ErrorOf([&] { RewriteNews("***", std::move(plan.survey)); });
    CloseAllFilesAfterError();
    return Outcome(error);
  }
};

std::string Item(const std::vector<std::string>& lines) { return CrLfLines(lines); }

const std::string kKept = Item({"date", "31 Dec 2078", "Kept", "body line", "***"});
const std::string kGone = Item({"date", "1 Jan 1990", "Gone", "body line", "***"});

// The rewrite by the survey's pieces writes what reading the items again writes,
// byte for byte, wherever the survey's reads end: lines written anew and lines as
// they stand, the bytes behind a stray Ctrl-Z, and limits passed (then no pieces).
TEST_F(RewriteByPiecesTest, WritesWhatReadingTheItemsAgainWrites) {
  const ExpiryPieceLimits standard;
  ExpiryPieceLimits fewPieces;
  fewPieces.pieces = 3;
  ExpiryPieceLimits fewTexts;
  fewTexts.textBytes = 8;
  ExpiryPieceLimits shortReads;
  shortReads.readBytes = 5;
  struct Case {
    const char* name;
    std::string news;
    Text separator = "***";
    ExpiryPieceLimits limits = {};
    int pieces = 0;  // the pieces the survey gives at whole reads: -1 none, 0 not counted
  };
  const std::vector<Case> cases = {
      {"lines as written, expired items between kept runs",
       kKept + kKept + kGone + kKept + kKept + kGone + kGone + kKept, "***", standard, 5},
      {"every item expired", kGone + kGone + kGone, "***", standard, 1},
      {"none expired", kKept + kKept},
      {"the rewrite's reads short", kKept + kGone + kKept + kGone, "***", shortReads, 4},
      {"header lines with blanks around",
       Item({"  date  ", "1 Jan 1990 ", " Gone", "body", "***"}) + kKept +
           Item({"date ", " 31 Dec 2078", "Kept  ", "body", "***"}) + kGone},
      {"body lines ending in blanks",
       kKept + Item({"date", "1 Jan 1990", "Gone", "body  ", "next", "last \t ", "***"}) +
           Item({"date", "31 Dec 2078", "Kept", "trailing ", "***"})},
      {"a CR-only line end",
       kGone + "date\r31 Dec 2078\r\nKept\r\nbody\rmore\r\n***\r\n" + kGone + kKept},
      {"a NUL byte in a line", kKept + Item({"date", "1 Jan 1990", "Gone", "nu\0l"s, "***"}) +
                                   Item({"da\0te"s, "31 Dec 2078", "Kept", "***"}) + kGone},
      {"an LF inside a line", kGone + Item({"date", "31 Dec 2078", "Kept", "bare\nlf", "***"})},
      {"lines ending in an LF", kGone + Item({"date\n ", "31 Dec 2078", "Kept", "lf\n  ", "***"}) +
                                    Item({"date", "1 Jan 1990", "Gone", "nul\n\0"s, "***"}) +
                                    kKept},
      {"a separator line with blanks around",
       Item({"date", "31 Dec 2078", "Kept", "body", "  ***  "}) + kGone +
           Item({"date", "1 Jan 1990", "Gone", "body", "***\t"}) + kKept},
      {"an empty separator text",
       Item({"date", "31 Dec 2078", "Kept", "body", ""}) +
           Item({"date", "1 Jan 1990", "Gone", "body", "   "}) +
           Item({"date", "31 Dec 2078", "Kept", ""}),
       ""},
      {"a stray Ctrl-Z with bytes behind it", kKept + kGone + "\x1a" + kKept + "\x1a tail"},
      {"every item expired, bytes behind a stray Ctrl-Z", kGone + "\x1a\r\nbehind\r\n"},
      {"a file ending in Ctrl-Z bytes", kKept + kGone + "\x1a\x1a\x1a"},
      {"the last separator line without its line end",
       kKept + kGone + "date\r\n1 Jan 1990\r\nx\r\n***"},
      {"the last item without its separator line",
       kGone + kKept + Item({"date", "1 Jan 1990", "x"})},
      {"too many pieces", kKept + kGone + kKept + kGone + kKept + kGone, "***", fewPieces, -1},
      {"too many texts written anew",
       kKept + Item({"  date  ", "1 Jan 1990", "  Gone  ", "***"}) + kKept, "***", fewTexts, -1},
  };
  ExpiryPieceLimits plain;
  plain.gather = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pieces != 0) {
      WriteBoard(c.news);
      SetExpiryPieceLimitsForTest(c.limits);
      const ExpirySurvey survey = SurveyExpiry(c.separator, nullptr, SurveyPieces::kForRewrite);
      EXPECT_EQ(c.pieces > 0, survey.pieces.has_value());
      if (c.pieces > 0 && survey.pieces) {
        EXPECT_EQ(static_cast<std::size_t>(c.pieces), survey.pieces->Pieces().size());
      }
      // Only the run's rewrite asks for them.
      EXPECT_FALSE(SurveyExpiry(c.separator).pieces);
    }
    const RewriteOutcome expected = Expire(c.news, c.separator, plain);
    for (std::size_t size : {0, 1, 2, 7, 64}) {
      SCOPED_TRACE(size);
      LimitTextReadsForTest([size] { return size; });
      EXPECT_EQ(expected, Expire(c.news, c.separator, c.limits));
      LimitTextReadsForTest(nullptr);
    }
  }
}

// news.txt changed between the survey and the rewrite, whether replaced, grown or
// rewritten in place at the same size, is read again as items: the pieces name
// bytes that are no longer there.
TEST_F(RewriteByPiecesTest, ANewsTxtChangedSinceTheSurveyIsReadAgain) {
  const std::string news =
      Item({"date", "31 Dec 2078", "Kept", "a longer body line", "***"}) + kGone + kKept;
  // The same size, its items in another order.
  const std::string reordered =
      kGone + kKept + Item({"date", "31 Dec 2078", "Kept", "a longer body line", "***"});
  ASSERT_EQ(news.size(), reordered.size());
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"replaced",
       [&] {
         WriteFile("other.txt", reordered);
         ASSERT_EQ(0, std::rename(PathOf("other.txt").c_str(), PathOf("news.txt").c_str()));
       }},
      {"grown", [&] { WriteFile("news.txt", news + kGone + kKept); }},
      {"rewritten in place at the same size",
       [&] {
         struct stat before;
         ASSERT_EQ(0, stat(PathOf("news.txt").c_str(), &before));
         WriteFile("news.txt", reordered);
         // A later modification time, also where the clock has not moved on.
         timespec times[2] = {before.st_atim, before.st_mtim};
         times[1].tv_sec += 1;
         ASSERT_EQ(0, utimensat(AT_FDCWD, PathOf("news.txt").c_str(), times, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RewriteOutcome expected = ChangedBeforeTheRewrite(news, false, c.change);
    EXPECT_EQ(expected, ChangedBeforeTheRewrite(news, true, c.change));
  }
  // Unchanged, the rewrite by pieces gives the same.
  EXPECT_EQ(ChangedBeforeTheRewrite(news, false, [] {}),
            ChangedBeforeTheRewrite(news, true, [] {}));
}

}  // namespace
}  // namespace heraldn

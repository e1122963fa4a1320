#include "news/news_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "news/news_item_record.h"
#include "support/files/file_table.h"
#include "support/files/text_input.h"
#include "support/report/console.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"
#include "tests/board_fixture.h"
#include "tests/test_text.h"

namespace heraldn {
namespace {

using testing::BoardFixture;
using testing::CrLfLines;
using testing::Repeat;

// A record's texts with their filling blanks removed, for comparing.
struct Stored {
  int itemNumber;
  std::string dateLine, expiryDate, headline;
  std::vector<std::string> body;  // slots 1 to lineCount

  bool operator==(const Stored&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stored& s) {
  out << s.itemNumber << " [" << s.dateLine << "|" << s.expiryDate << "|" << s.headline << "]";
  for (const std::string& line : s.body) out << " <" << line << ">";
  return out;
}

class NewsSourceTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    StartConsoleForTest([this](std::string_view bytes) { console_.append(bytes); }, false);
  }

  // The error number the import stops with, 0 when it ends normally.
  int Import(const std::string& newsText, const std::string& separator = "***") {
    WriteFile("news.txt", newsText);
    return ImportExisting(separator);
  }

  int ImportExisting(const std::string& separator) {
    int error = 0;
    try {
      ReadNewsSource(separator);
    } catch (const RunError& stop) {
      error = stop.number();
    }
    CloseAllFilesAfterError();
    FlushConsole();
    return error;
  }

  std::vector<Stored> Records() const {
    std::string bytes = ReadFile("news.dat");
    EXPECT_EQ(0u, bytes.size() % kNewsItemRecordLength);
    std::vector<Stored> records;
    for (std::size_t at = 0; at + kNewsItemRecordLength <= bytes.size();
         at += kNewsItemRecordLength) {
      NewsItemRecord record;
      std::memcpy(&record, bytes.data() + at, kNewsItemRecordLength);
      Stored stored{record.itemNumber.Get(),
                    TrimRight(record.dateLine.GetText()),
                    TrimRight(record.expiryDate.GetText()),
                    TrimRight(record.headline.GetText()),
                    {}};
      for (int k = 0; k < record.lineCount.Get() && k < kBodySlots; ++k) {
        stored.body.push_back(TrimRight(record.bodyLines[k].GetText()));
      }
      EXPECT_LE(record.lineCount.Get(), kBodySlots);
      records.push_back(stored);
    }
    return records;
  }

  std::string console_;
};

TEST(SeparatorLineTest, TrimmedLineMustEqualTheSeparatorText) {
  struct Case {
    std::string separator, line;
    bool separates;
  } cases[] = {
      {"***", "***", true},       {"***", "  ***   ", true}, {"***", "****", false},
      {"***", "*** more", false}, {"***", "***\t", false},   {"***", "", false},
      {"END", "END", true},       {"END", "end", false},     {"", "", true},
      {"", "     ", true},        {"", "\t", false},         {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.separates, IsSeparatorLine(c.line, c.separator)) << c.separator << "|" << c.line;
  }
}

TEST_F(NewsSourceTest, ItemsBecomeRecordsInFileOrder) {
  ASSERT_EQ(0, Import(CrLfLines(
                   {"Posted today", "31 Dec 2078", "Headline", "first", "", "  third  ", "  ***  ",
                    // header lines are never separators
                    "***", "***", "***", "****", "*** x", "***", "d", "e", "h", "***"})));
  EXPECT_EQ((std::vector<Stored>{
                {1, "Posted today", "31 Dec 2078", "Headline", {"first", "", "  third"}},
                {2, "***", "***", "***", {"****", "*** x"}},
                {3, "d", "e", "h", {}},
            }),
            Records());
}

TEST_F(NewsSourceTest, LinesAreCutToTheirFieldsAndKeepTheirLayout) {
  ASSERT_EQ(0, Import(CrLfLines({Repeat(25, 'd'), Repeat(21, 'e'), Repeat(85, 'h'),
                                 Repeat(100, 'b'), "\tx", "***"})));
  std::string bytes = ReadFile("news.dat");
  ASSERT_EQ(static_cast<std::size_t>(kNewsItemRecordLength), bytes.size());
  EXPECT_EQ(std::string("\x01\x00", 2), bytes.substr(0, 2));
  EXPECT_EQ(Repeat(20, 'd'), bytes.substr(2, 20));
  EXPECT_EQ(Repeat(20, 'e'), bytes.substr(22, 20));
  EXPECT_EQ(Repeat(80, 'h'), bytes.substr(42, 80));
  EXPECT_EQ(Repeat(90, 'b'), bytes.substr(122, 90));
  EXPECT_EQ("\tx" + Repeat(88, ' '), bytes.substr(212, 90));
  EXPECT_EQ(Repeat(33 * 90, ' '), bytes.substr(302, 33 * 90));
  EXPECT_EQ(std::string("\x02\x00", 2), bytes.substr(3272, 2));
}

TEST_F(NewsSourceTest, EmptySeparatorTextEndsAnItemAtAnEmptyOrBlankLine) {
  ASSERT_EQ(0, Import(CrLfLines({"", "", "", "one", "   ", "d", "e", "h", "two", ""}), ""));
  EXPECT_EQ((std::vector<Stored>{{1, "", "", "", {"one"}}, {2, "d", "e", "h", {"two"}}}),
            Records());
}

TEST_F(NewsSourceTest, AnItemKeepsItsFirst35BodyLines) {
  std::vector<std::string> lines = {"d", "e", "Long"};
  std::vector<std::string> kept;
  for (int k = 1; k <= kBodySlots + 5; ++k) {
    lines.push_back("line " + std::to_string(k));
    if (k <= kBodySlots) kept.push_back(lines.back());
  }
  for (const char* line : {"***", "d2", "e2", "Next", "after", "***"}) lines.push_back(line);
  ASSERT_EQ(0, Import(CrLfLines(lines)));
  EXPECT_EQ((std::vector<Stored>{{1, "d", "e", "Long", kept}, {2, "d2", "e2", "Next", {"after"}}}),
            Records());
}

// Records are built in blocks whose storage serves item after item: a short item
// after a long one in the same place keeps none of the long one's lines. Two write
// blocks and a part one, so that a slot serves three items, and read back a read
// block at a time, the last one part full.
TEST_F(NewsSourceTest, EveryRecordHoldsOnlyItsOwnLines) {
  constexpr int kItems = 2 * kRecordsPerWriteBlock + ItemRecordReader::kRecordsPerBlock / 2 + 1;
  static_assert(kItems % kRecordsPerWriteBlock != 0 &&
                kItems % ItemRecordReader::kRecordsPerBlock != 0);
  // Items whose numbers lie a write block apart get different lengths.
  auto bodyLines = [](int n) { return n % 3 == 1 ? 30 : n % 5; };
  std::vector<std::string> lines;
  for (int n = 1; n <= kItems; ++n) {
    for (const char* header : {"d", "e", "h"}) lines.push_back(header);
    for (int k = 0; k < bodyLines(n); ++k) lines.push_back("item " + std::to_string(n));
    lines.push_back("***");
  }
  ASSERT_EQ(0, Import(CrLfLines(lines)));
  ASSERT_EQ(kItems * static_cast<std::size_t>(kNewsItemRecordLength), ReadFile("news.dat").size());
  const std::string blankSlot(sizeof(NewsItemRecord::bodyLines[0]), ' ');
  ItemRecordReader reader;
  int n = 0;
  for (const NewsItemRecord* record = reader.Next(); record != nullptr; record = reader.Next()) {
    ++n;
    ASSERT_EQ(n, record->itemNumber.Get());
    for (int k = bodyLines(n); k < kBodySlots; ++k) {
      EXPECT_EQ(blankSlot, record->bodyLines[k].GetText()) << "item " << n << " slot " << k + 1;
    }
  }
  reader.Close();
  EXPECT_EQ(kItems, n);
}

TEST_F(NewsSourceTest, EndOfFileInsideAnItemStopsTheRunAfterTheItemsBeforeIt) {
  struct Case {
    std::string news;
    int error;
    std::size_t itemsKept;
  } cases[] = {
      {CrLfLines({"d", "e", "h", "body", "***", "d2", "e2", "h2", "no separator"}),
       kInputPastEndOfFile, 1},
      // One empty line after the last item begins another.
      {CrLfLines({"d", "e", "h", "***", ""}), kInputPastEndOfFile, 1},
      {CrLfLines({"d", "e"}), kInputPastEndOfFile, 0},
      // A Ctrl-Z between items ends the news like the end of the file.
      {CrLfLines({"d", "e", "h", "***"}) + "\x1a" + CrLfLines({"never", "read", "h", "***"}), 0, 1},
  };
  for (const Case& c : cases) {
    std::remove(PathOf("news.dat").c_str());
    EXPECT_EQ(c.error, Import(c.news)) << c.news;
    EXPECT_EQ(c.itemsKept, Records().size()) << c.news;
  }
}

// An item that runs into the end of the file names the first body line that looks
// like its separator: the separator's letters in another case or with more after
// them, blanks around it allowed; no line starting otherwise is named.
TEST_F(NewsSourceTest, AnItemWithoutItsSeparatorNamesTheLineThatLooksLikeIt) {
  struct Case {
    std::string separator;
    std::vector<std::string> body;
    std::string named;  // empty: no line named
  } cases[] = {
      {"END", {"text", "end"}, "line 5 \"end\""},
      {"END", {"text", "  Ending  ", "end"}, "line 5 \"Ending\""},
      {"END", {"the end", "xEND", " E N D"}, ""},
      {"***", {"a", "**** x"}, "line 5 \"**** x\""},
      {"***", {"** *", "*"}, ""},
      {"", {"text", "x"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"d", "e", "h"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    WriteFile("news.txt", CrLfLines(lines));
    std::string message;
    try {
      ReadNewsSource(c.separator);
    } catch (const RunError& stop) {
      EXPECT_EQ(kInputPastEndOfFile, stop.number());
      message = stop.context().message;
    }
    CloseAllFilesAfterError();
    bool named = message.find(" is not that separator line") != std::string::npos;
    EXPECT_EQ(!c.named.empty(), named) << message;
    if (named) {
      EXPECT_NE(std::string::npos, message.find(c.named)) << message;
    }
  }
}

TEST_F(NewsSourceTest, ImportStartsFromAnEmptyItemFile) {
  WriteFile("news.dat", Repeat(5 * kNewsItemRecordLength, '\x07'));
  ASSERT_EQ(0, Import(CrLfLines({"d", "e", "h", "***"})));
  EXPECT_EQ((std::vector<Stored>{{1, "d", "e", "h", {}}}), Records());

  ASSERT_EQ(0, Import(""));
  EXPECT_FALSE(Exists("news.dat"));
  EXPECT_EQ("", console_);
}

// Code page 437 text is often valid UTF-8 by accident; only characters that UTF-8
// text holds, and a 437 file does not by chance, make it read as UTF-8.
TEST_F(NewsSourceTest, OnlyLikelyUtf8IsTakenForUtf8) {
  struct Case {
    const char* name;
    std::string line;
    int warnedLine;  // 0: no warning
  };
  const Case cases[] = {
      {"437: a double box corner", "\xcd\xbb", 0},
      {"437: a single box corner", " \xc4\xbf", 0},
      {"437: Greek and math letters", "\xe0\xa4\x80 and \xe3\x9c\x80", 0},
      {"437: a double bar beside a vertical", "\xcd\xba", 0},
      {"437: a block beside a shade", "\xdb\xb2", 0},
      {"437: an overlong form", "\xe0\x80\x80", 0},
      {"437: a surrogate", "\xed\xa0\x80", 0},
      {"437: accented letters", "Caf\x82", 0},
      {"UTF-8: a Latin-1 letter", "Caf\xc3\xa9", 4},
      {"UTF-8: curly quotes", "\xe2\x80\x9cHi\xe2\x80\x9d", 4},
      {"UTF-8: a dash and an ellipsis", "a \xe2\x80\x93 b\xe2\x80\xa6", 4},
      {"UTF-8: the euro sign", "5 \xe2\x82\xac", 4},
      {"UTF-8: box drawing", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", 4},
      {"UTF-8: a chance pair, then a letter", "\xcd\xbb\r\nna\xc3\xafve", 5},
      {"UTF-8 in part only", "Caf\xc3\xa9 \x82", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, Import(CrLfLines({"d", "31 Dec 2078", "h", c.line, "***"})));
    int warnedLine = 0;
    for (const Finding& finding : TakeWarnings()) {
      if (finding.message.find("written in UTF-8") != std::string::npos) warnedLine = finding.line;
    }
    EXPECT_EQ(c.warnedLine, warnedLine);
  }
  // The header lines are scanned as the body lines are: the first likely character
  // may stand in one, and a byte there that is no UTF-8 makes the file none.
  const struct {
    std::vector<std::string> header;
    int warnedLine;
  } headerCases[] = {
      {{"d", "31 Dec 2078", "Caf\xc3\xa9"}, 3},
      {{"Posted \xe2\x80\x9cnow\xe2\x80\x9d", "31 Dec 2078", "h"}, 1},
      {{"d", "31 Dec 2078", "Caf\x82"}, 0},
  };
  for (const auto& c : headerCases) {
    std::vector<std::string> lines = c.header;
    lines.insert(lines.end(), {"na\xc3\xafve", "***"});
    ASSERT_EQ(0, Import(CrLfLines(lines)));
    int warnedLine = 0;
    for (const Finding& finding : TakeWarnings()) {
      if (finding.message.find("written in UTF-8") != std::string::npos) warnedLine = finding.line;
    }
    EXPECT_EQ(c.warnedLine, warnedLine) << c.header[0] << "|" << c.header[2];
  }
}

TEST_F(NewsSourceTest, MissingNewsLeavesTheItemFileAndSaysSo) {
  WriteFile("news.dat", "left alone");
  EXPECT_EQ(0, ImportExisting("***"));
  EXPECT_EQ("left alone", ReadFile("news.dat"));
  EXPECT_EQ("There is not any news to post!\r\n", console_);
}

TEST_F(NewsSourceTest, ItemRecordsAreReadBackUpToTheFirstItemNumberZero) {
  // The reader takes several records a read: lists that end inside and across them.
  for (int count : {0, 1, 9, 10, 11, 21}) {
    for (bool zeroAfter : {false, true}) {
      std::string bytes;
      NewsItemRecord record;
      for (int n = 1; n <= count; ++n) {
        record.Clear();
        record.itemNumber.Set(static_cast<std::int16_t>(n));
        record.headline.Store("item " + std::to_string(n));
        bytes.append(reinterpret_cast<const char*>(&record), kNewsItemRecordLength);
      }
      if (zeroAfter) {
        record.Clear();
        bytes.append(reinterpret_cast<const char*>(&record), kNewsItemRecordLength);
        record.itemNumber.Set(99);  // behind the end of the list: never read
        bytes.append(reinterpret_cast<const char*>(&record), kNewsItemRecordLength);
      }
      WriteFile("news.dat", bytes);
      ItemRecordReader reader;
      int read = 0;
      while (const NewsItemRecord* item = reader.Next()) {
        ++read;
        EXPECT_EQ(read, item->itemNumber.Get());
        EXPECT_EQ("item " + std::to_string(read), TrimRight(item->headline.GetText()));
      }
      EXPECT_EQ(nullptr, reader.Next());
      reader.Close();
      EXPECT_EQ(count, read) << zeroAfter;
    }
  }
  // A record cut short by the end of the file reads as its bytes and then zeros.
  WriteFile("news.dat", std::string("\x05\x00"
                                    "date",
                                    6));
  ItemRecordReader reader;
  const NewsItemRecord* item = reader.Next();
  ASSERT_NE(nullptr, item);
  EXPECT_EQ("date" + std::string(16, '\0'), item->dateLine.GetText());
  EXPECT_EQ(nullptr, reader.Next());
  reader.Close();
  std::remove(PathOf("news.dat").c_str());
  ItemRecordReader created;  // a missing news.dat is created empty
  EXPECT_EQ(nullptr, created.Next());
  created.Close();
  EXPECT_EQ("", ReadFile("news.dat"));
  EXPECT_TRUE(Exists("news.dat"));
}

// The header lines stay as they were read until the next item's header, however the
// read buffer ends inside the item; the header is handed on whole, where it stands,
// only when its three lines stand there one after the other in the written form.
TEST_F(NewsSourceTest, HeaderLinesLastUntilTheNextItemWhereverTheBufferEnds) {
  struct Item {
    std::vector<std::string> header;
    bool written;  // the three lines stand as written, each ending in CR LF
  };
  const std::string nul("N\0L", 3);
  const std::vector<Item> items = {
      {{"Posted 22 Jul 2026", "31 Dec 2078", "A headline of some length, past one step"}, true},
      {{" trimmed ", "31 Dec 2078", "h"}, false},
      {{"d", "31 Dec 2078", "headline "}, false},
      {{"", "", ""}, true},
      {{"d", nul, "h"}, false},
      {{"Posted 1 Jan 2026", "31 Dec 2078", "last"}, true},
  };
  std::string news;
  for (const Item& item : items) {
    news += CrLfLines(item.header);
    news += CrLfLines({"body line one, longer than thirty-two bytes", "two", "***"});
  }
  news += "\x1a";
  WriteFile("news.txt", news);
  for (std::size_t size : {0, 1, 2, 3, 5, 7, 16, 31, 64, 100}) {
    SCOPED_TRACE(size);
    LimitTextReadsForTest([size] { return size; });
    int source = AvailableFileNumber();
    OpenTextInput("news.txt", source);
    {
      NewsItemReader reader(source, "***");
      for (const Item& item : items) {
        ASSERT_FALSE(reader.AtEnd());
        const NewsItemHeaderLines& header = reader.ReadHeaderLines();
        const std::string whole = CrLfLines(item.header);
        const std::string_view asWritten = reader.HeaderAsWritten();
        // With the whole buffer every header stands in it; else a buffer edge may cut one.
        if (size == 0 || !asWritten.empty()) {
          EXPECT_EQ(item.written ? whole : "", asWritten) << whole;
        }
        std::vector<std::string> kept{std::string(header.dateLine), std::string(header.expiryLine),
                                      std::string(header.headline)};
        Text line;
        while (reader.ReadBodyLine(line)) {
        }
        EXPECT_EQ(kept, (std::vector<std::string>{std::string(header.dateLine),
                                                  std::string(header.expiryLine),
                                                  std::string(header.headline)}));
        std::vector<std::string> expected = item.header;
        if (!expected[1].empty() && expected[1][1] == '\0') expected[1] = "NL";
        EXPECT_EQ(expected, kept);
      }
      EXPECT_TRUE(reader.AtEnd());
    }
    CloseFile(source);
  }
  LimitTextReadsForTest(nullptr);
  // The empty line that begins an item after the last separator is named as the
  // likely cause, however the buffer cut the header.
  for (std::size_t size : {0, 1, 2, 3}) {
    LimitTextReadsForTest([size] { return size; });
    std::remove(PathOf("news.dat").c_str());
    WriteFile("news.txt", CrLfLines({"d", "e", "h", "***", "", "e2", "h2"}));
    try {
      ReadNewsSource("***");
      ADD_FAILURE() << "no stop";
    } catch (const RunError& stop) {
      EXPECT_NE(std::string::npos, stop.context().message.find("an empty line after the last"))
          << size << stop.context().message;
    }
    CloseAllFilesAfterError();
  }
  LimitTextReadsForTest(nullptr);
}

// news.dat is the same however the reads of news.txt fall: a body line is stored
// into its slot from where it stands in the read buffer when a slot's width of bytes
// follows its start there, else from its own copy.
TEST_F(NewsSourceTest, RecordsAreTheSameWhereverTheReadBufferEnds) {
  std::vector<std::string> body = {"",
                                   "  blanks around  ",
                                   "tab\tinside",
                                   "lf\ninside",
                                   Repeat(89, 'a'),
                                   Repeat(90, 'b'),
                                   Repeat(91, 'c'),
                                   Repeat(200, 'd'),
                                   std::string("n\0ul", 4),
                                   "\xe9t\xe9"};
  std::string news;
  for (int item = 0; item < 3; ++item) {
    std::vector<std::string> lines = {"d", "e", "h"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("***");
    news += CrLfLines(lines);
    std::rotate(body.begin(), body.begin() + 1, body.end());
  }
  const std::string endings[] = {"", "\x1a", "\x1a" + CrLfLines({"d", "e", "h", "***"}),
                                 CrLfLines({"d", "e", "h", "no separator"})};
  for (const std::string& ending : endings) {
    LimitTextReadsForTest(nullptr);
    const int wholeError = Import(news + ending);
    const std::string whole = ReadFile("news.dat");
    ASSERT_EQ(3 * static_cast<std::size_t>(kNewsItemRecordLength), whole.size());
    for (std::size_t size : {1, 2, 3, 7, 16, 50, 89, 90, 91, 95, 128, 300}) {
      LimitTextReadsForTest([size] { return size; });
      EXPECT_EQ(wholeError, Import(news + ending)) << size;
      EXPECT_EQ(whole, ReadFile("news.dat")) << size << " " << ending.size();
    }
  }
  LimitTextReadsForTest(nullptr);
}

TEST_F(NewsSourceTest, AnyBytesEndNormallyOrInAnErrorStop) {
  std::mt19937 random(20261222);
  std::string binary;
  for (int i = 0; i < 20000; ++i) binary += static_cast<char>(random() & 0xFF);
  struct Case {
    std::string news;
    int error;
  } cases[] = {
      {CrLfLines({"d", "e", "h", Repeat(40000, 'x'), "***"}), kIllegalFunctionCall},
      {CrLfLines({"d", "e", "h", "bo\032dy", "***"}), kInputPastEndOfFile},
      {"d\ne\nh\n***\n", kInputPastEndOfFile},  // LF alone: one single line
      {binary, -1},
  };
  for (const Case& c : cases) {
    int error = Import(c.news);
    if (c.error >= 0) {
      EXPECT_EQ(c.error, error) << c.news.substr(0, 40);
    } else {
      EXPECT_TRUE(error == 0 || error == kInputPastEndOfFile || error == kIllegalFunctionCall)
          << error;
    }
  }
  // NUL bytes are dropped as the lines are read.
  Import(CrLfLines({std::string("d\0a", 3), "e", "h", std::string("b\0ody", 5), "***"}));
  EXPECT_EQ((std::vector<Stored>{{1, "da", "e", "h", {"body"}}}), Records());
}

}  // namespace
}  // namespace heraldn

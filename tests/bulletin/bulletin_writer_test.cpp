/*
 * Runs WriteBulletin for the ANSI, ASCII and text formats on a scratch board and compares the
 * files, the directory listing and the console output byte for byte. SetUp fills settings_ in
 * memory and catches the console in console_; WriteItems and WriteRecords lay down news.dat.
 * RunWriters and ErrorOf first store settings_, so a test changes the settings and the items
 * before it calls either. RunWriters makes all the bulletins in turn, while ErrorOf runs one
 * writer and turns its error stop into a number.
 */
#include "bulletin/bulletin_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bulletin/header_box.h"
#include "config/settings_record.h"
#include "news/news_item_record.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/files/whole_file.h"
#include "support/report/console.h"
#include "support/report/run_error.h"
#include "tests/board_fixture.h"

namespace heraldn {
namespace {

using testing::BoardFixture;

const std::string kEsc = "\x1b";
const std::string kEnd = " \r\n";  // the bulletin line end
const std::string kMain = kEsc + "[0;37m";
const std::string kBox = kEsc + "[1;34m";
const std::string kHeader = kEsc + "[1;33m";
const std::string kPauseColour = kEsc + "[1;37m";
// Ends in a blank of its own. The pause code follows it, then kEnd with another blank.
const std::string kPause = std::string(21, ' ') + "Press <ENTER> to continue ";

// The row of the bulletin whose extension key that is.
const BulletinFormat& Row(std::string_view key) {
  // An unknown key throws a logic_error, which ErrorOf does not catch, so a mistyped key fails the
  // test and cannot pass for an error stop of the writer.
  for (const BulletinFormat& bulletin : kBulletinFormats) {
    if (bulletin.extensionKey == key) return bulletin;
  }
  throw std::logic_error("no such bulletin");
}

void WriteAnsi() { WriteBulletin(Row("ANSEXT")); }

// The cast turns a negative count into a huge size, so callers must pass zero or more.
std::string Repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

struct Item {
  std::string headline;
  std::string dateLine;
  std::vector<std::string> body;
};

class BulletinWriterTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
    // The callback appends to console_, which a test clears itself when it runs the writers
    // several times.
    StartConsoleForTest([this](std::string_view bytes) { console_.append(bytes); }, false);
    // Text fields not stored below read as blanks. A number field left out would hold the bytes of
    // blanks and not zero, so a number that a test relies on has to be set.
    std::memset(&settings_, ' ', sizeof settings_);
    settings_.outputPath.Store("BULL");
    settings_.ansiExtension.Store("ANS");
    settings_.asciiExtension.Store("ASC");
    settings_.textExtension.Store("TXT");
    settings_.clearScreen.Set(0);
    settings_.pauseCode.Store("|PA");
    // Added to 40 for the SGR code, so 0 gives the ESC[40m that opens each ANSI item.
    settings_.background.Set(0);
    settings_.boxType.Set(5);
    // Colours above 100 stand for bold: 134 comes out as ESC[1;34m (kBox) and 133 as ESC[1;33m
    // (kHeader), while the plain 37 of the main text becomes ESC[0;37m (kMain).
    settings_.boxColor.Set(134);
    settings_.headerColor.Set(133);
    settings_.mainTextColor.Set(37);
    settings_.midnightMaintenance.Set(0);
    settings_.separator.Store("***");
    // The writers need this file to exist; without it they remove old bulletins and write none.
    // Its text does not show up in the bulletins.
    WriteFile("news.txt", "the items come from news.dat\r\n");
  }

  void WriteItems(const std::vector<Item>& items) {
    std::vector<NewsItemRecord> records;
    for (const Item& item : items) {
      NewsItemRecord record;
      record.Clear();
      // Numbers start at 1, because an item number of zero ends the reading.
      record.itemNumber.Set(static_cast<std::int16_t>(records.size() + 1));
      record.headline.Store(item.headline);
      record.dateLine.Store(item.dateLine);
      record.expiryDate.Store("31 Dec 2078");
      // Lines past the last slot are not stored, yet lineCount below still counts them.
      for (std::size_t k = 0; k < item.body.size() && k < kBodySlots; ++k) {
        record.bodyLines[k].Store(item.body[k]);
      }
      record.lineCount.Set(static_cast<std::int16_t>(item.body.size()));
      records.push_back(record);
    }
    WriteRecords(records);
  }

  void WriteRecords(const std::vector<NewsItemRecord>& records) {
    int number = AvailableFileNumber();
    OpenRecordFile("news.dat", number, kNewsItemRecordLength);
    for (std::size_t n = 0; n < records.size(); ++n) {
      // Record numbers start at 1, the vector index at 0.
      WriteRecord(number, static_cast<std::int32_t>(n + 1), &records[n]);
    }
    CloseFile(number);
  }

  // Every bulletin in the order of a run.
  void RunWriters() {
    // The writers see a change to settings_ only once it is stored here.
    WriteSettings(settings_);
    for (const BulletinFormat& bulletin : kBulletinFormats) {
      WriteBulletin(bulletin);
      CloseAllFiles();
    }
    // Has to come before a test looks at console_, so that output still held back is in it.
    FlushConsole();
  }

  // Returns the number of the RunError that stopped the writer, or 0 when it finished. Files are
  // closed after a stop so that the next writer can start; other exceptions pass through to the
  // test.
  int ErrorOf(const std::function<void()>& writer) {
    WriteSettings(settings_);
    try {
      writer();
    } catch (const RunError& error) {
      CloseAllFilesAfterError();
      FlushConsole();
      return error.number();
    }
    FlushConsole();
    return 0;
  }

  // Built with the same function the writers can use, so tests with this helper check what stands
  // around the box. The box itself is spelled out in TwoItemsInEveryBulletin. The text is
  // headline, four blanks and date line, hence "A    " for an item without a date.
  std::string PlainBox(const std::string& text) {
    return BuildPlainHeaderBox(5, 0, 0, "", "", "", text);
  }
  std::string AnsiBox(const std::string& text) {
    return BuildAnsiHeaderBox(5, 134, 133, "", "", "", text);
  }

  SettingsRecord settings_;
  std::string console_;
};

// The box is as wide as its text plus a blank on both sides: "First", four blanks and "Posted 1"
// are 17 characters, so 19 dashes. "Second" with its four blanks is 10, so 12 dashes. The fill
// makes up the difference: the top row ends at column 67 (21 + 37 + 9) and the middle row at
// column 70 (21 + 49) for both items.
TEST_F(BulletinWriterTest, TwoItemsInEveryBulletin) {
  WriteItems(
      {{"First", "Posted 1", {"Hello {12}world{**}!", "  indented  ", "   "}}, {"Second", "", {}}});
  RunWriters();

  // {12} becomes bright red and {**} goes back to the main colour. Leading blanks of a body line
  // stay and trailing ones go, so the line of three blanks is just the colour and a line end. An
  // item without body lines has no main colour at all.
  std::string ansi = kEsc + "[40m" + kEnd + kBox + "+" + Repeat(19, '-') + "+" + Repeat(37, ' ') +
                     "Heraldane\r\n" + "|" + kHeader + " First    Posted 1 " + kBox + "|" +
                     Repeat(49, '-') + "\r\n" + kBox + "+" + Repeat(19, '-') + "+\r\n" + kEnd +
                     kMain + "Hello " + kEsc + "[1;31mworld" + kMain + "!" + kEnd + kMain +
                     "  indented" + kEnd + kMain + kEnd + kEnd + kPauseColour + kPause + "|PA" +
                     kEnd + kEsc + "[40m" + kEnd + kBox + "+" + Repeat(12, '-') + "+" +
                     Repeat(44, ' ') + "Heraldane\r\n" + "|" + kHeader + " Second     " + kBox +
                     "|" + Repeat(56, '-') + "\r\n" + kBox + "+" + Repeat(12, '-') + "+\r\n" +
                     kEnd + kEnd + kPauseColour + kPause + "|PA" + kEnd;
  EXPECT_EQ(ansi, ReadFile("BULL.ANS"));

  // The same text without escape sequences: the colour marks vanish and leave no gap, as in "Hello
  // world!".
  std::string plain = "+" + Repeat(19, '-') + "+" + Repeat(37, ' ') + "Heraldane\r\n" +
                      "| First    Posted 1 |" + Repeat(49, '-') + "\r\n" + "+" + Repeat(19, '-') +
                      "+\r\n" + kEnd + "Hello world!" + kEnd + "  indented" + kEnd + kEnd + kEnd +
                      kPause + "|PA" + kEnd + "+" + Repeat(12, '-') + "+" + Repeat(44, ' ') +
                      "Heraldane\r\n" + "| Second     |" + Repeat(56, '-') + "\r\n" + "+" +
                      Repeat(12, '-') + "+\r\n" + kEnd + kEnd + kPause + "|PA" + kEnd;
  EXPECT_EQ(plain, ReadFile("BULL.ASC"));
  EXPECT_EQ(plain, ReadFile("BULL.TXT"));
  EXPECT_EQ(
      "Now creating BULL.ANS DONE\r\n"
      "Now creating BULL.ASC DONE\r\n"
      "Now creating BULL.TXT DONE\r\n",
      console_);
  // The full listing also proves that no "~new" file is left over.
  EXPECT_EQ((std::vector<std::string>{"BULL.ANS", "BULL.ASC", "BULL.TXT", "heraldn.dat", "news.dat",
                                      "news.txt"}),
            ListFiles());
}

// The SGR number is 40 plus the background, without a range check: 7 gives 47, -40 gives 0 and -41
// gives -1. The clear sequence, with a blank after it, is added for a clearScreen of -1 but not
// for 1.
TEST_F(BulletinWriterTest, BackgroundLineFollowsBackgroundAndClearScreen) {
  struct Case {
    std::int16_t clearScreen;
    std::int16_t background;
    std::string line;
  } cases[] = {
      {-1, 0, kEsc + "[40m" + kEsc + "[2J " + kEnd},
      {0, 0, kEsc + "[40m" + kEnd},
      {1, 7, kEsc + "[47m" + kEnd},
      {0, 9, kEsc + "[49m" + kEnd},
      {0, -40, kEsc + "[0m" + kEnd},
      {-1, -41, kEsc + "[-1m" + kEsc + "[2J " + kEnd},
  };
  WriteItems({{"A", "", {}}, {"B", "", {}}});
  for (const Case& c : cases) {
    settings_.clearScreen.Set(c.clearScreen);
    settings_.background.Set(c.background);
    RunWriters();
    std::string tail = AnsiBox("A    ") + kEnd + kEnd + kPauseColour + kPause + "|PA" + kEnd;
    std::string secondTail = AnsiBox("B    ") + kEnd + kEnd + kPauseColour + kPause + "|PA" + kEnd;
    // Every item opens with the line, not only the first.
    EXPECT_EQ(c.line + tail + c.line + secondTail, ReadFile("BULL.ANS"))
        << c.clearScreen << " " << c.background;
  }
}

// The two blanks are the one that ends the prompt and the one that begins the line end; the empty
// code adds nothing between them.
TEST_F(BulletinWriterTest, EmptyPauseCodeLeavesTwoBlanksBeforeTheLineEnd) {
  settings_.pauseCode.Store("");
  WriteItems({{"A", "", {}}});
  RunWriters();
  EXPECT_EQ(
      PlainBox("A    ") + kEnd + kEnd + std::string(21, ' ') + "Press <ENTER> to continue  \r\n",
      ReadFile("BULL.TXT"));
}

TEST_F(BulletinWriterTest, WritersReadAtMost35SlotsAndNoneForANegativeCount) {
  NewsItemRecord many;
  many.Clear();
  many.itemNumber.Set(1);
  many.headline.Store("Many");
  for (int k = 0; k < kBodySlots; ++k) many.bodyLines[k].Store("line " + std::to_string(k + 1));
  many.lineCount.Set(40);
  // A copy with all its slots still filled, so any line read despite the negative count would show
  // in the bulletin.
  NewsItemRecord negative = many;
  negative.itemNumber.Set(2);
  negative.lineCount.Set(-3);
  WriteRecords({many, negative});
  RunWriters();

  std::string ansi = kEsc + "[40m" + kEnd + AnsiBox("Many    ") + kEnd;
  std::string plain = PlainBox("Many    ") + kEnd;
  for (int k = 1; k <= kBodySlots; ++k) {
    ansi += kMain + "line " + std::to_string(k) + kEnd;
    plain += "line " + std::to_string(k) + kEnd;
  }
  ansi += kEnd + kPauseColour + kPause + "|PA" + kEnd;
  plain += kEnd + kPause + "|PA" + kEnd;
  ansi += kEsc + "[40m" + kEnd + AnsiBox("Many    ") + kEnd + kEnd + kPauseColour + kPause + "|PA" +
          kEnd;
  plain += PlainBox("Many    ") + kEnd + kEnd + kPause + "|PA" + kEnd;
  EXPECT_EQ(ansi, ReadFile("BULL.ANS"));
  EXPECT_EQ(plain, ReadFile("BULL.ASC"));
}

TEST_F(BulletinWriterTest, RecordLoopStopsAtTheFirstItemNumberZero) {
  NewsItemRecord first, gap, after;
  first.Clear();
  first.itemNumber.Set(7);  // only zero or not zero matters
  first.headline.Store("Seven");
  gap.Clear();
  // Same number and headline as the first record, so reading on past the gap would show as a
  // second box.
  after = first;
  WriteRecords({first, gap, after});
  RunWriters();
  EXPECT_EQ(PlainBox("Seven    ") + kEnd + kEnd + kPause + "|PA" + kEnd, ReadFile("BULL.ASC"));
}

// The absence of news.txt decides here, even though news.dat holds an item: the ANSI and text
// bulletins are removed and no name is printed.
TEST_F(BulletinWriterTest, WithoutNewsTheOldBulletinsGoAndNothingIsPrinted) {
  DeleteFile("news.txt");
  settings_.asciiExtension.Store("");
  for (const char* name : {"BULL.ANS", "BULL.ASC", "BULL.TXT"}) WriteFile(name, "old");
  WriteItems({{"A", "", {}}});
  RunWriters();
  // An empty extension keeps its writer from touching anything at all.
  EXPECT_EQ((std::vector<std::string>{"BULL.ASC", "heraldn.dat", "news.dat"}), ListFiles());
  EXPECT_EQ("", console_);
}

// A missing news.dat counts as no items and not as an error, so the bulletins are still created
// and reported as DONE, with nothing in them.
TEST_F(BulletinWriterTest, NoItemsGiveEmptyBulletins) {
  RunWriters();  // news.txt exists, news.dat does not
  EXPECT_EQ("", ReadFile("BULL.ANS"));
  EXPECT_EQ("", ReadFile("BULL.TXT"));
  EXPECT_EQ(
      "Now creating BULL.ANS DONE\r\nNow creating BULL.ASC DONE\r\nNow creating BULL.TXT DONE\r\n",
      console_);
}

// Path and extensions lose their outer blanks, and a backslash separates directories. An empty
// extension switches off the ASCII and text writers but not the ANSI writer, which then writes
// "NEWS." with the dot kept. An empty path leaves names such as ".ANS".
TEST_F(BulletinWriterTest, BulletinNamesFromTrimmedPathAndExtensions) {
  struct Case {
    std::string path, ans, ascii, text;
    std::vector<std::string> files;
    std::string console;
  } cases[] = {
      {"  NEWS ",
       "",
       "AS",
       " T",
       {"NEWS.", "NEWS.AS", "NEWS.T"},
       "Now creating NEWS. DONE\r\nNow creating NEWS.AS DONE\r\nNow creating NEWS.T DONE\r\n"},
      {"",
       "ANS",
       "",
       "TXT",
       {".ANS", ".TXT"},
       "Now creating .ANS DONE\r\nNow creating .TXT DONE\r\n"},
      {"sub\\NEWS", "ANS", "", "", {}, "Now creating sub\\NEWS.ANS DONE\r\n"},
  };
  ASSERT_EQ(0, mkdir(PathOf("sub").c_str(), 0755));
  for (const Case& c : cases) {
    settings_.outputPath.Store(c.path);
    settings_.ansiExtension.Store(c.ans);
    settings_.asciiExtension.Store(c.ascii);
    settings_.textExtension.Store(c.text);
    console_.clear();
    RunWriters();
    std::vector<std::string> files = c.files;
    // These exist in every round: the settings, the two news files and the directory made above.
    // The bulletin under sub is not in this listing and is looked for at the end.
    for (const char* other : {"heraldn.dat", "news.dat", "news.txt", "sub"}) files.push_back(other);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, ListFiles()) << c.path;
    EXPECT_EQ(c.console, console_) << c.path;
    // Removed so that the next case lists its own bulletins alone.
    for (const std::string& name : c.files) {
      std::remove(PathOf(name).c_str());
    }
  }
  EXPECT_TRUE(Exists("sub/NEWS.ANS"));
}

// The names are compared as files and not as text: another case, a "./" or a way through "sub/.."
// still counts as the board file. The stop comes before the name is printed and before a file is
// touched.
TEST_F(BulletinWriterTest, BulletinThatWouldReachABoardFileStopsBeforeAnything) {
  WriteFile("heraldn.cfg", "SEPARATOR=***\r\n");
  WriteFile("BULL.ANS", "old bulletin");
  WriteItems({{"A", "", {}}});
  struct Case {
    std::string path, extension;
  } cases[] = {
      {"NEWS", "TXT"},    {"./News", "txt"},  {"NEWS", "OLD"},  // News.old need not exist yet
      {"HERALDN", "CFG"}, {"heraldn", "DAT"}, {"sub/../news", "DAT"},
  };
  ASSERT_EQ(0, mkdir(PathOf("sub").c_str(), 0755));
  // Stored before the listing is taken, so that heraldn.dat is already in it when ErrorOf stores
  // the settings again.
  WriteSettings(settings_);
  std::vector<std::string> before = ListFiles();
  for (const Case& c : cases) {
    settings_.outputPath.Store(c.path);
    // Gives the forbidden extension to one writer at a time and runs just that writer, as each has
    // to refuse on its own.
    for (std::size_t kind = 0; kind < 3; ++kind) {
      settings_.ansiExtension.Store(kind == 0 ? c.extension : "ANS");
      settings_.asciiExtension.Store(kind == 1 ? c.extension : "");
      settings_.textExtension.Store(kind == 2 ? c.extension : "");
      console_.clear();
      const char* key = kind == 0 ? "ANSEXT" : (kind == 1 ? "ASCIIEXT" : "TEXTEXT");
      std::function<void()> writer = [key] { WriteBulletin(Row(key)); };
      EXPECT_EQ(kBadFileName, ErrorOf(writer)) << c.path << "." << c.extension << " " << kind;
      EXPECT_EQ("", console_);
      EXPECT_EQ(before, ListFiles());
      EXPECT_EQ("the items come from news.dat\r\n", ReadFile("news.txt"));
      EXPECT_EQ("old bulletin", ReadFile("BULL.ANS"));
    }
  }
}

TEST_F(BulletinWriterTest, ReplacedBulletinKeepsItsSpellingAndPermissions) {
  WriteFile("bull.ans", "old");
  ASSERT_EQ(0, chmod(PathOf("bull.ans").c_str(), 0604));
  // Already takes the temporary name, so the writer has to cope with it and leave none behind.
  WriteFile("BULL.ANS~new", "stale from a killed run");
  settings_.asciiExtension.Store("");
  settings_.textExtension.Store("");
  WriteItems({{"A", "", {}}});
  RunWriters();
  EXPECT_EQ((std::vector<std::string>{"bull.ans", "heraldn.dat", "news.dat", "news.txt"}),
            ListFiles());
  EXPECT_EQ(
      kEsc + "[40m" + kEnd + AnsiBox("A    ") + kEnd + kEnd + kPauseColour + kPause + "|PA" + kEnd,
      ReadFile("bull.ans"));
  struct stat info;
  ASSERT_EQ(0, stat(PathOf("bull.ans").c_str(), &info));
  // 0604 differs from the 0644 a new file gets under the common umask of 022, so the old mode must
  // have been carried over. The mask drops the file type bits.
  EXPECT_EQ(0604u, info.st_mode & 07777);
  // The run still names the bulletin as it built the name.
  EXPECT_EQ("Now creating BULL.ANS DONE\r\n", console_);
}

// The first item fits and is formatted before the second stops the run (40 + 4 + 11 = 55
// characters), so a bulletin written in place would already be damaged by then.
TEST_F(BulletinWriterTest, ErrorStopWhileWritingLeavesTheOldBulletin) {
  WriteFile("BULL.ANS", "old ansi");
  WriteFile("BULL.ASC", "old ascii");
  // The header text grows to 55 characters with the four blanks between.
  WriteItems({{"Fits", "", {"body"}}, {Repeat(40, 'h'), Repeat(11, 'd'), {}}});
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf(WriteAnsi));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { WriteBulletin(Row("ASCIIEXT")); }));
  EXPECT_EQ("old ansi", ReadFile("BULL.ANS"));
  EXPECT_EQ("old ascii", ReadFile("BULL.ASC"));
  EXPECT_EQ(
      (std::vector<std::string>{"BULL.ANS", "BULL.ASC", "heraldn.dat", "news.dat", "news.txt"}),
      ListFiles());
  // Neither DONE nor a line end follows a name whose writer stopped, so the two messages run
  // together.
  EXPECT_EQ("Now creating BULL.ANSNow creating BULL.ASC", console_);
}

// The name is printed before the bulletin is opened, so the console shows which path failed. The
// news files stay as they were.
TEST_F(BulletinWriterTest, MissingBulletinDirectoryStopsAfterTheNameIsShown) {
  settings_.outputPath.Store("nowhere\\NEWS");
  WriteItems({{"A", "", {}}});
  EXPECT_EQ(kPathNotFound, ErrorOf(WriteAnsi));
  EXPECT_EQ("Now creating nowhere\\NEWS.ANS", console_);
  EXPECT_EQ((std::vector<std::string>{"heraldn.dat", "news.dat", "news.txt"}), ListFiles());
}

// The name is already printed when the directory is found in the way. The directory must survive,
// and no temporary file may remain next to it.
TEST_F(BulletinWriterTest, DirectoryInTheBulletinsPlaceStopsTheRun) {
  ASSERT_EQ(0, mkdir(PathOf("BULL.ANS").c_str(), 0755));
  WriteItems({{"A", "", {}}});
  EXPECT_EQ(kPathFileAccessError, ErrorOf(WriteAnsi));
  EXPECT_EQ("Now creating BULL.ANS", console_);
  EXPECT_EQ((std::vector<std::string>{"BULL.ANS", "heraldn.dat", "news.dat", "news.txt"}),
            ListFiles());
}

}  // namespace
}  // namespace heraldn

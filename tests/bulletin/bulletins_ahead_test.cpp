#include "bulletin/bulletins_ahead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bulletin/block_writer.h"
#include "bulletin/bulletin_formats.h"
#include "bulletin/item_format.h"
#include "config/output_settings_record.h"
#include "news/news_item_record.h"
#include "news/news_source.h"
#include "support/access/directory_listing.h"
#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/files/replacement_file.h"
#include "support/os/processors.h"
#include "tests/board_fixture.h"

namespace heraldn {
namespace {

using testing::BoardFixture;

const BulletinFormat& kAnsiRow = kBulletinFormats[0];
const BulletinFormat& kAsciiRow = kBulletinFormats[3];
const BulletinFormat& kTextRow = kBulletinFormats[4];

class BulletinsAheadTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    if (UsableProcessors() < 2) GTEST_SKIP() << "on one processor nothing is made ahead";
    EnterBoard();
    // As in a run, which lists the board: a name listed as absent is known to be.
    StartListingForRun();
    std::memset(&board_, ' ', sizeof board_);
    board_.outputs = OutputSettingsRecord::None();
    SettingsRecord& settings = board_.settings;
    settings.outputPath.Store("BULL");
    settings.ansiExtension.Store("ANS");
    settings.asciiExtension.Store("ASC");
    settings.textExtension.Store("TXT");
    settings.clearScreen.Set(0);
    settings.background.Set(0);
    settings.boxType.Set(2);
    settings.separator.Store("***");
    // Enough items for news.dat to be worth a thread, each with a line of markup.
    const int items = static_cast<int>(BulletinsAhead::kWorthFrom / kNewsItemRecordLength) + 5;
    NewsItemRecord record;
    record.Clear();
    const int number = AvailableFileNumber();
    OpenRecordFile("news.dat", number, kNewsItemRecordLength);
    for (int n = 1; n <= items; ++n) {
      record.itemNumber.Set(static_cast<std::int16_t>(n));
      record.headline.Store("Headline " + std::to_string(n));
      record.bodyLines[0].Store("line {1" + std::to_string(n % 6) + "}of{**} " + std::to_string(n));
      record.lineCount.Set(1);
      WriteRecord(number, n, &record);
    }
    CloseFile(number);
  }

  void TearDown() override {
    StopListing();
    BoardFixture::TearDown();
  }

  // The bytes of row as its own turn makes them.
  std::string MadeByItsTurn(const BulletinFormat& row) {
    struct Silent final : ItemReports {
      void MarkupNamesNoColour(const NewsItemRecord& /*item*/, int /*slot*/) override {}
      [[noreturn]] void HeaderTooWide(const NewsItemRecord& /*item*/) override { throw 0; }
    } reports;
    {
      ReplacementFile file(ResolveName("turn"), "turn~new");
      ItemRecordReader items;
      WriteItems(items, *row.makeFormat(board_.settings, board_.outputs), reports, file);
      items.Close();
      file.Commit(ReplacementFile::Durability::kRenameOnly);
    }
    std::string bytes = ReadFile("turn");
    unlink(PathOf("turn").c_str());
    return bytes;
  }

  // The rows after the ANSI bulletin started ahead while it would be written.
  void StartAhead(BulletinsAhead& ahead) {
    ItemRecordReader items;
    ahead.Start(kAnsiRow, board_, items);
    items.Close();
  }

  BoardSettings board_;
};

// Each turn takes its bulletin made ahead, the text bulletin a copy of the ASCII one,
// with the bytes its turn would have made.
TEST_F(BulletinsAheadTest, EachTurnTakesTheBytesItWouldMake) {
  const std::string plain = MadeByItsTurn(kAsciiRow);
  BulletinsAhead ahead;
  StartAhead(ahead);
  for (const BulletinFormat* row : {&kAsciiRow, &kTextRow}) {
    const ResolvedName name = ResolveName(row->NameIn(board_.settings, board_.outputs));
    std::unique_ptr<ReplacementFile> file = ahead.Take(*row, board_, name);
    ASSERT_NE(nullptr, file) << row->extensionKey;
    file->Commit(ReplacementFile::Durability::kRenameOnly);
    EXPECT_TRUE(plain == ReadFile(DisplayName(name))) << row->extensionKey;
  }
  EXPECT_EQ(nullptr, ahead.Take(kAnsiRow, board_, ResolveName("BULL.ANS")));
}

// A turn that read other settings, resolved another name, or comes after a turn that
// made its own, takes nothing, and nothing made ahead is left in the board.
TEST_F(BulletinsAheadTest, ATurnThatDiffersTakesNothingAndNothingIsLeft) {
  BoardSettings other = board_;
  other.settings.boxType.Set(3);
  const struct {
    const char* what;
    const BoardSettings& settings;
    const char* name;
  } kCases[] = {
      {"other settings", other, "BULL.ASC"},
      {"another name", board_, "bull.asc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      BulletinsAhead ahead;
      StartAhead(ahead);
      EXPECT_EQ(nullptr, ahead.Take(kAsciiRow, c.settings, ResolveName(c.name)));
      // The text bulletin is a copy of bytes its turn no longer takes.
      EXPECT_EQ(nullptr, ahead.Take(kTextRow, board_, ResolveName("BULL.TXT")));
    }
    EXPECT_EQ(std::vector<std::string>{"news.dat"}, ListFiles());
  }
  // Stopped before any turn: the run stopped in the ANSI bulletin.
  {
    BulletinsAhead ahead;
    StartAhead(ahead);
  }
  EXPECT_EQ(std::vector<std::string>{"news.dat"}, ListFiles());
}

}  // namespace
}  // namespace heraldn

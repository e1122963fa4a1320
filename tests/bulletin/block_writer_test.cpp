/*
 * Runs numbered items from a news.dat through WriteItems and compares the bulletin bytes and the
 * order of the reports with what the item numbers predict. FakeFormat derives an item's text and
 * its unnamed slots from the number alone, and RecordedReports keeps what the writer said.
 * ReportsUpTo rebuilds the expected reports by the same rule. Item counts and refused items are
 * chosen around the block boundaries.
 */
#include "bulletin/block_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "news/news_item_record.h"
#include "news/news_source.h"
#include "support/access/file_names.h"
#include "support/files/file_table.h"
#include "support/files/record_file.h"
#include "support/files/replacement_file.h"
#include "support/report/run_error.h"
#include "support/text/text.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using testing::BoardFixture;

// Items over several blocks, the last one part full.
constexpr int kItemsInBlocks = 3 * kItemsPerBlock + 7;

std::string ItemLine(int number) { return "item " + std::to_string(number) + "\n"; }

// Item N is "item N\n" copies times; it names no colour in its body slots 0 to
// N % 3 - 1, and the item numbered refused has a header too wide.
class FakeFormat final : public ItemFormat {
 public:
  // Items are numbered from 1, so a refused of 0 refuses none.
  FakeFormat(int copies, int refused) : copies_(copies), refused_(refused) {}

  // An upper bound for any item: the widest 16-bit number gives "item 32767\n", 11 bytes a copy,
  // and smaller numbers need no more.
  std::size_t MaxItemBytes(int /*bodyLines*/) const override {
    return static_cast<std::size_t>(copies_) * ItemLine(INT16_MAX).size();
  }

  // Returns the position after the last byte put. The refusal comes before any slot is pushed, so
  // a refused item adds no colour reports of its own. Item 5 pushes slots 0 and 1, item 6 none.
  char* Put(char* at, const NewsItemRecord& item, std::vector<int>& unnamedSlots) const override {
    int number = item.itemNumber.Get();
    if (number == refused_) return nullptr;
    for (int slot = 0; slot < number % 3; ++slot) unnamedSlots.push_back(slot);
    std::string line = ItemLine(number);
    for (int copy = 0; copy < copies_; ++copy) at = PutBytes(at, line);
    return at;
  }

 private:
  int copies_;
  int refused_;
};

// What the writer said, in order.
class RecordedReports final : public ItemReports {
 public:
  void MarkupNamesNoColour(const NewsItemRecord& item, int slot) override {
    said.push_back("item " + std::to_string(item.itemNumber.Get()) + " slot " +
                   std::to_string(slot));
  }

  [[noreturn]] void HeaderTooWide(const NewsItemRecord& item) override {
    // Recorded before ErrorStop, which does not return, so the test can still read it after the
    // stop.
    said.push_back("item " + std::to_string(item.itemNumber.Get()) + " too wide");
    ErrorStop(kIllegalFunctionCall, {"news.txt", 0, 0, "too wide"});
  }

  std::vector<std::string> said;
};

class BlockWriterTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }

  // news.dat of items numbered 1 to count.
  static void WriteItemFile(int count) {
    NewsItemRecord record;
    record.Clear();
    int number = AvailableFileNumber();
    OpenRecordFile("news.dat", number, kNewsItemRecordLength);
    // Record n holds item n. The other fields stay as Clear left them, as FakeFormat reads the
    // number alone.
    for (int n = 1; n <= count; ++n) {
      record.itemNumber.Set(static_cast<std::int16_t>(n));
      WriteRecord(number, n, &record);
    }
    CloseFile(number);
  }

  // The items of news.dat into "bulletin".
  static void WriteBulletinOf(const FakeFormat& format, RecordedReports& reports) {
    // An error stop in WriteItems leaves this function before Commit, so the bulletin does not
    // appear under its final name.
    ReplacementFile bulletin(ResolveName("bulletin"), "bulletin~new");
    ItemRecordReader items;
    WriteItems(items, format, reports, bulletin);
    items.Close();
    bulletin.Commit(ReplacementFile::Durability::kRenameOnly);
  }

  // For last = 4 this gives item 1 slot 0, item 2 slots 0 and 1, and item 4 slot 0; item 3 reports
  // nothing.
  static std::vector<std::string> ReportsUpTo(int last) {
    std::vector<std::string> said;
    for (int n = 1; n <= last; ++n) {
      for (int slot = 0; slot < n % 3; ++slot) {
        said.push_back("item " + std::to_string(n) + " slot " + std::to_string(slot));
      }
    }
    return said;
  }
};

TEST_F(BlockWriterTest, BytesAndReportsComeInTheItemsOrderAcrossBlocks) {
  // Small items wait for a write over many blocks; large ones go out within a block.
  const int largeCopies = static_cast<int>(kGatheredItemBytes / 16 / ItemLine(1).size());
  // One item, then one below, exactly at and one above a full block, then several blocks with a
  // partial last one.
  for (int items : {1, kItemsPerBlock - 1, kItemsPerBlock, kItemsPerBlock + 1, kItemsInBlocks}) {
    WriteItemFile(items);
    // largeCopies makes an item about a sixteenth of kGatheredItemBytes, so roughly sixteen items
    // reach that size.
    for (int copies : {1, largeCopies}) {
      FakeFormat format(copies, 0);
      RecordedReports reports;
      WriteBulletinOf(format, reports);
      std::string expected;
      for (int n = 1; n <= items; ++n) {
        for (int copy = 0; copy < copies; ++copy) expected += ItemLine(n);
      }
      SCOPED_TRACE(std::to_string(items) + " items of " + std::to_string(copies) + " lines");
      EXPECT_EQ(expected, ReadFile("bulletin"));
      EXPECT_EQ(ReportsUpTo(items), reports.said);
    }
  }
}

TEST_F(BlockWriterTest, HeaderTooWideStopsAfterTheReportsOfTheItemsBefore) {
  // The first item of all, the last of the first block and the fifth of the third block.
  for (int refused : {1, kItemsPerBlock, 2 * kItemsPerBlock + 5}) {
    SCOPED_TRACE("item " + std::to_string(refused) + " refused");
    WriteItemFile(kItemsInBlocks);
    FakeFormat format(1, refused);
    RecordedReports reports;
    EXPECT_EQ(kIllegalFunctionCall, testing::ErrorOf([&] { WriteBulletinOf(format, reports); }));
    // The stop skipped items.Close(), so open files are closed here before the next round writes
    // news.dat again.
    CloseAllFilesAfterError();
    std::vector<std::string> expected = ReportsUpTo(refused - 1);
    expected.push_back("item " + std::to_string(refused) + " too wide");
    EXPECT_EQ(expected, reports.said);
    // Neither "bulletin" nor "bulletin~new" may be left behind.
    EXPECT_EQ((std::vector<std::string>{"news.dat"}), ListFiles());
  }
}

}  // namespace
}  // namespace heraldn

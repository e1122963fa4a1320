#include "bulletin/block_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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

// The items that fill every slot; one more is in the first block to reuse a slot.
constexpr int kItemsInAllSlots = static_cast<int>(kBlockSlots) * kItemsPerBlock;

std::string ItemLine(int number) { return "item " + std::to_string(number) + "\n"; }

// Item N is "item N\n" copies times; it names no colour in its body slots 0 to
// N % 3 - 1, and the item numbered refused has a header too wide.
class FakeFormat final : public ItemFormat {
 public:
  FakeFormat(int copies, int refused) : copies_(copies), refused_(refused) {}

  std::size_t MaxItemBytes(int /*bodyLines*/) const override {
    return static_cast<std::size_t>(copies_) * ItemLine(INT16_MAX).size();
  }

  char* Put(char* at, const NewsItemRecord& item, std::vector<int>& unnamedSlots) const override {
    int number = item.itemNumber.Get();
    if (number == refused_) return nullptr;
    for (int slot = 0; slot < number % 3; ++slot) unnamedSlots.push_back(slot);
    std::string line = ItemLine(number);
    for (int copy = 0; copy < copies_; ++copy) at = PutBytes(at, line);
    std::lock_guard<std::mutex> lock(mutex_);
    ++put_;
    putOne_.notify_all();
    return at;
  }

  // Until count items are put, or for a quarter of a second when the slots cannot
  // hold them all yet.
  void AwaitPuts(int count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    putOne_.wait_for(lock, std::chrono::milliseconds(250), [&] { return put_ >= count; });
  }

 private:
  int copies_;
  int refused_;
  mutable std::mutex mutex_;
  mutable std::condition_variable putOne_;
  mutable int put_ = 0;
};

// What the writing thread said, in order. With stall, its first report past the
// first block waits for the helpers to run as far ahead as they can: a slot made
// again while its bytes still wait is then surely overwritten before they go out.
class RecordedReports final : public ItemReports {
 public:
  RecordedReports(const FakeFormat& format, int items, bool stall)
      : format_(format), items_(items), stall_(stall) {}

  void MarkupNamesNoColour(const NewsItemRecord& item, int slot) override {
    int number = item.itemNumber.Get();
    if (stall_ && number > kItemsPerBlock) {
      format_.AwaitPuts(items_);
      stall_ = false;
    }
    said.push_back("item " + std::to_string(number) + " slot " + std::to_string(slot));
  }

  [[noreturn]] void HeaderTooWide(const NewsItemRecord& item) override {
    said.push_back("item " + std::to_string(item.itemNumber.Get()) + " too wide");
    ErrorStop(kIllegalFunctionCall, {"news.txt", 0, 0, "too wide"});
  }

  std::vector<std::string> said;

 private:
  const FakeFormat& format_;
  int items_;
  bool stall_;
};

class BlockPipelineTest : public BoardFixture {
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
    for (int n = 1; n <= count; ++n) {
      record.itemNumber.Set(static_cast<std::int16_t>(n));
      WriteRecord(number, n, &record);
    }
    CloseFile(number);
  }

  // The items of news.dat through the pipeline into "bulletin", through one pipeline
  // of its own or through the one given.
  static void WriteBulletinOf(const FakeFormat& format, RecordedReports& reports, int helpers,
                              BlockPipeline* shared = nullptr) {
    ReplacementFile bulletin(ResolveName("bulletin"), "bulletin~new");
    ItemRecordReader items;
    if (shared != nullptr) {
      shared->WriteItems(items, format, reports, bulletin);
    } else {
      WriteItems(items, format, reports, bulletin, helpers);
    }
    items.Close();
    bulletin.Commit(ReplacementFile::Durability::kRenameOnly);
  }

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

TEST_F(BlockPipelineTest, BytesAndReportsComeInTheItemsOrderAcrossBlocksAndSlots) {
  // Small items wait for a write over many blocks; large ones go out within a block.
  const int largeCopies = static_cast<int>(kGatheredItemBytes / 16 / ItemLine(1).size());
  for (int items : {1, kItemsPerBlock - 1, kItemsPerBlock, kItemsPerBlock + 1, kItemsInAllSlots,
                    kItemsInAllSlots + 1}) {
    WriteItemFile(items);
    for (int copies : {1, largeCopies}) {
      for (int helpers : {0, 3}) {
        FakeFormat format(copies, 0);
        RecordedReports reports(format, items, helpers > 0);
        WriteBulletinOf(format, reports, helpers);
        std::string expected;
        for (int n = 1; n <= items; ++n) {
          for (int copy = 0; copy < copies; ++copy) expected += ItemLine(n);
        }
        SCOPED_TRACE(std::to_string(items) + " items of " + std::to_string(copies) + " lines, " +
                     std::to_string(helpers) + " helpers");
        EXPECT_EQ(expected, ReadFile("bulletin"));
        EXPECT_EQ(ReportsUpTo(items), reports.said);
      }
    }
  }
}

TEST_F(BlockPipelineTest, HeaderTooWideStopsAfterTheReportsOfTheItemsBefore) {
  const int refused = 2 * kItemsPerBlock + 5;
  WriteItemFile(kItemsInAllSlots + 1);
  for (int helpers : {0, 3}) {
    FakeFormat format(1, refused);
    RecordedReports reports(format, 0, false);
    EXPECT_EQ(kIllegalFunctionCall,
              testing::ErrorOf([&] { WriteBulletinOf(format, reports, helpers); }))
        << helpers;
    CloseAllFilesAfterError();
    std::vector<std::string> expected = ReportsUpTo(refused - 1);
    expected.push_back("item " + std::to_string(refused) + " too wide");
    EXPECT_EQ(expected, reports.said) << helpers;
    EXPECT_EQ((std::vector<std::string>{"news.dat"}), ListFiles()) << helpers;
  }
}

// A run's bulletins share one pipeline: each bulletin, also one after a bulletin
// that stopped with its later blocks made ahead, gets its own items in its own
// format, never a slot or a job of the one before.
TEST_F(BlockPipelineTest, OnePipelineServesBulletinAfterBulletinAndAfterAStop) {
  const int items = kItemsInAllSlots + kItemsPerBlock + 1;
  WriteItemFile(items);
  const struct {
    int copies;
    int refused;
  } kBulletins[] = {{1, 0}, {3, 2 * kItemsPerBlock + 5}, {2, 0}, {1, kItemsPerBlock - 1}, {4, 0}};
  for (int helpers : {0, 3}) {
    BlockPipeline pipeline(helpers);
    // Each format lives on at an address of its own, as a run's bulletins' formats do.
    std::vector<std::unique_ptr<FakeFormat>> formats;
    for (const auto& bulletin : kBulletins) {
      SCOPED_TRACE(std::to_string(helpers) + " helpers, " + std::to_string(bulletin.copies) +
                   " copies, item " + std::to_string(bulletin.refused) + " refused");
      const FakeFormat& format =
          *formats.emplace_back(std::make_unique<FakeFormat>(bulletin.copies, bulletin.refused));
      RecordedReports reports(format, items, false);
      const int error =
          testing::ErrorOf([&] { WriteBulletinOf(format, reports, helpers, &pipeline); });
      const int last = bulletin.refused > 0 ? bulletin.refused - 1 : items;
      std::vector<std::string> said = ReportsUpTo(last);
      if (bulletin.refused > 0) {
        CloseAllFilesAfterError();
        EXPECT_EQ(kIllegalFunctionCall, error);
        said.push_back("item " + std::to_string(bulletin.refused) + " too wide");
      } else {
        EXPECT_EQ(0, error);
        std::string expected;
        for (int n = 1; n <= items; ++n) {
          for (int copy = 0; copy < bulletin.copies; ++copy) expected += ItemLine(n);
        }
        EXPECT_EQ(expected, ReadFile("bulletin"));
      }
      EXPECT_EQ(said, reports.said);
    }
  }
}

}  // namespace
}  // namespace heraldn

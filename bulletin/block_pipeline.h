// news.dat's items made into a bulletin's bytes a block at a time. Helper threads read
// blocks and put their items through the format, several blocks ahead, while the
// calling thread reports what they noted and writes the bytes, in the items' order,
// as if each item had been made just before its bytes went out.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "bulletin/item_format.h"
#include "news/news_item_record.h"
#include "news/news_source.h"
#include "support/files/replacement_file.h"

namespace heraldn {

// news.dat's items a block: one read.
inline constexpr int kItemsPerBlock = ItemRecordReader::kRecordsPerBlock;
// Blocks in memory at once, each in a slot of its own, which it keeps while its bytes
// wait to be written.
inline constexpr std::size_t kBlockSlots = 10;
// Beyond this many blocks whose bytes wait, those bytes are copied out of their slots
// so that the helpers stay ahead.
inline constexpr std::size_t kMostBlocksWaiting = 4;
// Items are gathered to about this many bytes before they go to the file.
inline constexpr std::size_t kGatheredItemBytes = 128 * 1024;

// What the writing thread says of what the format noted of an item.
class ItemReports {
 public:
  virtual ~ItemReports() = default;
  // A body slot of the item whose markup names no colour.
  virtual void MarkupNamesNoColour(const NewsItemRecord& item, int slot) = 0;
  // The item whose header is too wide for its box: the run stops there.
  [[noreturn]] virtual void HeaderTooWide(const NewsItemRecord& item) = 0;
};

// Where a bulletin's bytes go, in the items' order, on the writing thread: its file,
// or what makes its file of them.
class BulletinBytes {
 public:
  virtual ~BulletinBytes() = default;
  virtual void Write(std::span<const std::string_view> pieces) = 0;
  // After the last item's bytes.
  virtual void Finish() {}
};

// The helper threads and the blocks' slots of a run, set up once for all of its
// bulletins: that many helpers besides the calling thread, started with the first
// bulletin of more than one block.
class BlockPipeline {
 public:
  explicit BlockPipeline(int helpers);
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // Every item of news.dat up to the first itemNumber 0, in format's bytes, to
  // bulletin (the helpers stay out of a bulletin of one block). What the items'
  // reading, reports or writing stop at stops it there, and the pipeline serves the
  // next bulletin all the same.
  void WriteItems(ItemRecordReader& reader, const ItemFormat& format, ItemReports& reports,
                  BulletinBytes& bulletin);
  // The same straight into the bulletin's file.
  void WriteItems(ItemRecordReader& reader, const ItemFormat& format, ItemReports& reports,
                  ReplacementFile& bulletin);

 private:
  struct Slots;
  int helpers_;
  std::unique_ptr<Slots> slots_;
};

// The same through a pipeline of its own.
void WriteItems(ItemRecordReader& reader, const ItemFormat& format, ItemReports& reports,
                BulletinBytes& bulletin, int helpers);
// The same straight into the bulletin's file.
void WriteItems(ItemRecordReader& reader, const ItemFormat& format, ItemReports& reports,
                ReplacementFile& bulletin, int helpers);

}  // namespace heraldn

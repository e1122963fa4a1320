// news.dat's items made into a bulletin's bytes a block at a time: each block read,
// its items put through the format, what the format noted reported in the items'
// order, and the bytes gathered into large writes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "bulletin/item_format.h"
#include "news/news_item_record.h"
#include "news/news_source.h"
#include "support/files/replacement_file.h"

namespace heraldn {

// news.dat's items a block: one read.
inline constexpr int kItemsPerBlock = ItemRecordBlocks::kRecordsPerBlock;
// Items are gathered to about this many bytes before they go to the file.
inline constexpr std::size_t kGatheredItemBytes = 128 * 1024;

// What the writer says of what the format noted of an item.
class ItemReports {
 public:
  virtual ~ItemReports() = default;
  // A body slot of the item whose markup names no colour.
  virtual void MarkupNamesNoColour(const NewsItemRecord& item, int slot) = 0;
  // The item whose header is too wide for its box: the run stops there.
  [[noreturn]] virtual void HeaderTooWide(const NewsItemRecord& item) = 0;
};

// Where a bulletin's bytes go, in the items' order: its file,
// or what makes its file of them.
class BulletinBytes {
 public:
  virtual ~BulletinBytes() = default;
  virtual void Write(std::span<const std::string_view> pieces) = 0;
  // After the last item's bytes.
  virtual void Finish() {}
};

// Every item of news.dat up to the first itemNumber 0, in format's bytes, to
// bulletin. What the items' reading, reports or writing stop at stops it there.
void WriteItems(ItemRecordBlocks& blocks, const ItemFormat& format, ItemReports& reports,
                BulletinBytes& bulletin);
// The same straight into the bulletin's file.
void WriteItems(ItemRecordBlocks& blocks, const ItemFormat& format, ItemReports& reports,
                ReplacementFile& bulletin);

}  // namespace heraldn

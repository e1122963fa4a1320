#include "bulletin/block_writer.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "support/text/text.h"

namespace heraldn {

namespace {

// Whole items gathered into large writes: one goes out once the items gathered reach
// kGatheredItemBytes. The items are written from where their block made them, so
// before the block is made again, Keep copies the bytes waiting into storage of its
// own.
class GatheredBulletin {
 public:
  GatheredBulletin(BulletinBytes& bulletin, std::size_t largestItem)
      : bulletin_(bulletin), storage_(kGatheredItemBytes + largestItem, '\0') {}
  void Add(std::string_view item) {
    if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == item.data()) {
      pieces_.back() = std::string_view(pieces_.back().data(), pieces_.back().size() + item.size());
    } else {
      pieces_.push_back(item);
    }
    used_ += item.size();
    if (used_ >= kGatheredItemBytes) WriteOut();
  }
  // The bytes waiting move to the storage of its own, so that no block holds them.
  void Keep() {
    std::size_t at = 0;
    for (std::string_view piece : pieces_) {
      if (piece.data() != storage_.data())
        std::memcpy(storage_.data() + at, piece.data(), piece.size());
      at += piece.size();
    }
    pieces_.clear();
    if (at > 0) pieces_.emplace_back(storage_.data(), at);
  }
  void WriteOut() {
    bulletin_.Write(std::span<const std::string_view>(pieces_));
    pieces_.clear();
    used_ = 0;
  }

 private:
  BulletinBytes& bulletin_;
  Text storage_;
  std::vector<std::string_view> pieces_;
  std::size_t used_ = 0;
};

// A block of news.dat's items and the bytes a bulletin makes of them, with what the
// run must report of them (markup that names no colour, a header too wide for its
// box), reported once the block is made, in the items' order.
struct FormattedBlock {
  // Filled by each read, so left uninitialised until then.
  std::unique_ptr<NewsItemRecord[]> records{new NewsItemRecord[kItemsPerBlock]};
  int items = 0;
  Text bytes;
  struct Made {
    std::size_t end;         // of its bytes
    std::size_t unnamedEnd;  // of its body slots in unnamedSlots
  };
  std::vector<Made> made;  // an item's, in order
  std::vector<int> unnamedSlots;
  int stoppedAt = -1;  // the item whose header does not fit
};

void FormatBlock(const ItemFormat& format, FormattedBlock& block) {
  block.made.clear();
  block.unnamedSlots.clear();
  block.stoppedAt = -1;
  std::size_t most = 0;
  for (int i = 0; i < block.items; ++i) {
    most += format.MaxItemBytes(block.records[static_cast<std::size_t>(i)].StoredLineCount());
  }
  if (block.bytes.size() < most) block.bytes.resize(most);
  char* const start = block.bytes.data();
  char* at = start;
  for (int i = 0; i < block.items; ++i) {
    at = format.Put(at, block.records[static_cast<std::size_t>(i)], block.unnamedSlots);
    if (at == nullptr) {
      block.stoppedAt = i;
      return;
    }
    block.made.push_back({static_cast<std::size_t>(at - start), block.unnamedSlots.size()});
  }
}

// The block's reports and bytes, item by item; a header too wide stops the run there.
void DeliverBlock(const FormattedBlock& block, ItemReports& reports, GatheredBulletin& gathered) {
  std::size_t from = 0;
  std::size_t note = 0;
  for (std::size_t i = 0; i < block.made.size(); ++i) {
    const NewsItemRecord& item = block.records[i];
    for (; note < block.made[i].unnamedEnd; ++note) {
      reports.MarkupNamesNoColour(item, block.unnamedSlots[note]);
    }
    std::size_t end = block.made[i].end;
    gathered.Add(std::string_view(block.bytes.data() + from, end - from));
    from = end;
  }
  if (block.stoppedAt >= 0) {
    reports.HeaderTooWide(block.records[static_cast<std::size_t>(block.stoppedAt)]);
  }
}

// A bulletin's bytes straight into its file.
class FileBytes final : public BulletinBytes {
 public:
  explicit FileBytes(ReplacementFile& file) : file_(file) {}
  void Write(std::span<const std::string_view> pieces) override { file_.Write(pieces); }

 private:
  ReplacementFile& file_;
};

}  // namespace

void WriteItems(ItemRecordBlocks& blocks, const ItemFormat& format, ItemReports& reports,
                BulletinBytes& bulletin) {
  GatheredBulletin gathered(bulletin, format.MaxItemBytes(kBodySlots));
  FormattedBlock block;
  for (;;) {
    block.items = blocks.NextBlock(block.records.get());
    FormatBlock(format, block);
    DeliverBlock(block, reports, gathered);
    if (block.items < kItemsPerBlock) break;
    // The one block is made again next: its bytes still waiting move first.
    gathered.Keep();
  }
  gathered.WriteOut();
}

void WriteItems(ItemRecordBlocks& blocks, const ItemFormat& format, ItemReports& reports,
                ReplacementFile& bulletin) {
  FileBytes file(bulletin);
  WriteItems(blocks, format, reports, file);
}

}  // namespace heraldn

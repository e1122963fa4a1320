#include "bulletin/block_pipeline.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "support/files/record_file.h"
#include "support/os/ordered_work.h"
#include "support/text/text.h"

namespace heraldn {

namespace {

// Whole items gathered into large writes: one goes out once the items gathered reach
// kGatheredItemBytes. The items are written from where their block made them, so a
// block stays in use until its bytes are out (OldestWaiting); Keep copies the bytes
// waiting into storage of its own.
class GatheredBulletin {
 public:
  GatheredBulletin(BulletinBytes& bulletin, std::size_t largestItem)
      : bulletin_(bulletin), storage_(kGatheredItemBytes + largestItem, '\0') {}
  // One item's bytes, made by the block with that number.
  void Add(std::string_view item, std::size_t block) {
    if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == item.data()) {
      pieces_.back() = std::string_view(pieces_.back().data(), pieces_.back().size() + item.size());
    } else {
      if (!oldestWaiting_) oldestWaiting_ = block;
      pieces_.push_back(item);
    }
    used_ += item.size();
    if (used_ >= kGatheredItemBytes) WriteOut();
  }
  // The first block whose bytes wait here, if any.
  std::optional<std::size_t> OldestWaiting() const { return oldestWaiting_; }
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
    oldestWaiting_.reset();
  }
  void WriteOut() {
    bulletin_.Write(std::span<const std::string_view>(pieces_));
    pieces_.clear();
    used_ = 0;
    oldestWaiting_.reset();
  }

 private:
  BulletinBytes& bulletin_;
  Text storage_;
  std::vector<std::string_view> pieces_;
  std::size_t used_ = 0;
  std::optional<std::size_t> oldestWaiting_;
};

// A block of news.dat's items and the bytes a bulletin makes of them. A helper
// thread reads the block and makes the bytes, and only notes what the run must
// report (a failed read, markup that names no colour, a header too wide for its
// box); the writing thread then reports it in the items' order.
struct FormattedBlock {
  // Filled by each read, so left uninitialised until then.
  std::unique_ptr<NewsItemRecord[]> records{new NewsItemRecord[kItemsPerBlock]};
  std::int32_t number = 0;  // from 0; -1: already read
  int readError = 0;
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
void DeliverBlock(const FormattedBlock& block, std::size_t number, ItemReports& reports,
                  GatheredBulletin& gathered) {
  std::size_t from = 0;
  std::size_t note = 0;
  for (std::size_t i = 0; i < block.made.size(); ++i) {
    const NewsItemRecord& item = block.records[i];
    for (; note < block.made[i].unnamedEnd; ++note) {
      reports.MarkupNamesNoColour(item, block.unnamedSlots[note]);
    }
    std::size_t end = block.made[i].end;
    gathered.Add(std::string_view(block.bytes.data() + from, end - from), number);
    from = end;
  }
  if (block.stoppedAt >= 0) {
    reports.HeaderTooWide(block.records[static_cast<std::size_t>(block.stoppedAt)]);
  }
}

bool IsLastBlock(const FormattedBlock& block) { return block.items < kItemsPerBlock; }

// A bulletin's bytes straight into its file.
class FileBytes final : public BulletinBytes {
 public:
  explicit FileBytes(ReplacementFile& file) : file_(file) {}
  void Write(std::span<const std::string_view> pieces) override { file_.Write(pieces); }

 private:
  ReplacementFile& file_;
};

}  // namespace

struct BlockPipeline::Slots {
  Slots(int helpers)
      : blocks(kBlockSlots), work(helpers, kBlockSlots, [this](std::size_t slot) { Fill(slot); }) {}

  void Fill(std::size_t slot) {
    FormattedBlock& block = blocks[slot];
    if (block.number >= 0) {
      block.readError =
          items->Read(block.number * kItemsPerBlock + 1, kItemsPerBlock, block.records.get());
      if (block.readError != 0) return;
      block.items = ItemRecordReader::ItemsInBlock(block.records.get());
    }
    FormatBlock(*format, block);
  }

  std::vector<FormattedBlock> blocks;
  std::optional<RecordReadHandle> items;
  const ItemFormat* format = nullptr;
  OrderedWork work;
};

BlockPipeline::BlockPipeline(int helpers) : helpers_(helpers) {}

BlockPipeline::~BlockPipeline() = default;

// With more than one block and a helper, the helpers read and make the blocks ahead
// while this thread reports and writes them in order; blocks read past the end of
// the list are dropped unseen.
void BlockPipeline::WriteItems(ItemRecordReader& reader, const ItemFormat& format,
                               ItemReports& reports, BulletinBytes& bulletin) {
  GatheredBulletin gathered(bulletin, format.MaxItemBytes(kBodySlots));
  FormattedBlock first;
  first.items = reader.NextBlock(first.records.get());
  if (IsLastBlock(first) || helpers_ == 0) {
    for (;;) {
      FormatBlock(format, first);
      DeliverBlock(first, 0, reports, gathered);
      // The one block is made again next: its bytes still waiting move first.
      gathered.Keep();
      if (IsLastBlock(first)) break;
      first.items = reader.NextBlock(first.records.get());
    }
    gathered.WriteOut();
    return;
  }
  if (!slots_) slots_ = std::make_unique<Slots>(helpers_);
  Slots& slots = *slots_;
  std::vector<FormattedBlock>& blocks = slots.blocks;
  std::swap(blocks[0], first);
  blocks[0].number = -1;
  slots.items = reader.Handle();
  slots.format = &format;
  OrderedWork& work = slots.work;
  std::size_t started = 0;
  std::size_t taken = 0;
  // However this bulletin ends, the jobs it started are over before the next one or
  // its format goes; what they met is this bulletin's no more.
  struct Drain {
    OrderedWork& work;
    const std::size_t& started;
    const std::size_t& taken;
    ~Drain() {
      for (std::size_t slot = taken; slot < started; ++slot) {
        try {
          work.Wait(slot % kBlockSlots);
        } catch (...) {  // NOLINT(bugprone-empty-catch): the bulletin's end decides
        }
      }
    }
  } drain{work, started, taken};
  work.Start(0);
  started = 1;
  std::int32_t nextBlock = reader.NextBlockNumber();
  for (;; ++taken) {
    if (auto oldest = gathered.OldestWaiting(); oldest && taken - *oldest >= kMostBlocksWaiting) {
      gathered.Keep();
    }
    // A slot whose bytes still wait is not made again.
    const std::size_t firstInUse = gathered.OldestWaiting().value_or(taken);
    for (; started - firstInUse < kBlockSlots; ++started) {
      FormattedBlock& block = blocks[started % kBlockSlots];
      block.number = nextBlock++;
      block.readError = 0;
      work.Start(started % kBlockSlots);
    }
    FormattedBlock& block = blocks[taken % kBlockSlots];
    work.Wait(taken % kBlockSlots);
    if (block.readError != 0) slots.items->Fail(block.readError);
    DeliverBlock(block, taken, reports, gathered);
    if (IsLastBlock(block)) {
      ++taken;
      // The blocks' bytes are written before their slots serve the next bulletin.
      gathered.WriteOut();
      return;
    }
  }
}

void BlockPipeline::WriteItems(ItemRecordReader& reader, const ItemFormat& format,
                               ItemReports& reports, ReplacementFile& bulletin) {
  FileBytes file(bulletin);
  WriteItems(reader, format, reports, file);
}

void WriteItems(ItemRecordReader& reader, const ItemFormat& format, ItemReports& reports,
                BulletinBytes& bulletin, int helpers) {
  BlockPipeline(helpers).WriteItems(reader, format, reports, bulletin);
}

void WriteItems(ItemRecordReader& reader, const ItemFormat& format, ItemReports& reports,
                ReplacementFile& bulletin, int helpers) {
  BlockPipeline(helpers).WriteItems(reader, format, reports, bulletin);
}

}  // namespace heraldn

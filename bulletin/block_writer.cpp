#include "bulletin/block_writer.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "support/text/text.h"

namespace heraldn {

namespace {

// A bulletin's bytes straight into its file.
class FileBytes final : public BulletinBytes {
 public:
  explicit FileBytes(ReplacementFile& file) : file_(file) {}
  void Write(std::span<const std::string_view> pieces) override { file_.Write(pieces); }

 private:
  ReplacementFile& file_;
};

}  // namespace

// Each item is made where the items before it end, in one buffer that goes out once
// it holds kGatheredItemBytes; the format notes an item's reports, which are made
// before its bytes count towards a write, so a stop meets the same bytes written.
void WriteItems(ItemRecordBlocks& blocks, const ItemFormat& format, ItemReports& reports,
                BulletinBytes& bulletin) {
  const std::unique_ptr<NewsItemRecord[]> records(new NewsItemRecord[kItemsPerBlock]);
  Text bytes(kGatheredItemBytes + format.MaxItemBytes(kBodySlots), '\0');
  std::size_t used = 0;
  std::vector<int> unnamedSlots;
  const auto writeOut = [&] {
    const std::string_view gathered(bytes.data(), used);
    bulletin.Write(std::span(&gathered, used > 0 ? 1 : 0));
    used = 0;
  };
  for (int items = kItemsPerBlock; items == kItemsPerBlock;) {
    items = blocks.NextBlock(records.get());
    for (int i = 0; i < items; ++i) {
      const NewsItemRecord& item = records[static_cast<std::size_t>(i)];
      unnamedSlots.clear();
      char* end = format.Put(bytes.data() + used, item, unnamedSlots);
      for (int slot : unnamedSlots) reports.MarkupNamesNoColour(item, slot);
      if (end == nullptr) reports.HeaderTooWide(item);
      used = static_cast<std::size_t>(end - bytes.data());
      if (used >= kGatheredItemBytes) writeOut();
    }
  }
  writeOut();
}

void WriteItems(ItemRecordBlocks& blocks, const ItemFormat& format, ItemReports& reports,
                ReplacementFile& bulletin) {
  FileBytes file(bulletin);
  WriteItems(blocks, format, reports, file);
}

}  // namespace heraldn

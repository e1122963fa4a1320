#include "news/news_item_record.h"

#include <cstring>

namespace heraldn {

void NewsItemRecord::Clear() {
  std::memset(static_cast<void*>(this), kBlank, sizeof *this);
  itemNumber.Set(0);
  lineCount.Set(0);
}

void NewsItemRecord::BlankSlotsFrom(int slot) {
  if (slot >= kBodySlots) return;
  std::memset(bodyLines[slot].bytes, kBlank, sizeof bodyLines[0] * (kBodySlots - slot));
}

int NewsItemRecord::StoredLineCount() const {
  int count = lineCount.Get();
  if (count < 0) return 0;
  return count > kBodySlots ? kBodySlots : count;
}

}  // namespace heraldn

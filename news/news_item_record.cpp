#include "news/news_item_record.h"

namespace heraldn {

void NewsItemRecord::Clear() {
  itemNumber.Set(0);
  dateLine.Store("");
  expiryDate.Store("");
  headline.Store("");
  for (auto& slot : bodyLines) slot.Store("");
  lineCount.Set(0);
}

int NewsItemRecord::StoredLineCount() const {
  int count = lineCount.Get();
  if (count < 0) return 0;
  return count > kBodySlots ? kBodySlots : count;
}

}  // namespace heraldn

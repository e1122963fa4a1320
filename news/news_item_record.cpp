/*
 * Blanks records and runs of body slots bytewise, relying on the fields lying side by side without
 * padding.
 */
#include "news/news_item_record.h"

#include <cstring>

namespace heraldn {

void NewsItemRecord::Clear() {
  std::memset(static_cast<void*>(this), kBlank, sizeof *this);
  // The fill also put blank bytes into both numbers, so they are set after it.
  itemNumber.Set(0);
  lineCount.Set(0);
}

void NewsItemRecord::BlankSlots(int from, int to) {
  if (to > kBodySlots) to = kBodySlots;
  if (from >= to) return;
  std::memset(bodyLines[from].bytes, kBlank,
              sizeof bodyLines[0] * static_cast<std::size_t>(to - from));
}

}  // namespace heraldn

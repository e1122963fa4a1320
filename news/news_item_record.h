// One news item as stored in news.dat: a 3274-byte NewsItemRecord; record n of the
// file holds item n of news.txt, and an itemNumber of 0 ends the list.
#pragma once

#include <cstddef>

#include "support/text/fixed_field.h"

namespace heraldn {

inline constexpr int kBodySlots = 35;

struct NewsItemRecord {
  Int16Field itemNumber;                 //    0  position in news.txt from 1; 0: no item
  FixedField<20> dateLine;               //    2  first header line
  FixedField<20> expiryDate;             //   22  second header line
  FixedField<80> headline;               //   42  third header line
  FixedField<90> bodyLines[kBodySlots];  //  122  slot k at 122 + 90 x (k - 1)
  Int16Field lineCount;                  // 3272  body lines stored, 0..35

  // itemNumber 0, lineCount 0, every text field blank.
  void Clear();
  // The body slots from slot from (from 0) up to slot to blank.
  void BlankSlots(int from, int to = kBodySlots);
  // lineCount limited to the 35 slots the record has; a negative count gives 0.
  // Inline: every writer asks it of every record.
  int StoredLineCount() const {
    int count = lineCount.Get();
    if (count < 0) return 0;
    return count > kBodySlots ? kBodySlots : count;
  }
};

inline constexpr int kNewsItemRecordLength = 3274;
static_assert(sizeof(NewsItemRecord) == kNewsItemRecordLength);
static_assert(offsetof(NewsItemRecord, dateLine) == 2);
static_assert(offsetof(NewsItemRecord, expiryDate) == 22);
static_assert(offsetof(NewsItemRecord, headline) == 42);
static_assert(offsetof(NewsItemRecord, bodyLines) == 122);
static_assert(offsetof(NewsItemRecord, lineCount) == 3272);

}  // namespace heraldn

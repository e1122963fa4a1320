// Fixed fields padded with blanks, read in one pass: the many short body lines of a
// bulletin then cost a few instructions each instead of a trim and a search.
#pragma once

#include <cstddef>

namespace heraldn {

struct PaddedFieldScan {
  std::size_t length = 0;    // the text without its trailing blanks, as TrimRightView
  bool holdsWanted = false;  // whether that text holds the byte asked for
};

// A field of Width bytes, 16 to 128; wanted is not the blank, so the blanks after the
// text never hold it. Made for the widths of news.dat's fields (padded_field.cpp).
template <std::size_t Width>
PaddedFieldScan ScanPaddedField(const char* field, char wanted);

}  // namespace heraldn

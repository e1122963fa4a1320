// Fixed fields padded with blanks, read in one pass: the many short body lines of a
// bulletin then cost a few instructions each instead of a trim and a search.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace heraldn {

struct PaddedFieldScan {
  std::size_t length = 0;    // the text without its trailing blanks, as TrimRightView
  bool holdsWanted = false;  // whether that text holds the byte asked for
};

// One bit a byte of a field of up to 128 bytes: bytes 0 to 63 in low, 64 to 127 in
// high.
struct ByteMask {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  // The first byte at or after start whose bit is set; 128 when there is none.
  std::size_t FirstFrom(std::size_t start) const {
    if (start < 64) {
      if (std::uint64_t bits = low & (~std::uint64_t{0} << start); bits != 0) {
        return static_cast<std::size_t>(std::countr_zero(bits));
      }
      start = 64;
    }
    if (start >= 128) return 128;
    std::uint64_t bits = high & (~std::uint64_t{0} << (start - 64));
    return bits != 0 ? 64 + static_cast<std::size_t>(std::countr_zero(bits)) : 128;
  }
};

// A field of Width bytes, 16 to 128; wanted is not the blank, so the blanks after the
// text never hold it. Made for the widths of news.dat's fields (padded_field.cpp).
template <std::size_t Width>
PaddedFieldScan ScanPaddedField(const char* field, char wanted);
// The scan takes thirty-two bytes a step where the processor has AVX2; for tests,
// sixteen (SSE2) all the same.
void UseSixteenByteStepsForTest(bool sixteen);
// Where the byte wanted stands in such a field.
template <std::size_t Width>
ByteMask WantedBytes(const char* field, char wanted);

}  // namespace heraldn

#include "support/text/padded_field.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/text/text.h"

namespace heraldn {

#if defined(__SSE2__)

namespace {

// One bit a byte: bytes 0 to 63 of the field in low, 64 to 127 in high.
struct ByteMask {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The mask of the lowest bytes bits.
constexpr std::uint64_t BitsFor(std::size_t bytes) {
  return bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
}

// The blanks of the sixteen bytes from at, and the wanted bytes gathered in found.
// at is known where the call is made, so the choice of word costs nothing; the last
// sixteen of a field whose width is not a multiple of sixteen overlap the ones before.
void ScanSixteen(const char* field, std::size_t at, __m128i wanted, ByteMask& blanks,
                 __m128i& found) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at));
  const auto bits = static_cast<std::uint64_t>(
      static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kBlank)))));
  if (at < 64) {
    blanks.low |= bits << at;
    if (at > 48) blanks.high |= bits >> (64 - at);
  } else {
    blanks.high |= bits << (at - 64);
  }
  found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, wanted));
}

template <std::size_t Width, std::size_t... Step>
PaddedFieldScan ScanEverySixteen(const char* field, char wanted, std::index_sequence<Step...>) {
  const __m128i wantedBytes = _mm_set1_epi8(wanted);
  ByteMask blanks;
  __m128i found = _mm_setzero_si128();
  (ScanSixteen(field, std::min(Step * 16, Width - 16), wantedBytes, blanks, found), ...);
  const std::uint64_t textLow = ~blanks.low & BitsFor(Width < 64 ? Width : 64);
  const std::uint64_t textHigh = ~blanks.high & BitsFor(Width > 64 ? Width - 64 : 0);
  const std::size_t length = textHigh != 0 ? 64 + static_cast<std::size_t>(std::bit_width(textHigh))
                                           : static_cast<std::size_t>(std::bit_width(textLow));
  return {length, _mm_movemask_epi8(found) != 0};
}

}  // namespace

#endif

template <std::size_t Width>
PaddedFieldScan ScanPaddedField(const char* field, char wanted) {
  static_assert(Width >= 16 && Width <= 128);
#if defined(__SSE2__)
  return ScanEverySixteen<Width>(field, wanted, std::make_index_sequence<(Width + 15) / 16>());
#else
  std::string_view text = TrimRightView(std::string_view(field, Width));
  return {text.size(), text.find(wanted) != std::string_view::npos};
#endif
}

template PaddedFieldScan ScanPaddedField<90>(const char* field, char wanted);

}  // namespace heraldn

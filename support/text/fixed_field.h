// Fixed-width fields inside records: text fields of W bytes filled with blanks, and
// 16-bit signed integers stored little-endian. Both are plain byte arrays, so a
// record made of them has no padding and its size is the sum of its fields.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "support/text/text.h"

namespace heraldn {

// The fixed-field rule: the first min(length, width) bytes, then blanks to the width.
// Inline, so that a field's width is known where it is stored: the blanks then go in
// as a few wide stores, and the text over them.
inline void StoreField(char* field, int width, std::string_view text) {
  auto size = static_cast<std::size_t>(width);
  std::memset(field, kBlank, size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}
// All width bytes of the field, filling blanks included.
Text FieldText(const char* field, int width);

// Little-endian encoding of the record integers: the only place it is done. Inline:
// every record's numbers are read for every bulletin.
inline void EncodeInt16(unsigned char* bytes, std::int16_t value) {
  auto pattern = static_cast<std::uint16_t>(value);
  bytes[0] = static_cast<unsigned char>(pattern & 0xFFu);
  bytes[1] = static_cast<unsigned char>(pattern >> 8);
}
inline std::int16_t DecodeInt16(const unsigned char* bytes) {
  auto pattern = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return static_cast<std::int16_t>(pattern);
}

template <int W>
struct FixedField {
  static_assert(W >= 1 && W <= kMaxTextLength);
  static constexpr int kWidth = W;
  char bytes[W];

  void Store(std::string_view text) { StoreField(bytes, W, text); }
  // Store's bytes, for a text from whose start W bytes may be read (a line in a read
  // buffer, with what follows it): the W bytes go in sixteen at a time, each the
  // text's byte where it has one there, else a blank. (The copy of a length known only
  // at run time that Store makes is a rep movs, which takes about as long to start.)
  void StoreFromRoom(std::string_view text) {
#if defined(__SSE2__)
    static_assert(W >= 16 && W <= 127);
    constexpr auto kBytes = static_cast<std::size_t>(W);
    const __m128i length = _mm_set1_epi8(static_cast<char>(std::min(text.size(), kBytes)));
    const __m128i blanks = _mm_set1_epi8(kBlank);
    const __m128i steps = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    auto put = [&](std::size_t at) {
      __m128i given = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      __m128i keep =
          _mm_cmpgt_epi8(length, _mm_add_epi8(steps, _mm_set1_epi8(static_cast<char>(at))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at),
                       _mm_or_si128(_mm_and_si128(keep, given), _mm_andnot_si128(keep, blanks)));
    };
    // Written out, not a loop: the compiler keeps such a loop as one.
    [&put]<std::size_t... kStep>(std::index_sequence<kStep...>) { (put(16 * kStep), ...); }
    (std::make_index_sequence<(kBytes - 1) / 16>{});
    put(kBytes - 16);  // over the step before where the width is no multiple of sixteen
#else
    Store(text);
#endif
  }
  Text GetText() const { return FieldText(bytes, W); }
  // The same W bytes without a copy, for the hot paths that only read them.
  std::string_view View() const { return std::string_view(bytes, W); }
};

struct Int16Field {
  unsigned char bytes[2];

  void Set(std::int16_t value) { EncodeInt16(bytes, value); }
  std::int16_t Get() const { return DecodeInt16(bytes); }
};

// A flag of the records: -1 is yes, and every other value, 1 included, is no.
struct FlagField : Int16Field {
  static constexpr std::int16_t kYes = -1;
  static constexpr std::int16_t kNo = 0;
  bool IsSet() const { return Get() == kYes; }
};

static_assert(sizeof(FixedField<3>) == 3 && alignof(FixedField<3>) == 1);
static_assert(sizeof(FlagField) == 2 && alignof(FlagField) == 1);
static_assert(sizeof(Int16Field) == 2 && alignof(Int16Field) == 1);

}  // namespace heraldn

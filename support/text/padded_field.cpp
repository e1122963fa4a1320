#include "support/text/padded_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "support/text/text.h"

namespace heraldn {

namespace {

// Where step (from 0) of steps of 32 bytes starts in a field of Width bytes: the last
// one ends with the field.
template <std::size_t Width>
constexpr std::size_t StepStart(std::size_t step) {
  return std::min(step * 32, Width - 32);
}

}  // namespace

#if defined(__SSE2__)

namespace {

// The mask of the lowest bytes bits.
constexpr std::uint64_t BitsFor(std::size_t bytes) {
  return bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
}

// Sixteen bits for the bytes from at on. at is known where the call is made, so the
// choice of word costs nothing; the last sixteen of a field whose width is not a
// multiple of sixteen overlap the ones before.
void SetSixteen(ByteMask& mask, std::size_t at, std::uint64_t bits) {
  if (at < 64) {
    mask.low |= bits << at;
    if (at > 48) mask.high |= bits >> (64 - at);
  } else {
    mask.high |= bits << (at - 64);
  }
}

__m128i Sixteen(const char* field, std::size_t at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at));
}

std::uint64_t SameBytes(__m128i bytes, __m128i of) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, of)));
}

// The blanks of the sixteen bytes from at, and the wanted bytes gathered in found.
void ScanSixteen(const char* field, std::size_t at, __m128i wanted, ByteMask& blanks,
                 __m128i& found) {
  const __m128i bytes = Sixteen(field, at);
  SetSixteen(blanks, at, SameBytes(bytes, _mm_set1_epi8(kBlank)));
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

template <std::size_t Width, std::size_t... Step>
ByteMask WantedInEverySixteen(const char* field, char wanted, std::index_sequence<Step...>) {
  const __m128i wantedBytes = _mm_set1_epi8(wanted);
  ByteMask found;
  auto scan = [&](std::size_t at) {
    SetSixteen(found, at, SameBytes(Sixteen(field, at), wantedBytes));
  };
  (scan(std::min(Step * 16, Width - 16)), ...);
  return found;
}

}  // namespace

#endif

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define HERALDN_THIRTY_TWO_BYTE_STEPS 1

// Where the processor has AVX2, thirty-two bytes a step: a field of 90 bytes in three.
// The last step overlaps the one before; the text ends in the last step that holds a
// byte other than the blank.
// The blanks of the thirty-two bytes from at, as bits, and the wanted bytes gathered
// in found.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t TextOfThirtyTwo(
    const char* field, std::size_t at, __m256i wanted, __m256i& found) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + at));
  found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, wanted));
  return ~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kBlank))));
}

template <std::size_t Width, std::size_t... Step>
__attribute__((target("avx2"), always_inline)) inline PaddedFieldScan ScanEveryThirtyTwo(
    const char* field, char wanted, std::index_sequence<Step...> /*steps*/) {
  const __m256i wantedBytes = _mm256_set1_epi8(wanted);
  __m256i found = _mm256_setzero_si256();
  const std::array<std::uint32_t, sizeof...(Step)> text{
      TextOfThirtyTwo(field, StepStart<Width>(Step), wantedBytes, found)...};
  std::size_t length = 0;
  for (std::size_t step = sizeof...(Step); step-- > 0;) {
    if (text[step] != 0) {
      length = StepStart<Width>(step) + static_cast<std::size_t>(std::bit_width(text[step]));
      break;
    }
  }
  return {length, _mm256_testz_si256(found, found) == 0};
}

template <std::size_t Width>
__attribute__((target("avx2"))) PaddedFieldScan ScanThirtyTwoBytesAStep(const char* field,
                                                                        char wanted) {
  return ScanEveryThirtyTwo<Width>(field, wanted, std::make_index_sequence<(Width + 31) / 32>());
}

#endif

// The scan in steps of sixteen bytes, or of one where there is no SSE2.
template <std::size_t Width>
PaddedFieldScan ScanSixteenBytesAStep(const char* field, char wanted) {
#if defined(__SSE2__)
  return ScanEverySixteen<Width>(field, wanted, std::make_index_sequence<(Width + 15) / 16>());
#else
  std::string_view text = TrimRightView(std::string_view(field, Width));
  return {text.size(), text.find(wanted) != std::string_view::npos};
#endif
}

using FieldScan = PaddedFieldScan (*)(const char* field, char wanted);

// The widest steps the processor has, chosen once.
template <std::size_t Width>
FieldScan WidestScan() {
#if defined(HERALDN_THIRTY_TWO_BYTE_STEPS)
  if constexpr (Width > 32) {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") != 0) return &ScanThirtyTwoBytesAStep<Width>;
  }
#endif
  return &ScanSixteenBytesAStep<Width>;
}

template <std::size_t Width>
FieldScan fieldScan = WidestScan<Width>();

}  // namespace

void UseSixteenByteStepsForTest(bool sixteen) {
  fieldScan<90> = sixteen ? &ScanSixteenBytesAStep<90> : WidestScan<90>();
}

template <std::size_t Width>
PaddedFieldScan ScanPaddedField(const char* field, char wanted) {
  static_assert(Width >= 16 && Width <= 128);
  return fieldScan<Width>(field, wanted);
}

template <std::size_t Width>
ByteMask WantedBytes(const char* field, char wanted) {
  static_assert(Width >= 16 && Width <= 128);
#if defined(__SSE2__)
  return WantedInEverySixteen<Width>(field, wanted, std::make_index_sequence<(Width + 15) / 16>());
#else
  ByteMask found;
  for (std::size_t at = 0; at < Width; ++at) {
    if (field[at] == wanted) (at < 64 ? found.low : found.high) |= std::uint64_t{1} << (at % 64);
  }
  return found;
#endif
}

template PaddedFieldScan ScanPaddedField<90>(const char* field, char wanted);
template ByteMask WantedBytes<90>(const char* field, char wanted);

}  // namespace heraldn

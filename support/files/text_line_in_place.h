// The fast path of the text input's line rule, inline where lines are read one after
// another: a line of ordinary bytes ending in CR (and LF) that stands whole in the
// read buffer is taken where it stands. text_input.cpp holds the rest of the rule.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/files/text_input_state.h"
#include "support/report/source_place.h"
#include "support/text/text.h"

namespace heraldn {

// The byte that ends the data as the physical end does.
inline constexpr char kCtrlZ = 26;

namespace text_line {

inline constexpr char kCR = 13;
inline constexpr char kLF = 10;

// The bytes that the line rule treats specially: CR, LF, NUL and Ctrl-Z.
constexpr std::array<bool, 256> MakeRunEnds() {
  std::array<bool, 256> ends{};
  for (char c : {kCR, kLF, '\0', kCtrlZ}) ends[static_cast<unsigned char>(c)] = true;
  return ends;
}
inline constexpr std::array<bool, 256> kEndsARun = MakeRunEnds();

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The first byte below 32 from at on, or end: every byte the line rule treats
// specially is one, and ordinary text holds none, so lines are scanned thirty-two
// and sixteen bytes a step with SSE2, eight for the rest or without it. In each word
// the lowest flagged byte is exact, as a borrow only ever runs upwards from a byte
// below 32. The bytes passed are ORed into seen.
[[gnu::always_inline]] inline const char* NextControlByte(const char* at, const char* end,
                                                          std::uint64_t& seen) {
#if defined(__SSE2__)
  {
    const __m128i kBelow32 = _mm_set1_epi8(31);
    // A byte at most 31 is its own minimum with 31.
    auto controlBits = [kBelow32](__m128i bytes) {
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, kBelow32), bytes)));
    };
    auto highBits = [](__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); };
    // The first byte below 32 in a step of bytes given as masks, or null when the step
    // holds none; the high bytes before it are noted in seen.
    auto stepEnd = [&seen](const char* step, unsigned control, unsigned high) -> const char* {
      if (control == 0) {
        if (high != 0) seen |= kHighBits;
        return nullptr;
      }
      int before = std::countr_zero(control);
      if ((high & ((1u << before) - 1)) != 0) seen |= kHighBits;
      return step + before;
    };
    // Two sixteen-byte steps a turn: most lines are over thirty bytes long.
    while (end - at >= 32) {
      __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
      if (const char* stop = stepEnd(at, controlBits(first) | controlBits(second) << 16,
                                     highBits(first) | highBits(second) << 16)) {
        return stop;
      }
      at += 32;
    }
    while (end - at >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      if (const char* stop = stepEnd(at, controlBits(bytes), highBits(bytes))) return stop;
      at += 16;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      std::uint64_t flags = (word - 32 * kOnes) & ~word & kHighBits;
      if (flags != 0) {
        int before = std::countr_zero(flags) >> 3;
        if (before > 0) seen |= word & (~0ull >> (64 - 8 * before));
        return at + before;
      }
      seen |= word;
      at += 8;
    }
  }
  while (at < end && static_cast<unsigned char>(*at) >= 32)
    seen |= static_cast<unsigned char>(*at++);
  return at;
}

// The first CR, LF, NUL or Ctrl-Z from at on, or end; the bytes passed are ORed into
// seen.
[[gnu::always_inline]] inline const char* RunEnd(const char* at, const char* end,
                                                 std::uint64_t& seen) {
  at = NextControlByte(at, end, seen);
  while (at < end && !kEndsARun[static_cast<unsigned char>(*at)]) {
    at = NextControlByte(at + 1, end, seen);
  }
  return at;
}

// The fast path of the line rule: a line of ordinary bytes ending in CR (and LF)
// that stands whole in the buffer, taken where it stands; false for any other. A
// Ctrl-Z right after the line end is left to the rule, which notes it as it passes.
// It calls nothing, so that the common case costs no more than its scan.
[[gnu::always_inline]] inline bool TakeLineInPlace(TextInputState& text, std::string_view& line) {
  if (text.bufferStart >= text.bufferEnd || text.atEnd) return false;
  const char* begin = text.buffer.data() + text.bufferStart;
  const char* end = text.buffer.data() + text.bufferEnd;
  std::uint64_t seen = 0;
  const char* at = RunEnd(begin, end, seen);
  auto length = static_cast<std::size_t>(at - begin);
  if (end - at < 2 || *at != kCR || at[1] == kCtrlZ ||
      length > static_cast<std::size_t>(kMaxTextLength)) {
    return false;
  }
  text.bufferStart += length + (at[1] == kLF ? 2 : 1);
  ++text.linesRead;
  text.lastLineAscii = (seen & kHighBits) == 0;
  text.lastLineRoom = static_cast<std::size_t>(end - begin);
  line = std::string_view(begin, length);
  return true;
}

// Every line the fast path leaves (text_input.cpp).
std::string_view ReadLineOtherwise(TextInputState& text, Text& spill, SourcePlace where);

// The line rule on the open file.
[[gnu::always_inline]] inline std::string_view ReadLineView(TextInputState& text, Text& spill,
                                                            SourcePlace where) {
  std::string_view line;
  if (TakeLineInPlace(text, line)) return line;
  return ReadLineOtherwise(text, spill, where);
}

}  // namespace text_line

}  // namespace heraldn

// Fixed-width fields inside records: text fields of W bytes filled with blanks, and
// 16-bit signed integers stored little-endian. Both are plain byte arrays, so a
// record made of them has no padding and its size is the sum of its fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Little-endian encoding of the record integers: the only place it is done.
void EncodeInt16(unsigned char* bytes, std::int16_t value);
std::int16_t DecodeInt16(const unsigned char* bytes);

template <int W>
struct FixedField {
  static_assert(W >= 1 && W <= kMaxTextLength);
  static constexpr int kWidth = W;
  char bytes[W];

  void Store(std::string_view text) { StoreField(bytes, W, text); }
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

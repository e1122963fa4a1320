#include "support/text/fixed_field.h"

namespace heraldn {

Text FieldText(const char* field, int width) {
  return Text(field, static_cast<std::size_t>(width));
}

void EncodeInt16(unsigned char* bytes, std::int16_t value) {
  auto pattern = static_cast<std::uint16_t>(value);
  bytes[0] = static_cast<unsigned char>(pattern & 0xFFu);
  bytes[1] = static_cast<unsigned char>(pattern >> 8);
}

std::int16_t DecodeInt16(const unsigned char* bytes) {
  auto pattern = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return static_cast<std::int16_t>(pattern);
}

}  // namespace heraldn

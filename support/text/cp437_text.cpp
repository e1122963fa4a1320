/*
 * Converts text both ways through the one table behind Cp437ToUtf8. Going to UTF-8 is a lookup for
 * each high byte; coming back, Utf8CharacterLength cuts out a character and the table is searched
 * for it. A character without a match ends the conversion, described by NamedCharacter.
 */
#include "support/text/cp437_text.h"
#include "support/report/code_page.h"

#include <cstdint>
#include <cstdio>

namespace heraldn {

std::size_t Utf8CharacterLength(std::string_view text, std::uint32_t& codePoint) {
  // The text must not be empty. An ASCII lead also gives 0, so callers handle bytes below 128
  // themselves.
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // Leads from 0xF5 up were given length 3 above and are turned away here.
  if (lead >= 0xF5 || length == 0 || text.size() < length) return 0;
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, leaving 2, and the loop makes
  // 0x82, then 0x20AC.
  codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    auto code = static_cast<unsigned char>(byte);
    if (code < 128) {
      text += byte;
    } else {
      text += Cp437ToUtf8(code);
    }
  }
  return text;
}

Cp437Conversion Utf8TextToCp437(std::string_view text) {
  Cp437Conversion conversion;
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    std::uint32_t codePoint = 0;
    std::size_t length = byte < 128 ? 0 : Utf8CharacterLength(text.substr(at), codePoint);
    if (length == 0) {
      // ASCII and stray bytes both advance by one, so the loop always moves on.
      conversion.bytes += text[at++];
      continue;
    }
    std::string_view character = text.substr(at, length);
    int found = -1;
    for (int code = 128; code < 256 && found < 0; ++code) {
      if (Cp437ToUtf8(static_cast<unsigned char>(code)) == character) found = code;
    }
    if (found < 0) {
      conversion.refused = NamedCharacter(character);
      conversion.at = at;
      return conversion;
    }
    conversion.bytes += static_cast<char>(found);
    at += length;
  }
  return conversion;
}

std::string NamedCharacter(std::string_view utf8) {
  std::uint32_t codePoint = 0;
  if (utf8.empty() || Utf8CharacterLength(utf8, codePoint) == 0) {
    // A failed decode may have left a partial value in codePoint, so the first byte replaces it.
    codePoint = static_cast<unsigned char>(utf8.empty() ? 0 : utf8[0]);
  }
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(codePoint));
  return "\"" + std::string(utf8) + "\" (" + number + ")";
}

}  // namespace heraldn

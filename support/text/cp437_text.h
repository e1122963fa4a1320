// Texts between code page 437, the board's, and UTF-8, the sysop's terminal's: each
// byte above 127 by the console's table, the bytes below 128 as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/text/text.h"

namespace heraldn {

// The length of the UTF-8 character that begins at the text's start, and its code
// point; 0 when no whole, shortest-form character begins there (overlong forms,
// surrogates and values beyond U+10FFFF are no UTF-8).
std::size_t Utf8CharacterLength(std::string_view text, std::uint32_t& codePoint);

// The UTF-8 form of a code page 437 text.
std::string Cp437TextToUtf8(std::string_view bytes);

struct Cp437Conversion {
  Text bytes;           // the text in code page 437, as far as it converted
  std::string refused;  // the first character code page 437 lacks, named; empty: none
  std::size_t at = 0;   // where it stands in the UTF-8 text, from 0
};
// The code page 437 form of a UTF-8 text. A byte that begins no UTF-8 character
// stays as it is, so that a code page 437 text read as UTF-8 comes back whole.
Cp437Conversion Utf8TextToCp437(std::string_view text);

// A character by its UTF-8 bytes and code point, for messages: "€" (U+20AC).
std::string NamedCharacter(std::string_view utf8);

}  // namespace heraldn

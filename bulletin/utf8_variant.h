// The UTF-8 variant of the ANSI bulletin, for callers on UTF-8 terminals: the ANSI
// bulletin's bytes with each byte from 128 to 255 replaced, one byte at a time, by its
// character in UTF-8, and a cursor home after each clear screen, which such a
// terminal does not do by itself. Bytes below 128 stay: escape sequences, line ends,
// pause and BBS codes.
#pragma once

#include <string_view>

#include "support/text/text.h"

namespace heraldn {

// The variant of bytes appended to out. With pictures, the control bytes that a PC
// screen draws (☺, ♥, ▲ and the others) are drawn as those characters too, except
// inside an escape sequence: for header and body text only.
void AppendUtf8Variant(Text& out, std::string_view bytes, bool pictures);
Text Utf8Variant(std::string_view bytes, bool pictures);

}  // namespace heraldn

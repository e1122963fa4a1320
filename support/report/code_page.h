// Code page 437 as Unicode: the characters of bytes 128 to 255, and the pictures a PC
// screen draws for the control bytes that it does not act on.
#pragma once

#include <string_view>

namespace heraldn {

// The UTF-8 form of a byte from 128 to 255; empty for the others.
std::string_view Cp437ToUtf8(unsigned char byte);
// The UTF-8 picture of bytes 1-6, 14-25, 28-31 and 127 (☺ ... ▼, ⌂); empty for every
// other byte. NUL, BEL, BS, HT, LF, VT, FF, CR, SUB and ESC stay controls.
std::string_view Cp437PictureToUtf8(unsigned char byte);

}  // namespace heraldn

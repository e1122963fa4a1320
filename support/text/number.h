// Numbers read from texts the way the configuration reader needs them, and their
// rounding into the run's signed 16-bit integers.
#pragma once

#include <cstdint>
#include <string_view>

namespace heraldn {

// The numeric value at the start of the text; 0 when there is none. Decimal with
// an optional sign, point and E or D exponent, blanks, tabs, CR and LF inside
// skipped; or &H hexadecimal, &O or & octal, a value below 65536 taken as a 16-bit
// two's-complement pattern.
double TextNumber(std::string_view text);

// The nearest integer, halves to the even neighbour; outside -32768..32767: error 6.
std::int16_t RoundToInt16(double value);

}  // namespace heraldn

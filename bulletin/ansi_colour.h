// Colour codes to the SGR sequences the ANSI bulletin carries: codes up to 100 are
// written as a reset and the code itself, codes above it as bold and the code less
// 100 (so 30..37 are the normal colours, 130..137 the bright ones, 0 no colour).
#pragma once

#include <cstdint>

#include "support/text/text.h"

namespace heraldn {

inline constexpr char kEscape = 27;

// ESC "[0;" code "m" or ESC "[1;" code-100 "m"; defined for every 16-bit value.
Text AnsiColorSequence(std::int16_t code);

// The same sequence appended to out; the seventeen codes the colour numbers give
// come from a table built once.
void AppendAnsiColorSequence(Text& out, std::int16_t code);

// The decimal digits of a number, a minus sign before them when it is negative.
Text DecimalText(int number);

}  // namespace heraldn

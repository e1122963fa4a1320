#include "bulletin/ansi_colour.h"

#include <string>

namespace heraldn {

Text DecimalText(int number) { return std::to_string(number); }

Text AnsiColorSequence(std::int16_t code) {
  constexpr int kBrightAbove = 100;
  Text sequence(1, kEscape);
  if (code <= kBrightAbove) {
    sequence += "[0;" + DecimalText(code);
  } else {
    sequence += "[1;" + DecimalText(code - kBrightAbove);
  }
  sequence += 'm';
  return sequence;
}

}  // namespace heraldn

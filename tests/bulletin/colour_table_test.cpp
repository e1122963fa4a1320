#include <cstdint>

#include <gtest/gtest.h>

#include "bulletin/ansi_colour.h"

namespace heraldn {
namespace {

// The table gives the very sequences AnsiColorSequence formats, and codes outside
// it are formatted as ever.
TEST(ColourTableTest, AppendsTheSequenceOfEveryCode) {
  const std::int16_t codes[] = {0,   30,  31,  32,  33,  34,  35,  36,    37,    130, 131,
                                132, 133, 134, 135, 136, 137, 29,  38,    100,   101, 129,
                                138, -1,  -7,  40,  47,  200, 999, 32767, -32768};
  for (std::int16_t code : codes) {
    Text out = "x";
    AppendAnsiColorSequence(out, code);
    EXPECT_EQ("x" + AnsiColorSequence(code), out) << code;
  }
}

}  // namespace
}  // namespace heraldn

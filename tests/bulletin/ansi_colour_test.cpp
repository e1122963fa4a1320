/*
 * Checks the escape sequences made from colour codes: up to 100 a code follows "0;" unchanged, and
 * above 100 it follows "1;" less 100.
 */
#include "bulletin/ansi_colour.h"

#include <gtest/gtest.h>

#include <string>

namespace heraldn {
namespace {

const std::string kEsc = "\x1b";

TEST(AnsiColorSequenceTest, NormalAndBrightColoursAndTheBoundaryAt100) {
  struct Case {
    std::int16_t code;
    std::string sequence;
  } cases[] = {
      {30, kEsc + "[0;30m"},         {37, kEsc + "[0;37m"},       {130, kEsc + "[1;30m"},
      {137, kEsc + "[1;37m"},        {0, kEsc + "[0;0m"},         {100, kEsc + "[0;100m"},
      {101, kEsc + "[1;1m"},         {200, kEsc + "[1;100m"},     {-5, kEsc + "[0;-5m"},
      {-32768, kEsc + "[0;-32768m"}, {32767, kEsc + "[1;32667m"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.sequence, AnsiColorSequence(c.code)) << c.code;
}

}  // namespace
}  // namespace heraldn

/*
 * Checks reading a number from the start of a text and rounding a double to sixteen bits.
 * TextNumber is lenient: it stops at the first character that does not fit and gives 0 if no
 * number was found. RoundToInt16 is strict and stops with an overflow error when the result is out
 * of range.
 */
#include "support/text/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/report/run_error.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using testing::ErrorOf;

struct NumberCase {
  std::string text;
  double expected;
};

TEST(TextNumberTest, DecimalNumbers) {
  // Blanks, tabs and line feeds are passed over before and inside a number, so "1 2 3" is 123. A
  // carriage return is passed over only once the number has begun, if only by its sign: "\r5" is 0
  // but "+\r5" is 5.
  const NumberCase cases[] = {
      {"", 0},
      {" 12 ", 12},
      {"1 2 3", 123},
      {" 1 2 3", 123},
      {"12abc", 12},
      {"1,000", 1},
      {"3-4", 3},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"+", 0},
      {".5", 0.5},
      {"5.", 5},
      {"-5", -5},
      {"- 5", -5},
      {"+7", 7},
      {"3.5", 3.5},
      {"2.5", 2.5},
      {"7 blue", 7},
      {"blue", 0},
      {"1.2.3", 1.2},
      {"\t\n 9", 9},
      {"1\t2\r3\n4", 1234},
      {"--5", 0},
      {"0012", 12},
      {"-0", 0},
      {"1e", 1},
      {"12 e", 12},
      {"7YES", 7},
      {"\r5", 0},
      {"\n\r5", 0},
      {"+\r5", 5},
      {"- \t\r\n5", -5},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(c.expected, TextNumber(c.text)) << '"' << c.text << '"';
}

TEST(TextNumberTest, Exponents) {
  // E and D both start an exponent, and one without digits is ignored. Blanks do not end it, so
  // "1E2 3" is 1e23; a second E does, so "1E2E3" is 100.
  const NumberCase cases[] = {
      {"1E3", 1000},   {"1d2", 100}, {"1e3", 1000},   {"1D2", 100},   {"2E-1", 0.2},
      {"2E+2", 200},   {"1E", 1},    {"1E+", 1},      {"1E-", 1},     {"1 E 2", 100},
      {"1E2 3", 1e23}, {".5E1", 5},  {"-1.5D1", -15}, {"1E2E3", 100}, {"E5", 0},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(c.expected, TextNumber(c.text)) << '"' << c.text << '"';
}

TEST(TextNumberTest, HexadecimalAndOctal) {
  // &H is hexadecimal, &O or a bare & is octal. Values that fit sixteen bits are read as signed,
  // so &HFFFF is -1, while &H10000 stays 65536. Here a blank ends the number: "&H1 2" is 1.
  const NumberCase cases[] = {
      {"&HFFFF", -1},    {"&H8000", -32768}, {"&H7F", 127},        {"&h7f", 127},
      {"&H7FFF", 32767}, {"&H10000", 65536}, {"&HFFFFF", 1048575}, {"&10", 8},
      {"&O17", 15},      {"&o17", 15},       {"&18", 1},           {"&9", 0},
      {"&H", 0},         {"&", 0},           {"&HG", 0},           {"&H1 2", 1},
      {"  &H10", 16},    {"&O177777", -1},   {"&HaBc", 2748},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(c.expected, TextNumber(c.text)) << '"' << c.text << '"';
}

TEST(TextNumberTest, OnlyTheFirst128CharactersAfterLeadingBlanksCount) {
  // A digit at the 128th character still belongs to the number, at the 129th not.
  std::string inside = "1" + std::string(126, ' ') + "2";
  std::string outside = "1" + std::string(127, ' ') + "2";
  EXPECT_EQ(12, TextNumber(inside));
  EXPECT_EQ(1, TextNumber(outside));
  // The 300 leading blanks use up none of the 128, but the blanks between the digits do.
  EXPECT_EQ(12, TextNumber(std::string(300, ' ') + inside));
  EXPECT_EQ(0, TextNumber(std::string(128, '+')));
}

TEST(TextNumberTest, HugeNumbersDoNotCrash) {
  EXPECT_TRUE(std::isinf(TextNumber("1E400")));
  EXPECT_EQ(0, TextNumber("1E-400"));
  // A one and 127 zeros are exactly 128 characters, so no digit is lost.
  EXPECT_EQ(1e127, TextNumber("1" + std::string(127, '0')));
}

TEST(RoundToInt16Test, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {
      {2.5, 2},       {3.5, 4},         {-2.5, -2},       {0.5, 0},           {-0.5, 0},
      {1.5, 2},       {2.4999, 2},      {2.5001, 3},      {-3.5, -4},         {7, 7},
      {32767, 32767}, {32767.4, 32767}, {-32768, -32768}, {-32768.5, -32768},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(expected, RoundToInt16(value)) << value;
}

TEST(RoundToInt16Test, OutsideSixteenBitsStopsWithOverflow) {
  // The limits apply to the rounded value: 32767.5 goes to the even 32768, which is too large,
  // whereas -32768.5 goes to -32768 and still fits. NaN has no integer value and counts as
  // overflow too.
  for (double value : {40000.0, 32767.5, 32768.0, -32768.51, -32769.0, 1e300, double(INFINITY),
                       double(-INFINITY), double(NAN)}) {
    EXPECT_EQ(kOverflow, ErrorOf([&] { RoundToInt16(value); })) << value;
  }
  EXPECT_STREQ("Overflow", ErrorMessage(kOverflow));
}

}  // namespace
}  // namespace heraldn

/*
 * Pins down, byte by byte, how the text functions trim, upper-case, slice, search, repeat and join
 * text and format numbers. The tests are independent and share only constants and the table of
 * high-byte pairs. Positions count from 1, and a search result of 0 means not found. Arguments out
 * of range are run inside a lambda through ErrorOf, whose result is compared with the expected
 * error code, or with 0 where the call must succeed.
 */
#include "support/text/text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/report/run_error.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

using testing::ErrorOf;

constexpr std::string_view kTab = "\t";
// Built from a count and a character because a plain "\0" literal would convert to an empty text,
// ending at its first NUL.
const Text kNul(1, '\0');

TEST(TrimTest, RemovesOnlyBlanks) {
  // A tab is not a blank, so trimming stops there once the final space is gone.
  EXPECT_EQ("ab"s + kTab.data(), TrimRight("ab\t "));
  EXPECT_EQ(Text(90, '\0'), TrimRight(Text(90, '\0')));
  EXPECT_EQ(Text(90, '\0'), TrimLeft(Text(90, '\0')));
  EXPECT_EQ("", TrimLeft("   "));
  EXPECT_EQ("", TrimRight("   "));
  EXPECT_EQ("a b  ", TrimLeft("  a b  "));
  EXPECT_EQ("  a b", TrimRight("  a b  "));
  // Both ends stop at the first byte that is not a space: the tab on the left, the NUL on the
  // right.
  EXPECT_EQ("\ta b" + kNul, Trim("  \ta b" + kNul + " "));
  EXPECT_EQ("", Trim(""));
}

TEST(RemoveBlanksTest, DropsEveryBlankKeepingOrder) {
  EXPECT_EQ("||=", RemoveBlanks(" | | = "));
  EXPECT_EQ("\t" + kNul, RemoveBlanks(" \t " + kNul));
  EXPECT_EQ("", RemoveBlanks("   "));
}

// The letter pairs of the built-in table for bytes 128 and up; every other high
// byte stays, the targets included.
const std::map<int, int> kHighPairs = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
    {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
    {0xE7, 0xE8}, {0xEC, 0xED},
};

TEST(UpperCaseTest, EveryByteFollowsTheBuiltInTable) {
  for (int byte = 0; byte < 256; ++byte) {
    int expected = byte;
    // Lower-case ASCII sits 32 above upper case, so 'a' (97) becomes 65.
    if (byte >= 'a' && byte <= 'z') expected = byte - 32;
    auto pair = kHighPairs.find(byte);
    if (pair != kHighPairs.end()) expected = pair->second;
    EXPECT_EQ(expected, UpperCaseByte(static_cast<unsigned char>(byte))) << "byte " << byte;
    // Where char is signed, bytes from 128 up arrive here as negative values, yet must map as
    // their unsigned values do.
    EXPECT_EQ(Text(1, static_cast<char>(expected)), UpperCase(Text(1, static_cast<char>(byte))))
        << "byte " << byte;
  }
}

TEST(UpperCaseTest, WholeTexts) {
  EXPECT_EQ("YES", UpperCase("yes"));
  EXPECT_EQ("\xC7", UpperCase("\xC6"));
  // 0xC9 has no entry in the pair table, so it stays.
  EXPECT_EQ("\xC9", UpperCase("\xC9"));
  EXPECT_EQ("\x80", UpperCase("\x87"));
  EXPECT_EQ("C:\\BBS\\NEWS {14}" + kNul + "\t", UpperCase("c:\\bbs\\news {14}" + kNul + "\t"));
  EXPECT_EQ("", UpperCase(""));
}

TEST(TextPartsTest, LeftAndMidParts) {
  EXPECT_EQ("ab", LeftPart("abc", 2));
  EXPECT_EQ("abc", LeftPart("abc", 3));
  EXPECT_EQ("abc", LeftPart("abc", 32767));
  EXPECT_EQ("", LeftPart("abc", 0));
  EXPECT_EQ("", MidPart("abc", 4, 1));
  // Start plus length is 65534 here, beyond a signed 16-bit range, and the result must still be
  // empty.
  EXPECT_EQ("", MidPart("abc", 32767, 32767));
  EXPECT_EQ("bc", MidPart("abc", 2, 32767));
  EXPECT_EQ("b", MidPart("abc", 2, 1));
  EXPECT_EQ("", MidPart("abc", 1, 0));
  EXPECT_EQ("a" + kNul, MidPart("a" + kNul + "b", 1, 2));
}

TEST(TextPartsTest, FindText) {
  EXPECT_EQ(3, FindText("abcabc", "ca"));
  EXPECT_EQ(0, FindText("abc", "B"));
  // An empty text gives 0 even for an empty pattern, while a non-empty text finds the empty
  // pattern at 1.
  EXPECT_EQ(0, FindText("", ""));
  EXPECT_EQ(0, FindText("", "a"));
  EXPECT_EQ(1, FindText("abc", ""));
  EXPECT_EQ(1, FindText("abc", "abc"));
  EXPECT_EQ(0, FindText("ab", "abc"));
  EXPECT_EQ(2, FindText("a" + kNul + "b", kNul));
}

TEST(TextPartsTest, RepeatedCharacters) {
  EXPECT_EQ("", RepeatChar(0, "x"));
  // Just the first character of the pattern is repeated.
  EXPECT_EQ("xxx", RepeatChar(3, "xyz"));
  EXPECT_EQ("", Blanks(0));
  EXPECT_EQ("   ", Blanks(3));
  EXPECT_EQ(kMaxTextLength, static_cast<int>(Blanks(kMaxTextLength).size()));
  EXPECT_EQ("\xCD", CharText(205));
  EXPECT_EQ(kNul, CharText(0));
}

TEST(TextPartsTest, ArgumentsOutOfRangeStopWithError5) {
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { LeftPart("abc", -1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MidPart("abc", 0, 1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { MidPart("abc", 1, -1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { RepeatChar(-1, "x"); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { RepeatChar(1, ""); }));
  // The empty pattern is an error even when nothing would be repeated, so a zero count must not
  // return early before that check.
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { RepeatChar(0, ""); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { Blanks(-1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { Blanks(kMaxTextLength + 1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { CharText(-1); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { CharText(256); }));
  // 32000 + 768 = 32768 is one character too long; the 32767 of the next case still fits.
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { Join(Text(32000, 'a'), Text(768, 'b')); }));
  EXPECT_EQ(0, ErrorOf([] { Join(Text(32000, 'a'), Text(767, 'b')); }));
}

TEST(NumberTextTest, BlankOrMinusThenDigits) {
  EXPECT_EQ(" 0", NumberText(0));
  EXPECT_EQ(" 7", NumberText(7));
  EXPECT_EQ(" 42", NumberText(42));
  EXPECT_EQ("-7", NumberText(-7));
  EXPECT_EQ(" 32767", NumberText(32767));
  // The lowest 16-bit value has no positive counterpart in 16 bits, so negating it at that width
  // would not work.
  EXPECT_EQ("-32768", NumberText(-32768));
  EXPECT_EQ(" 100", NumberText(100));
}

}  // namespace
}  // namespace heraldn

/*
 * Checks the header box, in its plain and its ANSI form, as exact bytes. Plain and Ansi call the
 * two builders with fixed colour codes and default custom rows, while ExpectedPlain works out the
 * plain box independently from nine frame characters. The geometry is measured on the plain form;
 * the ANSI form is then tied to it by stripping the colour sequences and comparing. A header text
 * that is too long ends in a RunError, whose number ErrorOf hands back.
 */
#include "bulletin/header_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "support/report/run_error.h"

namespace heraldn {
namespace {

const std::string kEsc = "\x1b";
const std::string kCrLf = "\r\n";
const std::string kBoxBlue = kEsc + "[1;34m";       // box colour code 134
const std::string kHeaderYellow = kEsc + "[1;33m";  // header colour code 133
constexpr std::int16_t kBoxCode = 134;
constexpr std::int16_t kHeaderCode = 133;

// The count must not be negative: the cast would turn -1 into a huge size and the string
// constructor would throw. ExpectedPlain, which passes 54 - length, therefore takes texts of at
// most 54 characters.
std::string Repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// The default rows use nine different letters, so a frame character drawn in the wrong place shows
// up.
std::string Plain(std::int16_t type, const std::string& text, const std::string& row1 = "abc",
                  const std::string& row2 = "def", const std::string& row3 = "ghi") {
  return BuildPlainHeaderBox(type, kBoxCode, kHeaderCode, row1, row2, row3, text);
}

std::string Ansi(std::int16_t type, const std::string& text, const std::string& row1 = "abc",
                 const std::string& row2 = "def", const std::string& row3 = "ghi") {
  return BuildAnsiHeaderBox(type, kBoxCode, kHeaderCode, row1, row2, row3, text);
}

// The plain box a style of nine characters draws around a header text.
std::string ExpectedPlain(const std::string& box, const std::string& text) {
  // For Hello, length 5, the first row is 9 frame characters, 49 blanks and the 9 letters of
  // Heraldane, 67 in all; the second is 9 characters and a rule of 61, 70 in all.
  int length = static_cast<int>(text.size());
  return box[0] + Repeat(length + 2, box[1]) + box[2] + Repeat(54 - length, ' ') + "Heraldane" +
         kCrLf + box[3] + " " + text + " " + box[4] + Repeat(66 - length, box[5]) + kCrLf + box[6] +
         Repeat(length + 2, box[7]) + box[8] + kCrLf;
}

std::vector<std::string> Lines(const std::string& box) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // After each step start stands just behind the last CR LF found, so at the end it equals the
  // size of the box only if nothing follows the final line end.
  for (std::size_t end; (end = box.find(kCrLf, start)) != std::string::npos; start = end + 2) {
    lines.push_back(box.substr(start, end - start));
  }
  EXPECT_EQ(start, box.size()) << "every line ends in CR LF";
  return lines;
}

std::string WithoutSgr(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;-]*m"), "");
}

// Zero means that no RunError was thrown; an exception of another type passes through to the test.
int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

TEST(HeaderBoxTest, BuiltInStylesDrawTheirCharactersInPlace) {
  struct Case {
    std::int16_t type;
    std::string characters;
  } cases[] = {
      {1, "\xDA\xC4\xBF\xB3\xC3\xC4\xC0\xC4\xD9"},
      {2, "\xD5\xCD\xB8\xB3\xC6\xCD\xD4\xCD\xBE"},
      {3, "\xD6\xC4\xB7\xBA\xC7\xC4\xD3\xC4\xBD"},
      {4, "\xC9\xCD\xBB\xBA\xCC\xCD\xC8\xCD\xBC"},
      {5, "+-+||-+-+"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpectedPlain(c.characters, "Hello"), Plain(c.type, "Hello")) << c.type;
  // Spelled out once, for the single-line style and a header text of five.
  EXPECT_EQ("\xDA" + Repeat(7, '\xC4') + "\xBF" + Repeat(49, ' ') + "Heraldane\r\n" +
                "\xB3 Hello \xC3" + Repeat(61, '\xC4') + "\r\n" + "\xC0" + Repeat(7, '\xC4') +
                "\xD9\r\n",
            Plain(1, "Hello"));
}

TEST(HeaderBoxTest, AnsiBoxColoursFrameAndTextWhereTheyStand) {
  // The box colour set at the start of the first row carries over the line end, so the left bar of
  // the second row has no sequence of its own; the third row sets the colour again.
  EXPECT_EQ(kBoxBlue + "+-------+" + Repeat(49, ' ') + "Heraldane\r\n" + "|" + kHeaderYellow +
                " Hello " + kBoxBlue + "|" + Repeat(61, '-') + "\r\n" + kBoxBlue + "+-------+\r\n",
            Ansi(5, "Hello"));
}

TEST(HeaderBoxTest, EveryOtherBoxTypeDrawsTheCustomRows) {
  for (std::int16_t type : std::initializer_list<std::int16_t>{0, 6, 7, -1, 32767, -32768}) {
    EXPECT_EQ(ExpectedPlain("abcdefghi", "News"), Plain(type, "News")) << type;
  }
}

TEST(HeaderBoxTest, ShortAndUnsetCustomRowsDrawAsBlanks) {
  // Each row is padded or cut to three characters: ab gains a blank, cdef loses its f, and the f
  // in seventh place is the third row's own.
  EXPECT_EQ(ExpectedPlain("ab cdef  ", "News"), Plain(0, "News", "ab", "cdef", "f"));
  EXPECT_EQ(ExpectedPlain("         ", "News"), Plain(0, "News", "   ", "   ", "   "));
  // The colour sequences stay in their places around a blank frame.
  EXPECT_EQ(kBoxBlue + Repeat(8, ' ') + Repeat(50, ' ') + "Heraldane\r\n" + " " + kHeaderYellow +
                " News " + kBoxBlue + " " + Repeat(62, ' ') + "\r\n" + kBoxBlue + Repeat(8, ' ') +
                "\r\n",
            Ansi(0, "News", "", "", ""));
}

TEST(HeaderBoxTest, GeometryHoldsForEveryLengthUpTo54) {
  for (int length : {0, 1, 5, 30, 53, 54}) {
    std::string text = Repeat(length, 'x');
    std::vector<std::string> lines = Lines(Plain(0, text, "abc", "def", "ghi"));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(67u, lines[0].size()) << length;
    EXPECT_EQ("Heraldane", lines[0].substr(58)) << length;
    EXPECT_EQ(70u, lines[1].size()) << length;
    EXPECT_EQ(" " + text + " ", lines[1].substr(1, length + 2)) << length;
    EXPECT_EQ(static_cast<std::size_t>(length + 4), lines[2].size()) << length;
    // The right-hand characters of the frame all stand in column L + 4, the rule
    // runs from there to column 70.
    EXPECT_EQ('c', lines[0][length + 3]) << length;
    EXPECT_EQ('e', lines[1][length + 3]) << length;
    EXPECT_EQ('i', lines[2][length + 3]) << length;
    EXPECT_EQ(Repeat(66 - length, 'f'), lines[1].substr(length + 4)) << length;
  }
}

TEST(HeaderBoxTest, PlainBoxIsTheAnsiBoxWithoutItsColours) {
  for (std::int16_t type : std::initializer_list<std::int16_t>{1, 2, 3, 4, 5, 0}) {
    for (int length : {0, 7, 54}) {
      std::string text = Repeat(length, 'x');
      EXPECT_EQ(Plain(type, text), WithoutSgr(Ansi(type, text))) << type << " " << length;
    }
  }
}

TEST(HeaderBoxTest, EmptyAndLongestHeaderTextsAndOneTooLong) {
  EXPECT_EQ(
      "abbc" + Repeat(54, ' ') + "Heraldane\r\n" + "d  e" + Repeat(66, 'f') + "\r\n" + "ghhi\r\n",
      Plain(0, ""));
  // At 54 the first row has 54 - 54 = 0 blanks, so Heraldane touches the corner, and the rule
  // shrinks to 66 - 54 = 12.
  std::string text54 = Repeat(54, 'x');
  EXPECT_EQ("\xC9" + Repeat(56, '\xCD') + "\xBB" + "Heraldane\r\n" + "\xBA " + text54 + " \xCC" +
                Repeat(12, '\xCD') + "\r\n" + "\xC8" + Repeat(56, '\xCD') + "\xBC\r\n",
            Plain(4, text54));
  // One character more would call for -1 blanks before Heraldane, so the builders refuse the text.
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { Plain(1, Repeat(55, 'x')); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { Ansi(1, Repeat(55, 'x')); }));
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { Ansi(0, Repeat(104, 'x')); }));
}

}  // namespace
}  // namespace heraldn

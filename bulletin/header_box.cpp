#include "bulletin/header_box.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bulletin/ansi_colour.h"
#include "support/report/run_error.h"
#include "support/text/fixed_field.h"

namespace heraldn {

namespace {

constexpr std::string_view kDisplayName = "Heraldane";
constexpr std::string_view kLineEnd = "\r\n";
// The rule ends at column 70 whatever the length of the header text.
constexpr int kRuleBase = 66;

// Rows 1, 2 and 3 of the five built-in styles, in code page 437.
constexpr std::string_view kBuiltInStyles[5] = {
    "\xDA\xC4\xBF\xB3\xC3\xC4\xC0\xC4\xD9",  // single lines
    "\xD5\xCD\xB8\xB3\xC6\xCD\xD4\xCD\xBE",  // double horizontal
    "\xD6\xC4\xB7\xBA\xC7\xC4\xD3\xC4\xBD",  // double vertical
    "\xC9\xCD\xBB\xBA\xCC\xCD\xC8\xCD\xBC",  // double lines
    "+-+||-+-+",                             // plain characters
};

// The header text's length, once it is known to leave room before the name.
int CheckedLength(std::string_view headerText) {
  if (!HeaderTextFits(headerText)) ErrorStop(kIllegalFunctionCall);
  return static_cast<int>(headerText.size());
}

// Box character c repeated count times; the counts come from a checked length, at
// most kRuleBase. Written in fixed steps of sixteen, past the count by up to
// kHeaderBoxOverrun bytes, which the bytes after it then overwrite.
char* PutRepeated(char* at, int count, char c) {
#if defined(__SSE2__)
  static_assert(kRuleBase <= static_cast<int>(kHeaderBoxOverrun));
  const __m128i repeated = _mm_set1_epi8(c);
  for (std::size_t step = 0; step < kHeaderBoxOverrun; step += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + step), repeated);
  }
  return at + count;
#else
  return std::fill_n(at, static_cast<std::size_t>(count), c);
#endif
}

// The three lines: the top with the name, the text's line with the rule, the bottom.
constexpr std::size_t kTopLineBytes =
    1 + kMaxHeaderTextLength + 2 + 1 + kDisplayName.size() + kLineEnd.size();
constexpr std::size_t kTextLineBytes =
    1 + 1 + kMaxHeaderTextLength + 1 + 1 + kRuleBase + kLineEnd.size();
constexpr std::size_t kBottomLineBytes = 1 + kMaxHeaderTextLength + 2 + 1 + kLineEnd.size();

}  // namespace

bool HeaderTextFits(std::string_view headerText) {
  return headerText.size() <= static_cast<std::size_t>(kMaxHeaderTextLength);
}

BoxCharacters ChooseBoxCharacters(std::int16_t boxType, std::string_view row1,
                                  std::string_view row2, std::string_view row3) {
  BoxCharacters box;
  if (boxType >= 1 && boxType <= 5) {
    std::string_view style = kBuiltInStyles[boxType - 1];
    for (int i = 0; i < 9; ++i) box[i] = style[i];
    return box;
  }
  std::string_view rows[3] = {row1, row2, row3};
  for (int row = 0; row < 3; ++row) {
    FixedField<3> field;
    field.Store(rows[row]);
    for (int i = 0; i < 3; ++i) box[row * 3 + i] = field.bytes[i];
  }
  return box;
}

std::size_t MaxHeaderBoxBytes(std::size_t colourBytes) {
  return kTopLineBytes + kTextLineBytes + kBottomLineBytes + 4 * colourBytes + kHeaderBoxOverrun;
}

char* PutHeaderBox(char* at, const BoxCharacters& box, std::string_view boxColour,
                   std::string_view headerColour, std::string_view headerText) {
  int length = CheckedLength(headerText);
  at = PutBytes(at, boxColour);
  *at++ = box[0];
  at = PutRepeated(at, length + 2, box[1]);
  *at++ = box[2];
  at = PutRepeated(at, kMaxHeaderTextLength - length, kBlank);
  at = PutBytes(at, kDisplayName);
  at = PutBytes(at, kLineEnd);
  *at++ = box[3];
  at = PutBytes(at, headerColour);
  *at++ = kBlank;
  at = PutBytes(at, headerText);
  *at++ = kBlank;
  at = PutBytes(at, boxColour);
  *at++ = box[4];
  at = PutRepeated(at, kRuleBase - length, box[5]);
  at = PutBytes(at, kLineEnd);
  at = PutBytes(at, boxColour);
  *at++ = box[6];
  at = PutRepeated(at, length + 2, box[7]);
  *at++ = box[8];
  return PutBytes(at, kLineEnd);
}

namespace {

void AppendHeaderBox(Text& out, const BoxCharacters& box, std::string_view boxColour,
                     std::string_view headerColour, std::string_view headerText) {
  CheckedLength(headerText);
  std::size_t old = out.size();
  out.resize(old + MaxHeaderBoxBytes(std::max(boxColour.size(), headerColour.size())));
  char* end = PutHeaderBox(out.data() + old, box, boxColour, headerColour, headerText);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

void AppendAnsiHeaderBox(Text& out, std::int16_t boxType, std::int16_t boxColor,
                         std::int16_t headerColor, std::string_view row1, std::string_view row2,
                         std::string_view row3, std::string_view headerText) {
  AppendHeaderBox(out, ChooseBoxCharacters(boxType, row1, row2, row3), AnsiColorSequence(boxColor),
                  AnsiColorSequence(headerColor), headerText);
}

void AppendPlainHeaderBox(Text& out, std::int16_t boxType, std::string_view row1,
                          std::string_view row2, std::string_view row3,
                          std::string_view headerText) {
  AppendHeaderBox(out, ChooseBoxCharacters(boxType, row1, row2, row3), {}, {}, headerText);
}

Text BuildAnsiHeaderBox(std::int16_t boxType, std::int16_t boxColor, std::int16_t headerColor,
                        std::string_view row1, std::string_view row2, std::string_view row3,
                        std::string_view headerText) {
  Text box;
  AppendAnsiHeaderBox(box, boxType, boxColor, headerColor, row1, row2, row3, headerText);
  return box;
}

Text BuildPlainHeaderBox(std::int16_t boxType, std::int16_t, std::int16_t, std::string_view row1,
                         std::string_view row2, std::string_view row3,
                         std::string_view headerText) {
  Text box;
  AppendPlainHeaderBox(box, boxType, row1, row2, row3, headerText);
  return box;
}

}  // namespace heraldn

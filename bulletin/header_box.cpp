#include "bulletin/header_box.h"

#include "bulletin/ansi_colour.h"
#include "support/fixed_field.h"
#include "support/run_error.h"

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

// Box character c repeated count times; the counts come from a checked length.
void AppendRepeated(Text& out, int count, char c) {
  out.append(static_cast<std::size_t>(count), c);
}

void AppendTopLine(Text& out, const BoxCharacters& box, int length) {
  out += box[0];
  AppendRepeated(out, length + 2, box[1]);
  out += box[2];
  AppendRepeated(out, kMaxHeaderTextLength - length, kBlank);
  out += kDisplayName;
  out += kLineEnd;
}

void AppendRightOfText(Text& out, const BoxCharacters& box, int length) {
  out += box[4];
  AppendRepeated(out, kRuleBase - length, box[5]);
  out += kLineEnd;
}

void AppendBottomLine(Text& out, const BoxCharacters& box, int length) {
  out += box[6];
  AppendRepeated(out, length + 2, box[7]);
  out += box[8];
  out += kLineEnd;
}

void AppendFramedText(Text& out, std::string_view headerText) {
  out += kBlank;
  out += headerText;
  out += kBlank;
}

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

void AppendAnsiHeaderBox(Text& out, std::int16_t boxType, std::int16_t boxColor,
                         std::int16_t headerColor, std::string_view row1, std::string_view row2,
                         std::string_view row3, std::string_view headerText) {
  int length = CheckedLength(headerText);
  BoxCharacters box = ChooseBoxCharacters(boxType, row1, row2, row3);
  AppendAnsiColorSequence(out, boxColor);
  AppendTopLine(out, box, length);
  out += box[3];
  AppendAnsiColorSequence(out, headerColor);
  AppendFramedText(out, headerText);
  AppendAnsiColorSequence(out, boxColor);
  AppendRightOfText(out, box, length);
  AppendAnsiColorSequence(out, boxColor);
  AppendBottomLine(out, box, length);
}

void AppendPlainHeaderBox(Text& out, std::int16_t boxType, std::string_view row1,
                          std::string_view row2, std::string_view row3,
                          std::string_view headerText) {
  int length = CheckedLength(headerText);
  BoxCharacters box = ChooseBoxCharacters(boxType, row1, row2, row3);
  AppendTopLine(out, box, length);
  out += box[3];
  AppendFramedText(out, headerText);
  AppendRightOfText(out, box, length);
  AppendBottomLine(out, box, length);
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

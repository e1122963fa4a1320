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

// The pieces both builders share; the ANSI builder puts colour between them.
struct BoxPieces {
  Text topFrame;     // corner, edge, corner
  Text topName;      // blanks up to the name, the name
  Text middleLeft;   // left edge
  Text middleText;   // blank, header text, blank
  Text middleRight;  // right edge, rule
  Text bottom;       // corner, edge, corner
};

BoxPieces MakePieces(const BoxCharacters& box, std::string_view headerText) {
  int length = static_cast<int>(headerText.size() > static_cast<std::size_t>(kMaxTextLength)
                                    ? kMaxTextLength
                                    : headerText.size());
  // No room before the name: the run stops before any line of the box exists.
  if (length > kMaxHeaderTextLength) ErrorStop(kIllegalFunctionCall);
  BoxPieces pieces;
  pieces.topName = Blanks(kMaxHeaderTextLength - length) + Text(kDisplayName);
  pieces.topFrame = box[0] + RepeatChar(length + 2, std::string_view(&box[1], 1)) + box[2];
  pieces.middleLeft = Text(1, box[3]);
  pieces.middleText = " " + Text(headerText) + " ";
  pieces.middleRight = box[4] + RepeatChar(kRuleBase - length, std::string_view(&box[5], 1));
  pieces.bottom = box[6] + RepeatChar(length + 2, std::string_view(&box[7], 1)) + box[8];
  return pieces;
}

}  // namespace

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

Text BuildAnsiHeaderBox(std::int16_t boxType, std::int16_t boxColor, std::int16_t headerColor,
                        std::string_view row1, std::string_view row2, std::string_view row3,
                        std::string_view headerText) {
  BoxPieces pieces = MakePieces(ChooseBoxCharacters(boxType, row1, row2, row3), headerText);
  Text boxSequence = AnsiColorSequence(boxColor);
  Text box;
  box += boxSequence + pieces.topFrame + pieces.topName + Text(kLineEnd);
  box += pieces.middleLeft + AnsiColorSequence(headerColor) + pieces.middleText + boxSequence +
         pieces.middleRight + Text(kLineEnd);
  box += boxSequence + pieces.bottom + Text(kLineEnd);
  return box;
}

Text BuildPlainHeaderBox(std::int16_t boxType, std::int16_t, std::int16_t, std::string_view row1,
                         std::string_view row2, std::string_view row3,
                         std::string_view headerText) {
  BoxPieces pieces = MakePieces(ChooseBoxCharacters(boxType, row1, row2, row3), headerText);
  Text box;
  box += pieces.topFrame + pieces.topName + Text(kLineEnd);
  box += pieces.middleLeft + pieces.middleText + pieces.middleRight + Text(kLineEnd);
  box += pieces.bottom + Text(kLineEnd);
  return box;
}

}  // namespace heraldn

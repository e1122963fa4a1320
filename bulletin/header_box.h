// The three-line header box that opens every item of a bulletin: a frame around the
// header text, "Heraldane" at columns 59 to 67 of the top line and a rule to column
// 70 on the middle line. Box types 1 to 5 are the built-in styles; any other type
// draws the three custom rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/text/text.h"

namespace heraldn {

// The nine characters of a box style: row 1 (top-left corner, top edge, top-right
// corner), row 2 (left edge, right edge where the rule starts, rule), row 3
// (bottom-left corner, bottom edge, bottom-right corner).
using BoxCharacters = std::array<char, 9>;

inline constexpr int kMaxHeaderTextLength = 54;

// Whether a header text leaves room before the name on the top line: at most 54.
bool HeaderTextFits(std::string_view headerText);

// The built-in style of box types 1 to 5; any other type takes the custom rows,
// each as its first three characters, blank-filled when shorter.
BoxCharacters ChooseBoxCharacters(std::int16_t boxType, std::string_view row1,
                                  std::string_view row2, std::string_view row3);

// The three box lines as one text, each ending in CR LF. A header text over 54
// characters leaves no room before the name: error 5, and no box. The Append forms
// add the same bytes to out.
void AppendAnsiHeaderBox(Text& out, std::int16_t boxType, std::int16_t boxColor,
                         std::int16_t headerColor, std::string_view row1, std::string_view row2,
                         std::string_view row3, std::string_view headerText);
void AppendPlainHeaderBox(Text& out, std::int16_t boxType, std::string_view row1,
                          std::string_view row2, std::string_view row3,
                          std::string_view headerText);
// The room a box takes: the largest box any header text gives, colour sequences of
// colourBytes each included (0 for the plain box), and the kHeaderBoxOverrun bytes
// past it that putting it may write.
inline constexpr std::size_t kHeaderBoxOverrun = 80;
std::size_t MaxHeaderBoxBytes(std::size_t colourBytes);
// The same box put from at on, a buffer of at least MaxHeaderBoxBytes; the colours
// are the sequences written before the frame and before the text, both empty for the
// plain box. Gives the position after the box.
char* PutHeaderBox(char* at, const BoxCharacters& box, std::string_view boxColour,
                   std::string_view headerColour, std::string_view headerText);
Text BuildAnsiHeaderBox(std::int16_t boxType, std::int16_t boxColor, std::int16_t headerColor,
                        std::string_view row1, std::string_view row2, std::string_view row3,
                        std::string_view headerText);
// The same box without colour; the colour codes play no part.
Text BuildPlainHeaderBox(std::int16_t boxType, std::int16_t boxColor, std::int16_t headerColor,
                         std::string_view row1, std::string_view row2, std::string_view row3,
                         std::string_view headerText);

}  // namespace heraldn

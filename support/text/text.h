// Texts are byte strings of 0 to 32767 bytes in code page 437; every byte is an
// ordinary character and only byte 32 counts as a blank. Positions count from 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace heraldn {

using Text = std::string;

inline constexpr int kMaxTextLength = 32767;
inline constexpr char kBlank = ' ';

// Copies bytes to at and gives the position after them: for writers that fill a
// buffer made large enough beforehand.
inline char* PutBytes(char* at, std::string_view bytes) {
  return std::copy(bytes.begin(), bytes.end(), at);
}

// Error 5 when a text of that length could not exist.
void CheckTextLength(std::size_t length);

// Blanks (32) removed at the end, the start, or both; tabs and NULs stay. The views
// are the same rule without a copy.
std::string_view TrimRightView(std::string_view text);
std::string_view TrimView(std::string_view text);
Text TrimRight(std::string_view text);
Text TrimLeft(std::string_view text);
Text Trim(std::string_view text);

// Every blank anywhere in the text dropped, the other bytes in their order.
Text RemoveBlanks(std::string_view text);

// Byte by byte by the built-in table: a-z and the code page 850 letter pairs.
Text UpperCase(std::string_view text);
unsigned char UpperCaseByte(unsigned char byte);

// The first count bytes; count below 0: error 5.
Text LeftPart(std::string_view text, int count);
// At most count bytes from position start; start below 1 or count below 0: error 5.
Text MidPart(std::string_view text, int start, int count);
// Position of the first occurrence of key, 0 when there is none; an empty text gives
// 0 whatever the key, an empty key in a non-empty text gives 1.
int FindText(std::string_view text, std::string_view key);
// count blanks, or count copies of the first byte of text; count below 0 or an
// empty text: error 5.
Text Blanks(int count);
Text RepeatChar(int count, std::string_view text);
// The one-byte text of a byte value; outside 0 to 255: error 5.
Text CharText(int code);
// " 42", " 0", "-7": a blank stands where a minus sign would.
Text NumberText(std::int16_t number);
// The first text followed by the second; a result over 32767 bytes: error 5.
Text Join(std::string_view first, std::string_view second);

}  // namespace heraldn

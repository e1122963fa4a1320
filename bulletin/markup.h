// Colour markup in body lines: "{", two characters, "}". The ANSI bulletin turns each
// markup into the colour sequence it names, the plain bulletins drop it. A markup
// never starts inside another one; a "{" without a "}" three places on is text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/text/text.h"

namespace heraldn {

// The byte that opens a markup.
inline constexpr char kMarkupStart = '{';

// "{**}" gives the main text colour, any other pair the colour its two characters
// name ("10".."15" are the only pairs that name one; the rest give code 0).
Text ConvertColourMarkup(std::string_view line, std::int16_t mainTextColor);

// Every markup removed, whatever its two characters; all else copied as it is.
Text RemoveColourMarkup(std::string_view line);

// The same two scans, appending their result to out. The converting one gives false
// when a markup names no colour (it then gives code 0, a reset).
bool AppendConvertedMarkup(Text& out, std::string_view line, std::int16_t mainTextColor);
void AppendWithoutMarkup(Text& out, std::string_view line);

// The most bytes a line of lineBytes converts to when the main text colour's
// sequence takes mainBytes: each markup, four bytes of the line, gives one sequence.
std::size_t MaxConvertedBytes(std::size_t lineBytes, std::size_t mainBytes);
// The two scans putting their result from at on, a buffer of at least
// MaxConvertedBytes (the line's length for the plain one), and giving the position
// after it. The converting one takes the main text colour's sequence and sets
// allNamed to false when a markup names no colour.
char* PutConvertedMarkup(char* at, std::string_view line, std::string_view mainSequence,
                         bool& allNamed);
char* PutWithoutMarkup(char* at, std::string_view line);

// A body slot's markup, for slots found to hold a "{": the slot's text (its first
// length bytes) is copied into a buffer of the scan's own, its "{" bytes found in one
// pass and its runs of text and the sequences moved sixteen bytes at a time. The
// writes may reach kSlotMarkupOverrun bytes past the line, which the buffer must
// leave room for. mainSequence, the main text colour's, is at most 16 bytes.
inline constexpr std::size_t kSlotMarkupOverrun = 15;
char* PutSlotConvertedMarkup(char* at, const char* slot, std::size_t length,
                             std::string_view mainSequence, bool& allNamed);
char* PutSlotWithoutMarkup(char* at, const char* slot, std::size_t length);

// The first markup of the line that names no colour, "{" and "}" included; empty
// when every markup names one. Only "{**}" and "{10}" to "{15}" do.
std::string_view FirstMarkupNamingNoColour(std::string_view line);
// What the check says of that markup in item n.
std::string MarkupNamingNoColourMessage(int item, std::string_view markup);

}  // namespace heraldn

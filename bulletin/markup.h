// Colour markup in body lines: "{", two characters, "}". The ANSI bulletin turns each
// markup into the colour sequence it names, the plain bulletins drop it. A markup
// never starts inside another one; a "{" without a "}" three places on is text.
#pragma once

#include <array>
#include <cstddef>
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

// A colour sequence padded to sixteen bytes, so that it is moved whole; every
// sequence AnsiColorSequence gives fits.
struct PaddedSequence {
  explicit PaddedSequence(std::string_view sequence);
  std::array<char, 16> bytes{};
  std::size_t size;
};

// The body slots of one bulletin: a slot found to hold a "{" has its text (its first
// length bytes) copied into a buffer of its own, its "{" bytes found in one pass and
// its runs of text and the sequences moved sixteen bytes at a time. Every put may
// write up to kSlotMarkupOverrun bytes past what it gives, which the buffer must
// leave room for.
inline constexpr std::size_t kSlotMarkupOverrun = 15;

class SlotMarkup {
 public:
  // mainSequence, the main text colour's, stands at the start of every line and for
  // "{**}".
  explicit SlotMarkup(std::string_view mainSequence);

  char* PutMainSequence(char* at) const;
  char* PutConverted(char* at, const char* slot, std::size_t length, bool& allNamed) const;
  static char* PutWithout(char* at, const char* slot, std::size_t length);

 private:
  PaddedSequence main_;
  const std::array<PaddedSequence, 7>& pairs_;
  const std::array<bool, 6>& named_;  // which of "10" to "15" name a colour
};

// The first markup of the line that names no colour, "{" and "}" included; empty
// when every markup names one. Only "{**}" and "{10}" to "{15}" do.
std::string_view FirstMarkupNamingNoColour(std::string_view line);
// What the check says of that markup in item n.
std::string MarkupNamingNoColourMessage(int item, std::string_view markup);

}  // namespace heraldn

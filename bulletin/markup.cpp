#include "bulletin/markup.h"

#include <array>
#include <cstring>

#include "bulletin/ansi_colour.h"
#include "config/configuration.h"

namespace heraldn {

namespace {

constexpr std::size_t kMarkupLength = 4;

// The position of the next markup from start on, or the length of the line. The
// text before it holds no markup and is copied as one piece.
std::size_t NextMarkup(std::string_view line, std::size_t start) {
  while (start < line.size()) {
    const void* brace = std::memchr(line.data() + start, '{', line.size() - start);
    if (brace == nullptr) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(brace) - line.data());
    if (at + 3 < line.size() && line[at + 3] == '}') return at;
    start = at + 1;
  }
  return line.size();
}

// The code a markup's pair names. Of the colour numbers only "10" to "15" have two
// characters, so every other pair names none; their codes come from the colour table.
std::int16_t PairCode(std::string_view pair) {
  static const std::array<std::int16_t, 6> kCodes = [] {
    std::array<std::int16_t, 6> codes{};
    for (int i = 0; i < 6; ++i) {
      const char number[2] = {'1', static_cast<char>('0' + i)};
      codes[i] = ColorNumberToCode(std::string_view(number, 2));
    }
    return codes;
  }();
  if (pair[0] != '1' || pair[1] < '0' || pair[1] > '5') return 0;
  return kCodes[pair[1] - '0'];
}

}  // namespace

bool AppendConvertedMarkup(Text& out, std::string_view line, std::int16_t mainTextColor) {
  bool allNamed = true;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t markup = NextMarkup(line, at);
    out.append(line.substr(at, markup - at));
    if (markup == line.size()) break;
    std::string_view colour = line.substr(markup + 1, 2);
    bool main = colour == "**";
    std::int16_t code = main ? mainTextColor : PairCode(colour);
    if (!main && code == 0) allNamed = false;
    AppendAnsiColorSequence(out, code);
    at = markup + kMarkupLength;
  }
  return allNamed;
}

std::string_view FirstMarkupNamingNoColour(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t markup = NextMarkup(line, at);
    if (markup == line.size()) break;
    std::string_view colour = line.substr(markup + 1, 2);
    if (colour != "**" && ColorNumberToCode(colour) == 0) return line.substr(markup, kMarkupLength);
    at = markup + kMarkupLength;
  }
  return {};
}

void AppendWithoutMarkup(Text& out, std::string_view line) {
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t markup = NextMarkup(line, at);
    out.append(line.substr(at, markup - at));
    at = markup + kMarkupLength;
  }
}

Text ConvertColourMarkup(std::string_view line, std::int16_t mainTextColor) {
  Text result;
  AppendConvertedMarkup(result, line, mainTextColor);
  return result;
}

Text RemoveColourMarkup(std::string_view line) {
  Text result;
  AppendWithoutMarkup(result, line);
  return result;
}

}  // namespace heraldn

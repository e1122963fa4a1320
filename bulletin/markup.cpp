#include "bulletin/markup.h"

#include "bulletin/ansi_colour.h"
#include "config/configuration.h"

namespace heraldn {

namespace {

constexpr std::size_t kMarkupLength = 4;

bool MarkupAt(std::string_view line, std::size_t at) {
  return line[at] == '{' && at + 3 < line.size() && line[at + 3] == '}';
}

}  // namespace

Text ConvertColourMarkup(std::string_view line, std::int16_t mainTextColor) {
  Text result;
  result.reserve(line.size() * 2);
  std::size_t at = 0;
  while (at < line.size()) {
    if (!MarkupAt(line, at)) {
      result += line[at++];
      continue;
    }
    std::string_view colour = line.substr(at + 1, 2);
    result += AnsiColorSequence(colour == "**" ? mainTextColor : ColorNumberToCode(colour));
    at += kMarkupLength;
  }
  return result;
}

Text RemoveColourMarkup(std::string_view line) {
  Text result;
  result.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    if (MarkupAt(line, at)) {
      at += kMarkupLength;
    } else {
      result += line[at++];
    }
  }
  return result;
}

}  // namespace heraldn

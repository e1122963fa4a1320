// Arbitrary bytes as a body line for both markup scans. A plain walk of the rule,
// one position at a time, says where the markups stand; the ANSI scan must give the
// text with each of them replaced by the colour sequence its two characters name
// ("**": the main text colour), and the plain scan the text without them. The plain
// scan never grows the text, and the appending forms keep what was there before.
//
// Input: a first byte that picks the main text colour, then the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bulletin/ansi_colour.h"
#include "bulletin/markup.h"
#include "config/configuration.h"

namespace {

constexpr std::int16_t kMainTextColours[] = {0,   30,  31,  32,  33,  34,  35,  36, 37,
                                             130, 131, 132, 133, 134, 135, 136, 137};
constexpr std::string_view kBefore = "\x1b[0;37mbefore{12}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int16_t mainTextColor = kMainTextColours[data[0] % std::size(kMainTextColours)];
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string converted;
  std::string removed;
  for (std::size_t k = 0; k < line.size();) {
    if (line[k] == '{' && k + 3 < line.size() && line[k + 3] == '}') {
      const std::string_view pair = line.substr(k + 1, 2);
      converted += heraldn::AnsiColorSequence(pair == "**" ? mainTextColor
                                                           : heraldn::ColorNumberToCode(pair));
      k += 4;
    } else {
      converted += line[k];
      removed += line[k];
      ++k;
    }
  }

  const heraldn::Text plain = heraldn::RemoveColourMarkup(line);
  if (plain.size() > line.size() || plain != removed) __builtin_trap();
  if (heraldn::ConvertColourMarkup(line, mainTextColor) != converted) __builtin_trap();

  heraldn::Text out(kBefore);
  heraldn::AppendWithoutMarkup(out, line);
  if (out != std::string(kBefore) + removed) __builtin_trap();
  out = kBefore;
  heraldn::AppendConvertedMarkup(out, line, mainTextColor);
  if (out != std::string(kBefore) + converted) __builtin_trap();
  return 0;
}

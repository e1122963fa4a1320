/*
 * Works out the date order and the separators from strftime formats. A format is first flattened
 * into a list of single conversions and literal bytes; the first fitting conversion gives the
 * order, and the element right after it the separator. LoadCountrySettings runs this on the
 * environment's LC_TIME formats and keeps the outcome in one variable, to which
 * CurrentCountrySettings returns a reference. Reading a locale switches the process-wide LC_TIME
 * for a moment, so no other thread should depend on it meanwhile.
 */
#include "maintenance/country_settings.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace heraldn {
namespace {

constexpr std::size_t npos = std::string_view::npos;

CountrySettings currentSettings;

// One element of a format: a conversion by its letter, or a byte that stands for
// itself (conversion 0).
struct FormatElement {
  char conversion;
  char byte;
};

// Appends to a given list so that a composite conversion can expand in place: "%D" adds m, "/", d,
// "/", y. The replacement formats hold no composites, so the recursion ends after one level.
void AppendConversions(std::vector<FormatElement>& elements, std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      elements.push_back({0, format[i]});
      continue;
    }
    // j passes the flags, then the width, then the modifiers, so "%-d" and "%Ey" are kept as d and
    // y.
    std::size_t j = i + 1;
    while (j < format.size() && std::string_view("-_0^#").find(format[j]) != npos) ++j;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
    while (j < format.size() && (format[j] == 'E' || format[j] == 'O')) ++j;
    if (j >= format.size()) break;  // a lone % at the end stands for nothing
    i = j;
    switch (format[j]) {
      case '%': elements.push_back({0, '%'}); break;
      case 'D': AppendConversions(elements, "%m/%d/%y"); break;
      case 'F': AppendConversions(elements, "%Y-%m-%d"); break;
      case 'T': AppendConversions(elements, "%H:%M:%S"); break;
      case 'R': AppendConversions(elements, "%H:%M"); break;
      case 'r': AppendConversions(elements, "%I:%M:%S %p"); break;
      // Letters that no search looks for are kept too, so that SeparatorAfter sees a conversion
      // there and not the byte beyond it.
      default: elements.push_back({format[j], 0}); break;
    }
  }
}

std::vector<FormatElement> ExpandFormat(std::string_view format) {
  std::vector<FormatElement> elements;
  AppendConversions(elements, format);
  return elements;
}

bool IsAsciiPunctuation(char byte) {
  // Bytes of a multibyte character fall outside these ranges whether char is signed or not, so
  // such a separator gives the fallback.
  return (byte >= '!' && byte <= '/') || (byte >= ':' && byte <= '@') ||
         (byte >= '[' && byte <= '`') || (byte >= '{' && byte <= '~');
}

// The position of the first conversion among the letters; elements.size() if none.
std::size_t FindConversion(const std::vector<FormatElement>& elements, std::string_view letters) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const char conversion = elements[i].conversion;
    if (conversion != 0 && letters.find(conversion) != npos) return i;
  }
  return elements.size();
}

// The punctuation byte right after the element at position, or the fallback.
char SeparatorAfter(const std::vector<FormatElement>& elements, std::size_t position,
                    char fallback) {
  // Holds also for the position FindConversion returns when it finds nothing, so callers need no
  // test of their own.
  if (position + 1 >= elements.size()) return fallback;
  const FormatElement& next = elements[position + 1];
  return next.conversion == 0 && IsAsciiPunctuation(next.byte) ? next.byte : fallback;
}

}  // namespace

CountrySettings CountrySettingsFromFormats(std::string_view dateFormat,
                                           std::string_view timeFormat) {
  CountrySettings settings;
  const std::vector<FormatElement> date = ExpandFormat(dateFormat);
  // Weekday conversions are not among the letters: "%a %d.%m.%Y" starts at d and gives
  // day-month-year with ".".
  const std::size_t first = FindConversion(date, "demBbhyY");
  if (first < date.size()) {
    switch (date[first].conversion) {
      case 'd':
      case 'e': settings.dateOrder = DateOrder::kDayMonthYear; break;
      case 'y':
      case 'Y': settings.dateOrder = DateOrder::kYearMonthDay; break;
      default: settings.dateOrder = DateOrder::kMonthDayYear; break;
    }
  }
  settings.dateSeparator = SeparatorAfter(date, first, '/');
  const std::vector<FormatElement> time = ExpandFormat(timeFormat);
  settings.timeSeparator = SeparatorAfter(time, FindConversion(time, "HIkl"), ':');
  return settings;
}

std::optional<CountrySettings> CountrySettingsOfLocale(const char* localeName) {
  // A failed setlocale leaves the locale as it was, so this return has nothing to restore.
  if (std::setlocale(LC_TIME, localeName) == nullptr) return std::nullopt;
  // Copied at once: the next setlocale may overwrite what nl_langinfo points to.
  const std::string dateFormat = nl_langinfo(D_FMT);
  const std::string timeFormat = nl_langinfo(T_FMT);
  std::setlocale(LC_TIME, "C");
  return CountrySettingsFromFormats(dateFormat, timeFormat);
}

void LoadCountrySettings() {
  currentSettings = CountrySettingsOfLocale("").value_or(CountrySettings{});
}

std::string DateOrderText(const CountrySettings& settings) {
  const std::string separator(1, settings.dateSeparator);
  switch (settings.dateOrder) {
    case DateOrder::kDayMonthYear: return "day" + separator + "month" + separator + "year";
    case DateOrder::kYearMonthDay: return "year" + separator + "month" + separator + "day";
    case DateOrder::kMonthDayYear: break;
  }
  return "month" + separator + "day" + separator + "year";
}

std::string LocaleSourceText() {
  // The variable that names LC_TIME's locale, in the order the C library looks.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    // An empty variable counts as unset: with LC_ALL empty, LC_TIME unset and LANG=C the text is
    // "LANG=C".
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return std::string(variable) + "=" + value;
  }
  return "the C default";
}

const CountrySettings& CurrentCountrySettings() { return currentSettings; }

}  // namespace heraldn

// The country settings that reading a date text follows: the date order and the
// date and time separator characters, taken once at start from the LC_TIME formats
// of the environment's locale. Nothing else of the program follows the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace heraldn {

// How a date written only with numbers is read.
enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

struct CountrySettings {
  DateOrder dateOrder = DateOrder::kMonthDayYear;
  char dateSeparator = '/';
  char timeSeparator = ':';

  bool operator==(const CountrySettings&) const = default;
};

// The settings that strftime formats such as D_FMT and T_FMT imply. %D, %F, %T, %R
// and %r count as what they stand for; flags, widths and the E and O modifiers
// inside a conversion are skipped. The order is that of the first day, month or
// year conversion of the date format; a separator is the ASCII punctuation byte
// right after that conversion (after the first hour conversion for the time).
// Each falls back on its own: month-day-year when no such conversion is found,
// "/" or ":" when no punctuation byte follows.
CountrySettings CountrySettingsFromFormats(std::string_view dateFormat,
                                           std::string_view timeFormat);

// The settings of a locale by name ("" for the one the environment names), read
// through setlocale and nl_langinfo; LC_TIME is "C" again afterwards. Nothing when
// the locale does not exist.
std::optional<CountrySettings> CountrySettingsOfLocale(const char* localeName);

// Reads the environment's settings into the current ones; called once at start.
// A locale that does not exist gives the settings of "C".
void LoadCountrySettings();

// "day/month/year": the order and the country's date separator, for messages.
std::string DateOrderText(const CountrySettings& settings);
// Where the date order comes from: "LC_TIME=de_DE.UTF-8", or "the C default".
std::string LocaleSourceText();

// Month-day-year, "/" and ":" until LoadCountrySettings has run.
const CountrySettings& CurrentCountrySettings();

}  // namespace heraldn

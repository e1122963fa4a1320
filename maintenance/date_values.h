// Day numbers: whole days counted from 30 December 1899 (day 0) in the Gregorian
// calendar, for the years 1753 to 2078.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/country_settings.h"

namespace heraldn {

inline constexpr std::int32_t kFirstDayNumber = -53688;  // 1 January 1753
inline constexpr std::int32_t kLastDayNumber = 65380;    // 31 December 2078

// The day number of the system clock's current local date.
std::int32_t TodayDayNumber();

// The clock's local date read once: its year, which completes partial dates, and its
// day number.
struct LocalToday {
  int year = 0;
  std::int32_t dayNumber = 0;
};
LocalToday ReadLocalToday();

// The day number of the date written in the text, in the country's date order; a
// time of day is checked and dropped. A text that is no date: error 5.
std::int32_t DateTextToDayNumber(std::string_view text);

// The day number, or nothing for a text that is no date; the run's settings and year.
std::optional<std::int32_t> DayNumberOfDateText(std::string_view text);
// The same with the year given.
std::optional<std::int32_t> DayNumberOfDateText(std::string_view text, int currentYear);
// The same with the country settings given too.
std::optional<std::int32_t> DayNumberOfDateText(std::string_view text,
                                                const CountrySettings& settings, int currentYear);

// The same with the country settings and the year that completes a partial date
// given. Only the first 129 bytes count, and a NUL ends the text. Besides the forms
// of numbers, month names and separators, no date is a text with blanks right after
// a separator, a comma anywhere but in "December 25, 1996", a number above 32767, a
// lone number or month name beside a time, anything after a time that follows the
// date, and a time on a date before 30 December 1899.
std::int32_t DateTextToDayNumber(std::string_view text, const CountrySettings& settings,
                                 int currentYear);

// Why the text is no date, for the sysop: what the calendar lacks of the date its form
// names ("February has no day 31"), with the date order where that decided the
// reading (numeric forms); "" when the form names no date at all.
std::string WhyNoDate(std::string_view text, const CountrySettings& settings, int currentYear);
// The same with the run's settings and year.
std::string WhyNoDate(std::string_view text);

// The year of the system clock's current local date.
int CurrentYear();

// 1753 to 2078, month 1 to 12, day within the month; 29 February in leap years only.
bool IsValidDate(int year, int month, int day);

// The day number of any Gregorian date with a month of 1 to 12, unchecked.
std::int32_t DayNumberFromDate(int year, int month, int day);

// The Gregorian date of a day number, DayNumberFromDate undone.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
CalendarDate DateOfDayNumber(std::int32_t dayNumber);
// "Thursday 31 December 2026": the English names the date texts take.
std::string DayDescription(std::int32_t dayNumber);

}  // namespace heraldn

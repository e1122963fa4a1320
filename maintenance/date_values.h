// Day numbers: whole days counted from 30 December 1899 (day 0) in the Gregorian
// calendar, for the years 1753 to 2078.
#pragma once

#include <cstdint>
#include <string_view>

namespace heraldn {

// The day number of the system clock's current local date.
std::int32_t TodayDayNumber();

// The day number of the date written in the text, in the country's date order; a
// time of day is checked and dropped. A text that is no date: error 5.
std::int32_t DateTextToDayNumber(std::string_view text);

}  // namespace heraldn

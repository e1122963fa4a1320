// The expiry of a new item: date texts in the country's order, days from today and
// "never", each echoed as the day it names.
#include "maintenance/expiry_input.h"

#include <gtest/gtest.h>

#include <string>

#include "maintenance/date_values.h"

namespace heraldn {
namespace {

// Between them these vary both order and separator; kGb and kDe differ only in the separator,
// which shows in the dates that are written out.
constexpr CountrySettings kUs{DateOrder::kMonthDayYear, '/', ':'};
constexpr CountrySettings kGb{DateOrder::kDayMonthYear, '/', ':'};
constexpr CountrySettings kDe{DateOrder::kDayMonthYear, '.', ':'};
constexpr CountrySettings kIso{DateOrder::kYearMonthDay, '-', ':'};

TEST(ExpiryInputTest, EveryDayNumberComesBackFromItsDate) {
  for (std::int32_t day = kFirstDayNumber; day <= kLastDayNumber; ++day) {
    // DateOfDayNumber is checked as the inverse of DayNumberFromDate over the whole range, both
    // ends included. The date is tested for validity first, so a wrong split such as a day 0 is
    // reported as such.
    CalendarDate date = DateOfDayNumber(day);
    ASSERT_TRUE(IsValidDate(date.year, date.month, date.day)) << day;
    ASSERT_EQ(day, DayNumberFromDate(date.year, date.month, date.day));
  }
}

TEST(ExpiryInputTest, DaysAreDescribedWithTheirWeekday) {
  EXPECT_EQ("Thursday 31 December 2026", DayDescription(DayNumberFromDate(2026, 12, 31)));
  EXPECT_EQ("Wednesday 25 December 1996", DayDescription(35424));
  EXPECT_EQ("Saturday 30 December 1899", DayDescription(0));
  // Day 0 is a Saturday, and the count has to go on backwards below it, where a plain remainder by
  // 7 would turn negative.
  EXPECT_EQ("Friday 29 December 1899", DayDescription(-1));
  EXPECT_EQ("Monday 1 January 1753", DayDescription(kFirstDayNumber));
  EXPECT_EQ("Saturday 31 December 2078", DayDescription(kLastDayNumber));
}

TEST(ExpiryInputTest, FormsBecomeDateTextsOfTheCountry) {
  // A fixed today keeps the table independent of the clock: the year completes "31 Dec", and the
  // day number is what "+30" is added to.
  const LocalToday today{2026, DayNumberFromDate(2026, 12, 25)};
  struct Case {
    const char* given;
    CountrySettings settings;
    const char* text;  // "" when refused
    const char* day;
  };
  // A date text comes back as it was given, while a day count or "never" is written out in the
  // country's order and separator, with two digits for day and month. From 25 December 2026, "+30"
  // reaches 24 January 2027. That today is day 46381, so "+19000" gives 65381, just one past the
  // last day.
  const Case cases[] = {
      {"12/31/2026", kUs, "12/31/2026", "Thursday 31 December 2026"},
      {"25/12/2026", kGb, "25/12/2026", "Friday 25 December 2026"},
      {"12/25/2026", kGb, "", ""},
      {"31 Dec", kUs, "31 Dec", "Thursday 31 December 2026"},
      {"+30", kUs, "01/24/2027", "Sunday 24 January 2027"},
      {"+30", kDe, "24.01.2027", "Sunday 24 January 2027"},
      {"+0", kIso, "2026-12-25", "Friday 25 December 2026"},
      {"never", kUs, "12/31/2078", "Saturday 31 December 2078"},
      {"never", kGb, "31/12/2078", "Saturday 31 December 2078"},
      {"never", kIso, "2078-12-31", "Saturday 31 December 2078"},
      {"+19000", kUs, "", ""},
      {"+3x", kUs, "", ""},
      {"Never", kUs, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ExpiryInput input = ReadExpiryInput(c.given, today, c.settings);
    if (*c.text == '\0') {
      EXPECT_FALSE(input.dayNumber);
      EXPECT_NE("", input.problem);
      // A refused input has no day number, so the checks below do not apply to it.
      continue;
    }
    EXPECT_EQ("", input.problem);
    EXPECT_EQ(c.text, input.text);
    // Has to stop the test here, since the next line dereferences the number.
    ASSERT_TRUE(input.dayNumber);
    EXPECT_EQ(c.day, DayDescription(*input.dayNumber));
  }
  // The reasons are the run's: what the calendar lacks, and the order only where it
  // decided the reading.
  EXPECT_EQ(
      "the expiry \"12/25/2026\" is not a date: there is no month 25 (dates are read "
      "day/month/year here, from the locale's date format)",
      ReadExpiryInput("12/25/2026", today, kGb).problem);
  // The month is named, so the order decided nothing and is left out of the reason.
  EXPECT_EQ("the expiry \"31 Feb 2027\" is not a date: February has no day 31",
            ReadExpiryInput("31 Feb 2027", today, kGb).problem);
  EXPECT_EQ("the expiry \"soon\" is not a date", ReadExpiryInput("soon", today, kGb).problem);
  EXPECT_EQ(
      "the expiry \"+19000\" lies after Saturday 31 December 2078, the last day a date "
      "text can name",
      ReadExpiryInput("+19000", today, kUs).problem);
}

}  // namespace
}  // namespace heraldn

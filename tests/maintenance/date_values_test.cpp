/*
 * Checks the conversion of calendar dates and date texts to day numbers, where day 0 is 30
 * December 1899. The plain calendar functions come first, since the numbers in the text tables
 * rest on them. The tables pass through ReadDate, which turns an error stop into a value, so that
 * one column can hold both day numbers and refusals. They hand in the country settings and the
 * current year, which keeps them independent of locale and clock. Only the ClockTest cases at the
 * end read the real time, with the time zone set to UTC.
 */
#include "maintenance/date_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "support/report/run_error.h"

namespace heraldn {
namespace {

using namespace std::string_literals;

// What the tables expect of a text that stops the run with error 5.
constexpr std::int64_t kNoDate = 1'000'000;
// Any other error number shows up as itself, a clean return as the day number.
std::int64_t ReadDate(std::string_view text, const CountrySettings& settings, int year) {
  try {
    return DateTextToDayNumber(text, settings, year);
  } catch (const RunError& error) {
    // Errors other than kIllegalFunctionCall come back negated, so a row that expects kNoDate
    // fails on them and prints which one it was. kNoDate itself cannot pass for a day, since the
    // last day number is 65380.
    return error.number() == kIllegalFunctionCall ? kNoDate : -error.number();
  }
}

// The three differ in the order alone, so a different result for the same text comes from the
// order.
const CountrySettings kMonthDayYear{DateOrder::kMonthDayYear, '/', ':'};
const CountrySettings kDayMonthYear{DateOrder::kDayMonthYear, '/', ':'};
const CountrySettings kYearMonthDay{DateOrder::kYearMonthDay, '/', ':'};

// 1996 is a leap year, so "2/29" without a year is a valid day here.
std::int64_t In1996(std::string_view text) { return ReadDate(text, kMonthDayYear, 1996); }

// The text is a std::string because some rows hold a NUL byte, at which a C string would end.
struct Case {
  std::string text;
  std::int64_t expected;
};

void ExpectCases(const std::vector<Case>& cases, const CountrySettings& settings, int year) {
  for (const Case& c : cases) {
    // A failed EXPECT lets the loop go on, so one run shows all the rows that differ.
    EXPECT_EQ(c.expected, ReadDate(c.text, settings, year)) << "text: \"" << c.text << '"';
  }
}

TEST(DayNumberFromDateTest, KnownDays) {
  EXPECT_EQ(0, DayNumberFromDate(1899, 12, 30));
  EXPECT_EQ(1, DayNumberFromDate(1899, 12, 31));
  EXPECT_EQ(2, DayNumberFromDate(1900, 1, 1));
  // 1900 is no leap year: 1 January is day 2, so 28 February is 2 + 31 + 27 = 60 and 1 March
  // follows directly at 61.
  EXPECT_EQ(60, DayNumberFromDate(1900, 2, 28));
  EXPECT_EQ(61, DayNumberFromDate(1900, 3, 1));
  EXPECT_EQ(25569, DayNumberFromDate(1970, 1, 1));
  EXPECT_EQ(35124, DayNumberFromDate(1996, 2, 29));
  EXPECT_EQ(35424, DayNumberFromDate(1996, 12, 25));
  EXPECT_EQ(36585, DayNumberFromDate(2000, 2, 29));
  EXPECT_EQ(-36357, DayNumberFromDate(1800, 6, 15));
  EXPECT_EQ(kFirstDayNumber, DayNumberFromDate(1753, 1, 1));
  EXPECT_EQ(kLastDayNumber, DayNumberFromDate(2078, 12, 31));
}

// Every valid day is one more than the one before, from the first to the last.
TEST(DayNumberFromDateTest, ValidDaysFollowOneAnother) {
  // One below the first day, so that 1 January 1753 itself is compared with kFirstDayNumber.
  std::int32_t previous = kFirstDayNumber - 1;
  int leapDays = 0;
  for (int year = 1753; year <= 2078; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        // The filter is under test as well: if it dropped a real day, the next valid one would be
        // two above previous and the assertion below would fail.
        if (!IsValidDate(year, month, day)) continue;
        ASSERT_EQ(previous + 1, DayNumberFromDate(year, month, day))
            << year << '-' << month << '-' << day;
        previous += 1;
        if (month == 2 && day == 29) ++leapDays;
      }
    }
  }
  // The loop has added one for each valid day: 326 years of 365 days and 79 leap days are 119069,
  // which is the span from -53688 to 65380 with both ends counted.
  EXPECT_EQ(kLastDayNumber, previous);
  EXPECT_EQ(79, leapDays);  // 1756 to 2076 by fours, less 1800 and 1900
}

TEST(IsValidDateTest, RangeMonthLengthsAndLeapYears) {
  EXPECT_TRUE(IsValidDate(1753, 1, 1));
  EXPECT_FALSE(IsValidDate(1752, 12, 31));
  EXPECT_TRUE(IsValidDate(2078, 12, 31));
  EXPECT_FALSE(IsValidDate(2079, 1, 1));
  // A year divisible by 100 is a leap year only if 400 divides it too, so 1900 has no 29 February
  // and 2000 has one.
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_TRUE(IsValidDate(1996, 2, 29));
  EXPECT_FALSE(IsValidDate(1997, 2, 29));
  EXPECT_FALSE(IsValidDate(1996, 2, 30));
  EXPECT_FALSE(IsValidDate(1996, 4, 31));
  EXPECT_TRUE(IsValidDate(1996, 6, 30));
  EXPECT_FALSE(IsValidDate(1996, 6, 31));
  EXPECT_FALSE(IsValidDate(1996, 0, 1));
  EXPECT_FALSE(IsValidDate(1996, 13, 1));
  EXPECT_FALSE(IsValidDate(1996, 1, 0));
  EXPECT_FALSE(IsValidDate(1996, 1, 32));
}

// Which parts are given decides the reading. "25 Dec" is a day of the current year, but "Dec 25"
// is a month and a year, 1 December 1925, hence 9467. A month with a year stands for its first
// day, so "12/96" is 35424 - 24 = 35400. A time alone gives day 0, and a time beside a date leaves
// the day number as it is.
TEST(DateTextTest, DatesOfTheMonthDayYearTable) {
  ExpectCases(
      {
          {"12-25-1996", 35424},
          {"12/25/1996", 35424},
          {"12.25.1996", 35424},
          {"12/25/96", 35424},
          {"12/25/1996" + std::string(10, ' '), 35424},
          {"12/25/05", 2186},
          {"12/25", 35424},
          {"12/96", 35400},
          {"2/29", 35124},
          {"December 25, 1996", 35424},
          {"DEC 25, 1996", 35424},
          {"dec 25, 1996", 35424},
          {"25 Dec 1996", 35424},
          {"25-Dec-1996", 35424},
          {"25Dec1996", 35424},
          {"25 December 1996", 35424},
          {"25 Dec", 35424},
          {"Dec 1996", 35400},
          {"Dec1996", 35400},
          {"Dec 25", 9467},
          {"Wednesday December 25, 1996", 35424},
          {"Sun 12/25/1996", 35424},
          {"12/25/1996 10:30 PM", 35424},
          {"10:30 12/25/1996", 35424},
          {"12/25/1996 12:00 AM", 35424},
          {"10:30", 0},
          {"1-1-1753", -53688},
          {"12-31-2078", 65380},
          {"12/30/1899", 0},
          {"12/29/1899", -1},
          {"02-29-2000", 36585},
      },
      kMonthDayYear, 1996);
  // No 29 February in 1997: month 2, day 1, year 29.
  EXPECT_EQ(10625, ReadDate("2/29", kMonthDayYear, 1997));
}

// Many of these are one step away from an accepted text: "Dec 25 1996" lacks the comma of "Dec 25,
// 1996", " 12/25/1996" has a blank in front, and "1996" or "December" alone names too little.
TEST(DateTextTest, NoDatesOfTheMonthDayYearTable) {
  for (const std::string& text : {""s,
                                  "   "s,
                                  "never"s,
                                  "1996"s,
                                  "December"s,
                                  "13/25/1996"s,
                                  "6/31/1996"s,
                                  "02-29-1900"s,
                                  "12-25-1752"s,
                                  "1-1-2079"s,
                                  "1/1/100"s,
                                  "12/25/19960"s,
                                  "Dec 25 1996"s,
                                  "Dec-25-1996"s,
                                  "Dec 25,1996"s,
                                  "Wednesday, December 25, 1996"s,
                                  "12 25 1996"s,
                                  "12/25/1996 13:00 PM"s,
                                  "12/25/1996 10:30:61"s,
                                  " 12/25/1996"s,
                                  "12/ 25/1996"s}) {
    EXPECT_EQ(kNoDate, In1996(text)) << "text: \"" << text << '"';
  }
}

// The reason names what the calendar lacks, and the date order only where the order
// chose the reading.
TEST(DateTextTest, WhyATextIsNoDate) {
  const std::string order = " (dates are read month/day/year here, from the locale's date format)";
  const std::string dayFirst =
      " (dates are read day/month/year here, from the locale's date format)";
  // The settings are held by reference, which is sound because they are constants of the namespace
  // and outlive the table.
  struct ReasonCase {
    const char* text;
    const CountrySettings& settings;
    std::string why;
  };
  // The year is named only where it matters: no February has a day 30, but a day 29 depends on the
  // year. "31/02/2027" fails on month 31 when read month first and on day 31 of February when read
  // day first. The reason is empty when the text is no date form at all, or when only its time is
  // wrong.
  const ReasonCase cases[] = {
      {"31 Feb 2027", kMonthDayYear, "February has no day 31"},
      {"Feb 30, 2027", kMonthDayYear, "February has no day 30"},
      {"29 February 2027", kDayMonthYear,
       "February 2027 has no day 29, since 2027 is no leap year"},
      {"0 Jan 2000", kMonthDayYear, "there is no day 0"},
      {"1 Jan 2079", kMonthDayYear, "the year 2079 lies outside 1753 to 2078"},
      {"31 Jun", kMonthDayYear, "June has no day 31"},
      {"02/31/2027", kMonthDayYear, "February has no day 31" + order},
      {"31/02/2027", kMonthDayYear, "there is no month 31" + order},
      {"31/02/2027", kDayMonthYear, "February has no day 31" + dayFirst},
      {"13/96", kMonthDayYear, "there is no month 13" + order},
      {"never", kMonthDayYear, ""},
      {"12/25/1996 25:00", kMonthDayYear, ""},
  };
  for (const ReasonCase& c : cases) {
    EXPECT_EQ(c.why, WhyNoDate(c.text, c.settings, 1996)) << c.text;
  }
}

TEST(DateTextTest, OtherOrders) {
  EXPECT_EQ(35424, ReadDate("25/12/1996", kDayMonthYear, 1996));
  // Day 12 of month 25: the refusal shows that the parts are not swapped to make a date fit.
  EXPECT_EQ(kNoDate, ReadDate("12/25/1996", kDayMonthYear, 1996));
  EXPECT_EQ(35424, ReadDate("1996/12/25", kYearMonthDay, 1996));
  EXPECT_EQ(35424, ReadDate("96/12/25", kYearMonthDay, 1996));
  EXPECT_EQ(kNoDate, ReadDate("12/25/1996", kYearMonthDay, 1996));
  // Names read the same in every order.
  for (const CountrySettings& settings : {kDayMonthYear, kYearMonthDay}) {
    EXPECT_EQ(35424, ReadDate("December 25, 1996", settings, 1996));
    EXPECT_EQ(35424, ReadDate("25-Dec-1996", settings, 1996));
    // A month name followed by a bare number takes it as the year in these orders too: 1 December
    // 1925.
    EXPECT_EQ(9467, ReadDate("Dec 25", settings, 1996));
  }
}

// Two numbers are a day of the current year when they can be; otherwise the first is
// the month (the year in year-month-day order) and the second the year (the month).
TEST(DateTextTest, TwoNumbersFallBackToTheFirstOfAMonth) {
  EXPECT_EQ(35424, ReadDate("12/25", kMonthDayYear, 1996));
  // December has no day 96, so the second reading applies: month 12 of 1996, on its first day.
  EXPECT_EQ(35400, ReadDate("12/96", kMonthDayYear, 1996));
  // Neither reading helps, since 13 is the month in both.
  EXPECT_EQ(kNoDate, ReadDate("13/96", kMonthDayYear, 1996));
  EXPECT_EQ(35424, ReadDate("25/12", kDayMonthYear, 1996));
  EXPECT_EQ(35400, ReadDate("12/96", kDayMonthYear, 1996));  // month 12 of 96
  // There is no month 1996, so this is 1 June 1996: 35065 for 1 January plus the 152 days before
  // June.
  EXPECT_EQ(35217, ReadDate("6/1996", kDayMonthYear, 1996));
  EXPECT_EQ(35424, ReadDate("12/25", kYearMonthDay, 1996));
  EXPECT_EQ(35400, ReadDate("96/12", kYearMonthDay, 1996));  // year 96, month 12
  EXPECT_EQ(kNoDate, ReadDate("96/13", kYearMonthDay, 1996));
  EXPECT_EQ(35124, ReadDate("29/2", kDayMonthYear, 1996));
  EXPECT_EQ(kNoDate, ReadDate("2/29", kYearMonthDay, 1997));  // year 2 is out of range
}

// Years 0 to 99 count from 1900, so "12/25/00" is 25 December 1900, day 360, and "12/25/99" is in
// 1999. From 100 up a year is taken as written and has to lie within 1753 to 2078. The long digit
// strings must end in the same error 5 as other bad dates, not in an overflow error or a wrapped
// number.
TEST(DateTextTest, YearsAndBoundaries) {
  ExpectCases(
      {
          {"12/25/0", 360},  // 1900
          {"12/25/00", 360},        {"12/25/99", 36519},        {"12/25/100", kNoDate},
          {"12/25/999", kNoDate},   {"12/25/1000", kNoDate},    {"1/1/1753", -53688},
          {"12/31/1752", kNoDate},  {"12/31/2078", 65380},      {"1/1/2079", kNoDate},
          {"2/29/1900", kNoDate},   {"2/29/2000", 36585},       {"2/29/1996", 35124},
          {"2/29/1997", kNoDate},   {"2/29/97", kNoDate},       {"0/1/1996", kNoDate},
          {"1/0/1996", kNoDate},    {"0012/0025/01996", 35424},  // leading zeros are only digits
          {"12/25/32767", kNoDate}, {"12/25/32768", kNoDate},   {"99999999999999999999", kNoDate},
      },
      kMonthDayYear, 1996);
}

// An hour without minutes counts as a time only with AM or PM behind it, and with such a mark it
// may run from 0 to 12, so "0 AM" passes and "13 AM" does not. A time is also refused behind a
// date before day 0: "12/29/1899" alone is -1, but with "10:30" it is no date, and "1/1/1753 0:00"
// fails even at midnight.
TEST(DateTextTest, TimesAtTheirLimits) {
  ExpectCases(
      {
          {"12/25/1996 0:00:00", 35424},
          {"12/25/1996 23:59:59", 35424},
          {"12/25/1996 24:00", kNoDate},
          {"12/25/1996 23:60", kNoDate},
          {"12/25/1996 23:59:60", kNoDate},
          {"12/25/1996 10", kNoDate},  // an hour alone is a fourth date part
          {"12/25/1996 10 PM", 35424},
          {"12/25/1996 10PM", 35424},
          {"12/25/1996 10:30:15PM", 35424},
          {"12/25/1996 12 PM", 35424},
          {"12/25/1996 0 AM", 35424},
          {"12/25/1996 13 AM", kNoDate},
          {"12/25/1996 12:59:59 p", 35424},
          {"12/25/1996 10:30 a", 35424},
          {"12/25/1996 10:30:15:10", kNoDate},
          {"12/25/1996 10:", kNoDate},
          {"12/25/1996 10:30 PM AM", kNoDate},
          {"12/25/1996 10:30 12/26/1996", kNoDate},
          {"12/25/1996 10:30 PM 5", kNoDate},
          {"12/25/1996/10:30", kNoDate},
          {"12/25/1996 PM", kNoDate},
          {"PM 12/25/1996", kNoDate},
          {"10:30 PM 12/25/1996", 35424},
          {"10:30 PM", 0},
          {"10 PM", 0},
          {"23:59:59", 0},
          {"10:30 11:30", kNoDate},
          {"10:30 1996", kNoDate},
          {"10:30 Dec", kNoDate},
          {"10:30/12/25/1996", kNoDate},
          {"12/30/1899 23:59:59", 0},
          {"12/29/1899 10:30", kNoDate},
          {"1/1/1753 0:00", kNoDate},
          {"12/29/1899", -1},
      },
      kMonthDayYear, 1996);
}

// A name may be cut to any beginning of at least three letters, in either case: "Sept" and
// "WEDNES" pass, while "Se" and "Septembers" do not. The day name has to be a real one but is not
// compared with the date: "Mon 12/25/1996" is accepted although that day was a Wednesday.
TEST(DateTextTest, NamesByTheirFirstLetters) {
  ExpectCases(
      {
          {"Sep 1996", 35309},
          {"Sept 1996", 35309},
          {"September 1996", 35309},
          {"sEPTEMBER 1996", 35309},
          {"Se 1996", kNoDate},
          {"Septembers 1996", kNoDate},
          {"Mar 1996", 35125},
          {"Ma 1996", kNoDate},
          {"Mon 12/25/1996", 35424},
          {"Mo 12/25/1996", kNoDate},
          {"WEDNES 12/25/1996", 35424},
          {"Wed", kNoDate},
          {"12/25/1996 Wed", 35424},
          {"25th Dec 1996", kNoDate},
          {"12/25/1996 10:30 am", 35424},
          {"12/25/1996 10:30 pM", 35424},
          {"12/25/1996 10:30 amx", kNoDate},
          {"12/25/1996 10:30 pmpm", kNoDate},
      },
      kMonthDayYear, 1996);
}

// Blanks may stand before a separator but not behind it, and the date separators may be mixed
// within one date. The comma belongs to the form that starts with a month name and ends in a year;
// the blank after it is part of that form, and a second one is refused.
TEST(DateTextTest, SeparatorsAndBlanks) {
  ExpectCases(
      {
          {"12 /25 /1996", 35424},  // blanks before a separator
          {"12/25/1996 10 :30", 35424},
          {"12/25/1996 10: 30", kNoDate},
          {"12//25/1996", kNoDate},
          {"12/25/", kNoDate},
          {"12/25/1996/", kNoDate},
          {"12/25-1996", 35424},
          {"12/25:1996", kNoDate},
          {"December, 25, 1996", 35424},
          {"Dec 25 , 1996", 35424},
          {"Dec 25,  1996", kNoDate},
          {"Dec 25, ", kNoDate},
          {"Dec25, 1996", kNoDate},
          {"25 Dec, 1996", kNoDate},
          {"Dec, 1996", kNoDate},
          {"25, Dec", kNoDate},
          {"Dec 25 1996", kNoDate},
          {"25 Dec-1996", 35424},
          {"Dec/1996", 35400},
          {"25/Dec", 35424},
          {"12_25_1996", kNoDate},
          {"12,25,1996", kNoDate},
      },
      kMonthDayYear, 1996);
}

// A number and a month name are the only text that may start with a blank; blanks
// may end it, as they may end every text.
TEST(DateTextTest, BlanksAtTheStart) {
  // The leading blank is accepted only without a year: " 25 Dec" passes, while " 25 Dec 1996"
  // fails although the same text without the blank is a date.
  ExpectCases(
      {
          {" 25 Dec", 35424},
          {" 25-Dec", 35424},
          {" 25Dec", 35424},
          {"  25 December", 35424},
          {" 25 Dec ", 35424},
          {"  25 Dec    ", 35424},
          {" 25 Dec 1996", kNoDate},
          {" Dec 25", kNoDate},
          {" Wed 25 Dec", kNoDate},
          {" 10:30", kNoDate},
          {" ", kNoDate},
      },
      kMonthDayYear, 1996);
}

TEST(DateTextTest, BytesOutsideTheRules) {
  // Built by count, since a string made from the literal "\0" would be empty. A NUL ends the text:
  // "12/25", NUL, "/1997" is read as 12/25 of the current year 1996, and a NUL in front leaves an
  // empty text, which is no date. In the table, the literals with \x82 and \xff are split because
  // a hex escape would take the following hex digits as its own.
  const std::string nul(1, '\0');
  ExpectCases(
      {
          {"12/25/1996\t", kNoDate},
          {"\t12/25/1996", kNoDate},
          {"12\t25\t1996", kNoDate},
          {"12/25/1996\xb0", kNoDate},
          {"D\x82"
           "c 1996",
           kNoDate},
          {"12\xff"
           "25/1996",
           kNoDate},
          {"12/25/1996" + nul + "garbage", 35424},
          {"12/25" + nul + "/1997", 35424},
          {nul + "12/25/1996", kNoDate},
          {"12/25/1996 10:30" + nul + "61", 35424},
          {"12/25/1996;", kNoDate},
          {"(12/25/1996)", kNoDate},
      },
      kMonthDayYear, 1996);
}

TEST(DateTextTest, OnlyTheFirst129BytesCount) {
  const std::string date = "12/25/1996";
  // The date has 10 bytes and 119 blanks follow, so the "x" is byte 130 and is not looked at.
  EXPECT_EQ(35424, In1996(date + std::string(129 - date.size(), ' ') + "x"));
  // With one blank fewer the "x" is byte 129, the last one that counts, and spoils the text.
  EXPECT_EQ(kNoDate, In1996(date + std::string(128 - date.size(), ' ') + "x"));
  // Cut before the colon: a lone number after the date.
  const std::string cut = date + std::string(127 - date.size(), ' ') + "10:30";
  // The text is cut after 127 + 2 bytes, which leaves "10" without its minutes.
  EXPECT_EQ(kNoDate, In1996(cut));
  EXPECT_EQ(35424, In1996(date + std::string(200, ' ')));
  EXPECT_EQ(kNoDate, In1996(std::string(300, '1')));
}

TEST(DateTextTest, CountrySeparators) {
  // Finland: "." separates both; the date separator wins.
  const CountrySettings finland{DateOrder::kDayMonthYear, '.', '.'};
  EXPECT_EQ(35424, ReadDate("25.12.1996", finland, 1996));
  // The colon still separates a time here, although this country's own time separator is '.'.
  EXPECT_EQ(35424, ReadDate("25.12.1996 10:30", finland, 1996));
  // With '.' taken as a date separator, "10.30" is not a time but two date parts too many.
  EXPECT_EQ(kNoDate, ReadDate("25.12.1996 10.30", finland, 1996));
  // A country's time separator among the fixed date separators is a time separator.
  const CountrySettings dashTime{DateOrder::kMonthDayYear, '/', '-'};
  EXPECT_EQ(35424, ReadDate("12/25/1996 10-30", dashTime, 1996));
  // Hour 10 and minute 30, so a time alone and day 0; with '-' as a date separator it could not be
  // one.
  EXPECT_EQ(0, ReadDate("10-30", dashTime, 1996));
  EXPECT_EQ(kNoDate, ReadDate("12-25-1996", dashTime, 1996));
  EXPECT_EQ(35424, ReadDate("12.25.1996", dashTime, 1996));
  // Characters of the country's own are separators besides the fixed ones.
  const CountrySettings own{DateOrder::kMonthDayYear, '_', ';'};
  EXPECT_EQ(35424, ReadDate("12_25_1996 10;30", own, 1996));
  EXPECT_EQ(35424, ReadDate("12/25/1996 10:30", own, 1996));
  // A comma as the date separator is a date separator, never the comma form's.
  const CountrySettings comma{DateOrder::kMonthDayYear, ',', ':'};
  EXPECT_EQ(35424, ReadDate("12,25,1996", comma, 1996));
  EXPECT_EQ(kNoDate, ReadDate("December 25, 1996", comma, 1996));
}

// The clock's parts, with TZ=UTC so that the local date is the one time() counts.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // An unset TZ is kept apart from an empty one, because TearDown must unset the first and set
    // the second.
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    // Makes the C library take over the changed TZ now; TearDown needs the same call after
    // restoring the variable.
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static std::int32_t UtcDayNumber() {
    // Whole days since 1 January 1970, at 86400 seconds each, plus 25569, the day number of that
    // date.
    return static_cast<std::int32_t>(std::time(nullptr) / 86400 + 25569);
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(ClockTest, TodayIsTheClocksDate) {
  const std::int32_t before = UtcDayNumber();
  const std::int32_t today = TodayDayNumber();
  // Midnight may pass between the calls, so the day before or the day after the call is accepted.
  EXPECT_TRUE(today == before || today == UtcDayNumber()) << today;
}

TEST_F(ClockTest, PartialDatesTakeTheClocksYear) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const int year = utc.tm_year + 1900;
  EXPECT_EQ(year, CurrentYear());
  // No settings and no year are given here; "7/4" is expected to be 4 July, so the order in force
  // must have the month first.
  EXPECT_EQ(DayNumberFromDate(year, 7, 4), DateTextToDayNumber("7/4"));
  EXPECT_EQ(DayNumberFromDate(year, 12, 25), DateTextToDayNumber("25 Dec"));
  // A date with its own year must not depend on the clock.
  EXPECT_EQ(35424, DateTextToDayNumber("12/25/1996"));
  EXPECT_THROW(DateTextToDayNumber("never"), RunError);
}

}  // namespace
}  // namespace heraldn

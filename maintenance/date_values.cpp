/*
 * Converts date texts to day numbers, counted from 30 December 1899 as day 0, and day numbers back
 * to dates. A text is cut into parts, a time group is split off and checked, and the remaining
 * parts are matched against the known date forms; only then does the calendar check decide. All
 * text entry points share this one path and differ in how a refusal comes out: as a run error, as
 * an empty optional or as a worded reason. The overloads without settings use the current country
 * settings, so those must be loaded before the first text is read.
 */
#include "maintenance/date_values.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "support/report/run_error.h"

namespace heraldn {
namespace {

constexpr std::size_t kMaxDateTextLength = 129;
// Enough for the longest form: three date parts, hour, minutes, seconds and AM or PM. Day names
// take no place in the list.
constexpr std::size_t kMaxParts = 7;
constexpr int kLargestNumber = 32767;  // numbers are 16-bit values

constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

enum class PartKind { kNumber, kMonth, kAm, kPm };
// kNothing means that the next part follows directly, as in "5Jan", or that the text ends there.
enum class Separator { kNothing, kBlanks, kDate, kTime, kComma };

struct Part {
  PartKind kind;
  int value;        // the number, or the month 1 to 12
  Separator after;  // what follows the part up to the next one
};

struct PartList {
  std::array<Part, kMaxParts> parts;
  std::size_t count = 0;
  // Set when a day name was skipped; the rule for texts that start with blanks needs to know, as
  // the parts no longer show it.
  bool dayName = false;
};

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
bool IsLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }
char UpperLetter(char byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; }

// The word is the first letters of the name, at least minimum of them, in any case.
bool NamesPrefix(std::string_view word, std::string_view name, std::size_t minimum) {
  if (word.size() < minimum || word.size() > name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (UpperLetter(word[i]) != UpperLetter(name[i])) return false;
  }
  return true;
}

bool IsDayName(std::string_view word) {
  for (std::string_view name : kDayNames) {
    if (NamesPrefix(word, name, 3)) return true;
  }
  return false;
}

int MonthOfName(std::string_view word) {
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    // Three letters are enough to tell all months apart (Mar and May, Jun and Jul), so the first
    // match is the only one.
    if (NamesPrefix(word, kMonthNames[i], 3)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// True when no separator character stood between two parts, with or without blanks.
bool IsSeparatorOrBlank(Separator separator) {
  return separator == Separator::kNothing || separator == Separator::kBlanks;
}

// The parts of the text, each with the separator after it; nothing when a byte,
// a word or the number of parts rules the text out.
std::optional<PartList> ReadParts(std::string_view text, const CountrySettings& settings) {
  PartList list;
  std::size_t i = 0;
  while (i < text.size()) {
    Part part{PartKind::kNumber, 0, Separator::kNothing};
    if (IsDigit(text[i])) {
      for (; i < text.size() && IsDigit(text[i]); ++i) {
        part.value = part.value * 10 + (text[i] - '0');
        // Tested after each digit, so the value never exceeds 32767 * 10 + 9 and cannot overflow
        // an int however long the digits run.
        if (part.value > kLargestNumber) return std::nullopt;
      }
    } else if (IsLetter(text[i])) {
      const std::size_t start = i;
      while (i < text.size() && IsLetter(text[i])) ++i;
      const std::string_view word = text.substr(start, i - start);
      if (IsDayName(word)) {
        // Skipped with its blanks, never compared with the date.
        list.dayName = true;
        while (i < text.size() && text[i] == ' ') ++i;
        // Skips the separator step below, so only blanks may follow a day name: in "Mon, 5 Jan"
        // the comma meets the start of the loop, which takes only digits and letters, and the text
        // is refused.
        continue;
      }
      // A month needs three letters but AM and PM only one, so "5p" is a time; a word that is no
      // month leaves the value at 0.
      if ((part.value = MonthOfName(word)) != 0) {
        part.kind = PartKind::kMonth;
      } else if (NamesPrefix(word, "AM", 1)) {
        part.kind = PartKind::kAm;
      } else if (NamesPrefix(word, "PM", 1)) {
        part.kind = PartKind::kPm;
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    if (list.count == kMaxParts) return std::nullopt;

    bool blanks = false;
    // Blanks before a separator are absorbed by it: "1 / 2" fails only because of the blank after
    // the slash, while "1 /2" reads like "1/2".
    for (; i < text.size() && text[i] == ' '; ++i) blanks = true;
    part.after = blanks ? Separator::kBlanks : Separator::kNothing;
    if (i < text.size()) {
      // The country's date separator wins over its time separator, which wins over
      // the fixed ones.
      const char byte = text[i];
      if (byte == settings.dateSeparator) {
        part.after = Separator::kDate;
      } else if (byte == settings.timeSeparator) {
        part.after = Separator::kTime;
      } else if (byte == '-' || byte == '/' || byte == '.') {
        part.after = Separator::kDate;
      } else if (byte == ':') {
        part.after = Separator::kTime;
      } else if (byte == ',') {
        if (i + 1 >= text.size() || text[i + 1] != ' ') return std::nullopt;
        part.after = Separator::kComma;
        // Moves onto the blank, which the shared step below then passes. Exactly one blank may
        // follow the comma, since a second one would have to start a part.
        ++i;
      }
      // A part must start right after a separator, so a blank there is no date.
      if (!IsSeparatorOrBlank(part.after)) ++i;
    }
    list.parts[list.count++] = part;
  }
  return list;
}

// Only 0 to 99 are completed, to 1900 to 1999, so a year from 2000 on must be written in full.
// Values from 100 to 1752 stay as they are and fail IsValidDate later.
int CompletedYear(int year) { return year <= 99 ? 1900 + year : year; }

struct Date {
  int year;
  int month;
  int day;
};

// The date the date group names, before validation; nothing for any other group.
std::optional<Date> DateOfGroup(const Part* group, std::size_t count, DateOrder order,
                                int currentYear) {
  auto is = [&](std::size_t i, PartKind kind) { return group[i].kind == kind; };
  auto between = [&](std::size_t i) { return group[i].after; };
  // Beside a month name the date separator is optional: "5 Jan 1990", "5Jan1990" and "5-Jan-1990"
  // are the same date.
  auto nameSeparator = [&](std::size_t i) {
    return IsSeparatorOrBlank(between(i)) || between(i) == Separator::kDate;
  };
  constexpr PartKind N = PartKind::kNumber;
  constexpr PartKind M = PartKind::kMonth;

  // Two numbers are tried as a day and month of the current year first, and only if that day does
  // not exist as a month and year, on the 1st. In month-day-year order "2/10" is 10 February, but
  // "2/30" is 1 February 1930; in year-month-day order "90/5" is 1 May 1990.
  if (count == 2 && is(0, N) && is(1, N) && between(0) == Separator::kDate) {
    const int a = group[0].value;
    const int b = group[1].value;
    switch (order) {
      case DateOrder::kMonthDayYear:
        if (IsValidDate(currentYear, a, b)) return Date{currentYear, a, b};
        return Date{CompletedYear(b), a, 1};
      case DateOrder::kDayMonthYear:
        if (IsValidDate(currentYear, b, a)) return Date{currentYear, b, a};
        return Date{CompletedYear(b), a, 1};
      case DateOrder::kYearMonthDay:
        if (IsValidDate(currentYear, a, b)) return Date{currentYear, a, b};
        return Date{CompletedYear(a), b, 1};
    }
  }
  // Three numbers follow the date order strictly, with no second attempt: "13/5/90" read as
  // month-day-year names month 13, which the caller then refuses.
  if (count == 3 && is(0, N) && is(1, N) && is(2, N) && between(0) == Separator::kDate &&
      between(1) == Separator::kDate) {
    const int a = group[0].value;
    const int b = group[1].value;
    const int c = group[2].value;
    switch (order) {
      case DateOrder::kMonthDayYear: return Date{CompletedYear(c), a, b};
      case DateOrder::kDayMonthYear: return Date{CompletedYear(c), b, a};
      case DateOrder::kYearMonthDay: return Date{CompletedYear(a), b, c};
    }
  }
  // A number after a month name is a year, never a day: "Jan 5" is 1 January 1905.
  if (count == 2 && is(0, M) && is(1, N) && nameSeparator(0)) {
    return Date{CompletedYear(group[1].value), group[0].value, 1};
  }
  // A number before a month name is a day, never a year: "90 Jan" names day 90 and is refused by
  // the caller.
  if (count == 2 && is(0, N) && is(1, M) && nameSeparator(0)) {
    return Date{currentYear, group[1].value, group[0].value};
  }
  if (count == 3 && is(0, N) && is(1, M) && is(2, N) && nameSeparator(0) && nameSeparator(1)) {
    return Date{CompletedYear(group[2].value), group[1].value, group[0].value};
  }
  // The only form with commas, as in "January 5, 1990"; the one between day and year is required.
  if (count == 3 && is(0, M) && is(1, N) && is(2, N) &&
      (between(0) == Separator::kBlanks || between(0) == Separator::kComma) &&
      between(1) == Separator::kComma) {
    return Date{CompletedYear(group[2].value), group[0].value, group[1].value};
  }
  return std::nullopt;
}

bool IsAmOrPm(const Part& part) { return part.kind == PartKind::kAm || part.kind == PartKind::kPm; }

// A date that the text's form names but the calendar has not.
struct RejectedDate {
  bool named = false;
  Date date{};
  bool numeric = false;  // the date order decided the reading
};

// Returns nothing for any refused text, but fills rejected only when the parts had a date's form
// and the calendar refused it. A caller can thus tell an impossible date from a text that is no
// date.
std::optional<std::int32_t> DayNumberOfText(std::string_view text, const CountrySettings& settings,
                                            int currentYear, RejectedDate* rejected = nullptr) {
  // Characters past the limit are ignored, not refused, and so is everything from the first zero
  // byte on. Without a zero byte, find gives npos and the text stays whole.
  text = text.substr(0, kMaxDateTextLength);
  text = text.substr(0, text.find('\0'));
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  const std::optional<PartList> list = ReadParts(text.substr(start), settings);
  // Empty texts, blanks and a lone day name leave no parts, and the code below reads the last part
  // without a further test.
  if (!list || list->count == 0) return std::nullopt;
  const Part* parts = list->parts.data();
  const std::size_t count = list->count;
  // A text must not end in a separator, so "1/2/" is refused. This also keeps the time loop below
  // from running past the last part.
  if (!IsSeparatorOrBlank(parts[count - 1].after)) return std::nullopt;
  // Only a number and a month name and nothing more (but blanks, which may end any
  // text) may follow blanks at the start.
  if (start > 0 &&
      !(count == 2 && parts[0].kind == PartKind::kNumber && parts[1].kind == PartKind::kMonth &&
        IsSeparatorOrBlank(parts[1].after) && !list->dayName)) {
    return std::nullopt;
  }

  // The time group starts at the first part that a time separator follows, or at the
  // first number that AM or PM follows.
  std::size_t timeStart = 0;
  // Without a time the loop runs to count, and the whole list becomes the date group. In "5/3/1990
  // 14:30" it stops at part 3, the 14.
  for (; timeStart < count; ++timeStart) {
    const Part& part = parts[timeStart];
    if (part.after == Separator::kTime) break;
    if (part.kind == PartKind::kNumber && timeStart + 1 < count && IsAmOrPm(parts[timeStart + 1]) &&
        IsSeparatorOrBlank(part.after)) {
      break;
    }
  }
  std::size_t timeEnd = timeStart;
  if (timeStart < count) {
    if (parts[timeStart].kind != PartKind::kNumber) return std::nullopt;
    if (timeStart > 0 && parts[timeStart - 1].after != Separator::kBlanks) return std::nullopt;
    // The time is only checked for a valid form and range; its value does not enter the day
    // number.
    int fields[3] = {parts[timeStart].value, 0, 0};  // hour, minutes, seconds
    timeEnd = timeStart + 1;
    // Each time separator demands one more number, and a third one refuses the text. For "3 pm"
    // the loop does not run, and minutes and seconds stay 0.
    for (int field = 1; parts[timeEnd - 1].after == Separator::kTime; ++field) {
      if (field > 2 || timeEnd >= count || parts[timeEnd].kind != PartKind::kNumber) {
        return std::nullopt;
      }
      fields[field] = parts[timeEnd++].value;
    }
    int& hour = fields[0];
    if (timeEnd < count && IsAmOrPm(parts[timeEnd]) &&
        IsSeparatorOrBlank(parts[timeEnd - 1].after)) {
      // The 12-hour clock turns 3 PM into 15 and 12 AM into 0, while 12 PM stays 12; "13 pm" is
      // refused here, since hour 13 would pass the check below.
      if (hour > 12) return std::nullopt;
      if (parts[timeEnd].kind == PartKind::kPm && hour < 12) hour += 12;
      if (parts[timeEnd].kind == PartKind::kAm && hour == 12) hour = 0;
      ++timeEnd;
    }
    if (hour > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
    // A time that follows the date ends the text; one that comes first is set off
    // from the date by blanks.
    if (timeStart > 0 && timeEnd < count) return std::nullopt;
    if (timeEnd < count && parts[timeEnd - 1].after != Separator::kBlanks) return std::nullopt;
  }

  const bool hasTime = timeStart < count;
  // The date stands before the time, or after it when the time comes first. No time at all counts
  // as the first case, because timeStart then equals count.
  const Part* group = timeStart > 0 ? parts : parts + timeEnd;
  const std::size_t groupCount = timeStart > 0 ? timeStart : count - timeEnd;
  // A time without a date is day 0, so "14:30" gives 0.
  if (groupCount == 0) return hasTime ? std::optional<std::int32_t>(0) : std::nullopt;
  for (std::size_t i = 0; i < groupCount; ++i) {
    // Refuses AM or PM without its number and a second time, as in "14:30 5:10".
    if (IsAmOrPm(group[i]) || group[i].after == Separator::kTime) return std::nullopt;
  }
  const std::optional<Date> date = DateOfGroup(group, groupCount, settings.dateOrder, currentYear);
  if (!date) return std::nullopt;
  if (!IsValidDate(date->year, date->month, date->day)) {
    if (rejected != nullptr) {
      rejected->named = true;
      rejected->date = *date;
      // A single month name among the parts fixes their roles without the date order, so the flag
      // is cleared then.
      rejected->numeric = true;
      for (std::size_t i = 0; i < groupCount; ++i) {
        if (group[i].kind != PartKind::kNumber) rejected->numeric = false;
      }
    }
    return std::nullopt;
  }
  // 29 December 1899 is day -1, and noon on it would be -0.5, which cuts to 0; hence the test that
  // follows.
  const std::int32_t dayNumber = DayNumberFromDate(date->year, date->month, date->day);
  // A time on a day before day 0 would move the day once cut toward zero.
  if (hasTime && dayNumber < 0) return std::nullopt;
  return dayNumber;
}

// What the calendar lacks of a date.
std::string WhatTheCalendarLacks(const Date& date) {
  // Expects a date that IsValidDate has refused. The month comes first because the following lines
  // use it as an index.
  if (date.month < 1 || date.month > 12) return "there is no month " + std::to_string(date.month);
  const std::string month(kMonthNames[static_cast<std::size_t>(date.month - 1)]);
  // Numbers in a text carry no sign, so 0 is the only day below 1.
  if (date.day < 1) return "there is no day 0";
  // 2000 is a leap year within the range, so this finds just the days that the month lacks in
  // every year, such as 31 April, and lets 29 February through.
  if (!IsValidDate(2000, date.month, date.day)) {
    return month + " has no day " + std::to_string(date.day);
  }
  if (date.year < 1753 || date.year > 2078) {
    return "the year " + std::to_string(date.year) + " lies outside 1753 to 2078";
  }
  // With month, day and year range ruled out, only 29 February of a common year is left.
  return month + " " + std::to_string(date.year) + " has no day 29, since " +
         std::to_string(date.year) + " is no leap year";
}

std::tm LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) ErrorStop(kIllegalFunctionCall);
  return local;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static constexpr int kMonthLengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come before the next line, which uses the month as an index.
  if (year < 1753 || year > 2078 || month < 1 || month > 12) return false;
  if (day < 1 || day > kMonthLengths[month - 1]) return false;
  // 1900 is no leap year, 2000 is one. The table gives February 29 days, and the return below
  // takes the last one away in common years.
  const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leapYear);
}

std::int32_t DayNumberFromDate(int year, int month, int day) {
  // Days from 1 March of year 0 by 400-year eras, counted so that March comes first
  // and the leap day is the last day of the counted year.
  const int y = month <= 2 ? year - 1 : year;
  // Division in C++ cuts toward zero; subtracting 399 first makes it round down, so year -1 falls
  // into era -1 and yearOfEra stays within 0 to 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April,
  // 61 for May.
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  constexpr int kMarch1Year0ToDay0 = 693899;  // 1 March of year 0 to 30 December 1899
  // An era has 146097 days. For 30 December 1899 the era is 4 and dayOfEra 109511, and 584388 +
  // 109511 - 693899 gives 0.
  return era * 146097 + dayOfEra - kMarch1Year0ToDay0;
}

CalendarDate DateOfDayNumber(std::int32_t dayNumber) {
  // DayNumberFromDate's count of eras from 1 March of year 0, undone.
  constexpr int kMarch1Year0ToDay0 = 693899;
  const int days = dayNumber + kMarch1Year0ToDay0;
  // Rounds down for days before the first era too, so dayOfEra stays within 0 to 146096.
  const int era = (days >= 0 ? days : days - 146096) / 146097;
  const int dayOfEra = days - era * 146097;
  // Takes the leap days out so that each year counts 365 days. The last term matters only on the
  // final day of an era, which would otherwise fall into year 400.
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DayNumberFromDate. Day 0 has dayOfYear 304, which gives month 9
  // counted from March, so December, and 304 - 275 + 1 = 30 as the day.
  const int shiftedMonth = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  date.month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  // January and February end the counted year, so they belong to the next calendar year.
  date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

// The weekday is an index into kDayNames with Sunday as 0. Adding 7 keeps the remainder of a
// negative day from going below 0: day -1 gives (-1 + 7 + 6) % 7 = 5, Friday.
std::string DayDescription(std::int32_t dayNumber) {
  const CalendarDate date = DateOfDayNumber(dayNumber);
  // Day 0, 30 December 1899, was a Saturday.
  const int weekday = ((dayNumber % 7) + 7 + 6) % 7;
  return std::string(kDayNames[static_cast<std::size_t>(weekday)]) + " " +
         std::to_string(date.day) + " " +
         std::string(kMonthNames[static_cast<std::size_t>(date.month - 1)]) + " " +
         std::to_string(date.year);
}

int CurrentYear() { return LocalDate().tm_year + 1900; }

std::int32_t TodayDayNumber() { return ReadLocalToday().dayNumber; }

// Takes year and day from a single reading of the clock, so they agree even when midnight of New
// Year passes; separate calls of CurrentYear and TodayDayNumber could straddle it.
LocalToday ReadLocalToday() {
  const std::tm local = LocalDate();
  const int year = local.tm_year + 1900;
  // tm_mon counts from 0, while DayNumberFromDate takes months from 1.
  return {year, DayNumberFromDate(year, local.tm_mon + 1, local.tm_mday)};
}

std::int32_t DateTextToDayNumber(std::string_view text, const CountrySettings& settings,
                                 int currentYear) {
  const std::optional<std::int32_t> dayNumber = DayNumberOfText(text, settings, currentYear);
  // The dereference below relies on ErrorStop not returning.
  if (!dayNumber) ErrorStop(kIllegalFunctionCall);
  return *dayNumber;
}

std::int32_t DateTextToDayNumber(std::string_view text) {
  return DateTextToDayNumber(text, CurrentCountrySettings(), CurrentYear());
}

std::string WhyNoDate(std::string_view text, const CountrySettings& settings, int currentYear) {
  RejectedDate rejected;
  // Parses the text again only for what it leaves in rejected. The answer stays empty both for a
  // valid date and for a text without a date's form.
  DayNumberOfText(text, settings, currentYear, &rejected);
  if (!rejected.named) return "";
  std::string why = WhatTheCalendarLacks(rejected.date);
  // The order is mentioned only when it decided the reading: "13/5/1990" read as month-day-year
  // gives "there is no month 13" and this addition, "31 April 1990" only the reason.
  if (rejected.numeric) {
    why += " (dates are read " + DateOrderText(settings) + " here, from the locale's date format)";
  }
  return why;
}

std::string WhyNoDate(std::string_view text) {
  return WhyNoDate(text, CurrentCountrySettings(), CurrentYear());
}

std::optional<std::int32_t> DayNumberOfDateText(std::string_view text) {
  return DayNumberOfDateText(text, CurrentYear());
}

// With the year given by the caller, the result does not depend on the clock, which matters for
// texts that name no year.
std::optional<std::int32_t> DayNumberOfDateText(std::string_view text, int currentYear) {
  return DayNumberOfText(text, CurrentCountrySettings(), currentYear);
}

std::optional<std::int32_t> DayNumberOfDateText(std::string_view text,
                                                const CountrySettings& settings, int currentYear) {
  return DayNumberOfText(text, settings, currentYear);
}

}  // namespace heraldn

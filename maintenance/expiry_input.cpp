/*
 * Works out the day an expiry stands for and the text to write for it. "never" and "+DAYS" first
 * become a day number and then a numeric date text, while other input is taken as a date text
 * unchanged. Both ways meet in DayNumberOfDateText, so a text made here has to pass the same
 * reading as a typed one. On failure dayNumber stays empty and problem holds the message.
 */
#include "maintenance/expiry_input.h"

#include <cstdio>

#include "support/report/diagnostics.h"

namespace heraldn {

namespace {

constexpr std::string_view kNever = "never";

// The digits of a "+DAYS" form; nothing when given is no such form.
std::optional<std::int32_t> DaysFromToday(std::string_view given) {
  // At most six digits may follow the plus, so days ends at 999999 or less and the sum below
  // cannot overflow. "+0" gives 0, which is today; "+" alone and "+3x" give nothing and are then
  // read as date texts.
  if (given.size() < 2 || given[0] != '+' || given.size() > 7) return std::nullopt;
  std::int32_t days = 0;
  for (char digit : given.substr(1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    days = days * 10 + (digit - '0');
  }
  return days;
}

}  // namespace

Text NumericDateText(std::int32_t dayNumber, const CountrySettings& settings) {
  const CalendarDate date = DateOfDayNumber(dayNumber);
  const char separator = settings.dateSeparator;
  char text[16];
  switch (settings.dateOrder) {
    case DateOrder::kMonthDayYear:
      std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", date.month, separator, date.day,
                    separator, date.year);
      break;
    case DateOrder::kDayMonthYear:
      std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", date.day, separator, date.month,
                    separator, date.year);
      break;
    case DateOrder::kYearMonthDay:
      std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", date.year, separator, date.month,
                    separator, date.day);
      break;
  }
  return text;
}

ExpiryInput ReadExpiryInput(std::string_view given, const LocalToday& today,
                            const CountrySettings& settings) {
  ExpiryInput input;
  std::optional<std::int32_t> day;
  if (given == kNever) {
    day = kLastDayNumber;
  } else if (std::optional<std::int32_t> days = DaysFromToday(given)) {
    // Tested before a text is made, so this return leaves both text and dayNumber empty.
    if (today.dayNumber + *days > kLastDayNumber) {
      input.problem = "the expiry " + Quoted(given) + " lies after " +
                      DayDescription(kLastDayNumber) + ", the last day a date text can name";
      return input;
    }
    day = today.dayNumber + *days;
  }
  if (day) {
    input.text = NumericDateText(*day, settings);
  } else {
    input.text = Text(given);
  }
  input.dayNumber = DayNumberOfDateText(input.text, settings, today.year);
  if (!input.dayNumber) {
    // The run's own reason, so that --add and tonight's run say the same of a text.
    const std::string why = WhyNoDate(input.text, settings, today.year);
    input.problem =
        "the expiry " + Quoted(given) + " is not a date" + (why.empty() ? "" : ": " + why);
  }
  return input;
}

}  // namespace heraldn

// The expiry of a new item as the sysop gives it: a date text in the country's date
// order, "+DAYS" from today, or "never", the last day a date text can name. The
// last two become date texts in the country's numeric order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/country_settings.h"
#include "maintenance/date_values.h"
#include "support/text/text.h"

namespace heraldn {

struct ExpiryInput {
  Text text;                              // the expiry line to write
  std::optional<std::int32_t> dayNumber;  // the day it names; nothing: see problem
  std::string problem;
};
ExpiryInput ReadExpiryInput(std::string_view given, const LocalToday& today,
                            const CountrySettings& settings);

// "12/31/2026", "31/12/2026" or "2026/12/31": the day in the country's order, with
// its date separator.
Text NumericDateText(std::int32_t dayNumber, const CountrySettings& settings);

}  // namespace heraldn

// Arbitrary bytes as a date text, read in each of the three date orders. The first
// byte picks the country's separators and the current year; the rest is the text.
// A text either gives a day number from 1 January 1753 to 31 December 2078 or stops
// with error 5; anything else traps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maintenance/country_settings.h"
#include "maintenance/date_values.h"
#include "support/report/run_error.h"

namespace {

constexpr char kDateSeparators[6] = {'/', '.', '-', ',', ':', '_'};
constexpr char kTimeSeparators[6] = {':', '.', '-', '/', ',', ';'};
constexpr int kCurrentYears[8] = {1996, 1997, 2000, 2078, 1753, 1900, 2024, 2100};
constexpr heraldn::DateOrder kOrders[3] = {heraldn::DateOrder::kMonthDayYear,
                                           heraldn::DateOrder::kDayMonthYear,
                                           heraldn::DateOrder::kYearMonthDay};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char dateSeparator = kDateSeparators[data[0] % 6];
  const char timeSeparator = kTimeSeparators[data[0] / 6 % 6];
  const int currentYear = kCurrentYears[data[0] / 36 % 8];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (heraldn::DateOrder order : kOrders) {
    const heraldn::CountrySettings settings{order, dateSeparator, timeSeparator};
    try {
      const std::int32_t dayNumber = heraldn::DateTextToDayNumber(text, settings, currentYear);
      if (dayNumber < heraldn::kFirstDayNumber || dayNumber > heraldn::kLastDayNumber) {
        __builtin_trap();
      }
    } catch (const heraldn::RunError& error) {
      if (error.number() != heraldn::kIllegalFunctionCall) __builtin_trap();
    }
  }
  return 0;
}

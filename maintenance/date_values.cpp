#include "maintenance/date_values.h"

#include "support/run_error.h"

namespace heraldn {

// Placeholders until the date reader lands.
std::int32_t TodayDayNumber() { return 0; }
std::int32_t DateTextToDayNumber(std::string_view) { ErrorStop(kIllegalFunctionCall); }

}  // namespace heraldn

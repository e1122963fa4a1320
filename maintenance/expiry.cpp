#include "maintenance/expiry.h"

namespace heraldn {

void ExpireOldNews() {}
void RecoverInterruptedExpiry() {}

}  // namespace heraldn

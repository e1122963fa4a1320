#include "maintenance/expiry.h"

namespace heraldn {

void ExpireOldNews() {}

}  // namespace heraldn

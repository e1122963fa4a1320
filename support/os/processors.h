// The processors this process may run on.
#pragma once

namespace heraldn {

// Those of the affinity mask (taskset, a container's cpuset), not those online: work
// spread beyond them only takes turns. At least 1.
int UsableProcessors();

}  // namespace heraldn

/*
 * Counts the processors in the calling thread's affinity mask, or the hardware's where the mask
 * cannot be read.
 */
#include "support/os/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace heraldn {

int UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U));
  }
  return std::max(CPU_COUNT(&allowed), 1);
}

}  // namespace heraldn
